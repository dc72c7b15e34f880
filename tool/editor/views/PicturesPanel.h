#pragma once
// The parameter pages' static pictures (pbPicture) and labels (lbLabel),
// placed on their pages from the model's definitions once the pages exist.
// Element 0 of each array is unused; an element whose picture or label
// could not be placed is null.
#include <vector>

class QLabel;

namespace kv::editor {

class frmParams;

class PicturesPanel {
public:
    explicit PicturesPanel(frmParams& window);

    // One picture box per picture of the definitions, on its page; a picture
    // that cannot be loaded is reported and left out.
    void DisplayPictures();
    // One label per label of the definitions, on its page, in its font and
    // colour; the label's reported place and size go back into its record.
    void DisplayLabels();

    const std::vector<QLabel*>& pbPicture() const { return pbPicture_; }
    const std::vector<QLabel*>& lbLabel() const { return lbLabel_; }

private:
    frmParams& w_;
    std::vector<QLabel*> pbPicture_;
    std::vector<QLabel*> lbLabel_;
};

} // namespace kv::editor

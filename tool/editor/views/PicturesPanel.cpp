// The parameter editor's static pictures and labels, placed on their pages
// from the model's definitions.
#include "views/PicturesPanel.h"

#include "views/EditorWindow.h"
#include "views/PageBuilder.h"
#include "views/ViewSupport.h"

#include <QLabel>
#include <QPixmap>

#include "Windows1252.h"
#include "PageRules.h"
#include "ErrorReporter.h"
#include <LogCategories.h>

namespace kv::editor {

using namespace view_support;

namespace {
// Who places the pictures and labels: the editor after reading the script,
// the cache's routines after a load from the cache.
ErrorContext pictureLabelErrorContext(const char* what, bool fromCache) {
    // The routine name is joined to the prefix: DisplayPictures becomes "Sub BINDisplayPictures"
    // after a cache load and "Sub DisplayPictures" otherwise.
    if (fromCache) return {"modQzAdditions", std::string("Sub BIN") + what, ""};
    return {"frmParams", std::string("Sub ") + what, ""};
}
} // namespace

PicturesPanel::PicturesPanel(frmParams& window) : w_(window) {
    // The null element 0 makes the first push_back land at index 1, so an array index equals the
    // definition's index. Neither display method clears its array, so this holds for one run of
    // each per panel.
    pbPicture_.assign(1, nullptr);
    lbLabel_.assign(1, nullptr);
}

void PicturesPanel::DisplayPictures() {
    auto& defs = w_.defs();
    for (int i = 1; i <= defs.pictures.size(); ++i) {
        const PICTUREINFO& p = defs.pictures[i];
        // Stays null on both failure paths and is still appended at the end of the pass, which
        // keeps later pictures at their own index.
        QLabel* box = nullptr;
        const int k = getframebyname(p.frame_name, defs.fm);
        const std::string file = (w_.programDir() / p.picture_file).string();
        QPixmap pm;
        // The page is looked up before the file is loaded, so a picture without a page is only
        // logged and its file is not read. The empty name is tested apart because joining it to
        // the program directory would give the directory itself.
        if (k == 0) {
            ErrorReporter::log(kv::lcEditor(), "Picture " + std::to_string(i) + " (" + p.picture_file + "): no page named \"" +
                               p.frame_name + "\" - not shown");
        } else if (p.picture_file.empty() || !pm.load(QString::fromStdString(file))) {
            // A picture that cannot be loaded is a definition fault the user
            // is told of; the other pictures are still placed.
            ErrorReporter::report(pictureLabelErrorContext("DisplayPictures", w_.loadedFrom() == frmParams::Source::Cache),
                                  "Picture " + std::to_string(i) + ": cannot load " + file + " - not shown");
        } else {
            // The page frame becomes the parent and deletes the box with the page; pbPicture_
            // holds a plain pointer and owns nothing.
            box = new QLabel(w_.pages().frame(k));
            box->setObjectName(QStringLiteral("pbPicture_%1").arg(i));
            // Only the place survives from this rectangle, as the resize below replaces its width
            // and height.
            box->setGeometry(pixels(TwipRect{p.left, p.top, p.width, p.height}));
            box->setPixmap(pm);
            box->resize(pm.size());  // the box takes the picture's own size
            box->show();
        }
        pbPicture_.push_back(box);
    }
}

void PicturesPanel::DisplayLabels() {
    auto& defs = w_.defs();
    for (int i = 1; i <= defs.labels.size(); ++i) {
        // Not const: the place, size and font size are written back into this record below.
        LABELINFO& info = defs.labels[i];
        QLabel* l = nullptr;
        const int k = getframebyname(info.frame_name, defs.fm);
        if (k == 0) {
            ErrorReporter::log(kv::lcEditor(), "Label " + std::to_string(i) + ": no page named \"" + info.frame_name +
                               "\" - not shown");
        } else {
            l = new QLabel(w_.pages().frame(k));
            l->setObjectName(QStringLiteral("lbLabel_%1").arg(i));
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            l->setGeometry(pixels(TwipRect{info.left, info.top, info.width, info.height}));
            l->setText(fromAnsi(info.text));
            // Starts from the label's present font, so a definition without a family name or with
            // a size of 0 keeps that part.
            QFont font = l->font();
            if (!info.font.empty()) font.setFamily(fromAnsi(info.font));
            if (info.size > 0) font.setPointSize(info.size);
            l->setFont(font);
            // Three outcomes follow: no value is reported, a system colour is mapped to a palette
            // role, and anything else gives red, green and blue. In the failing cases the label
            // still appears, in its default colour.
            const auto colour = DecodeLabelColour(info.colour);
            QPalette::ColorRole role = QPalette::WindowText;
            if (!colour) {
                ErrorReporter::report(pictureLabelErrorContext("DisplayLabels", w_.loadedFrom() == frmParams::Source::Cache),
                                      "Label " + std::to_string(i) + ": colour \"" + info.colour +
                                          "\" is not a number - default colour kept");
            } else if (colour->system) {
                if (systemColourRole(colour->systemIndex, role)) setTextColour(l, role);
                else ErrorReporter::log(kv::lcEditor(), "Label " + std::to_string(i) + ": unknown system colour \"" + info.colour +
                                        "\" - default colour kept");
            } else {
                // Works on a copy of the palette and changes the text colour alone, so the other
                // roles stay as they are.
                QPalette pal = l->palette();
                pal.setColor(QPalette::WindowText, QColor(colour->red, colour->green, colour->blue));
                l->setPalette(pal);
            }
            l->show();
            // Puts the label beneath the page's other widgets, so that a large label does not
            // cover a control.
            l->lower();
            // Keep what the label reports, as the cache stores it.
            const QRect g = l->geometry();
            // Pixels are turned back into twips after the placement was rounded to whole pixels,
            // so the record can differ slightly from the definition it came from.
            info.left = static_cast<int16_t>(g.x() * kTwipsPerPixel);
            info.top = static_cast<int16_t>(g.y() * kTwipsPerPixel);
            info.width = static_cast<int16_t>(g.width() * kTwipsPerPixel);
            info.height = static_cast<int16_t>(g.height() * kTwipsPerPixel);
            const double pt = l->font().pointSizeF();
            // Adding 0.5 before the cast rounds to the nearest point: 9.75 becomes 10 and 8.25
            // becomes 8. A font sized in pixels reports a negative point size, and the record then
            // keeps its old value.
            if (pt > 0) info.size = static_cast<int16_t>(pt + 0.5);
        }
        lbLabel_.push_back(l);
    }
}

} // namespace kv::editor

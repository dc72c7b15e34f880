#pragma once
// The Global Index frame of the parameter editor (fGlobalIndex): one point
// chosen for every parameter of the page on display that has a point list.
// Its caption (lblCaption), the index list (cmbGlobal) with its two buttons
// (cmdNext, cmdPrevious) and "Memory" (chkRememberIndex), which keeps the
// index across page changes. The frame stands on the page on display, in
// front of it, below any of the page's controls that reach into its columns.
#include <QObject>
#include <QString>
#include <QSize>

#include <cstdint>
#include <string>

#include "Definitions.h"
#include "EditorHost.h"
#include "EditorState.h"
#include "UserInteraction.h"
#include "views/EditorPartsFwd.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace kv::editor {

class GlobalIndexPanel final : public QObject {
public:
    // Builds the frame inside the window (on no page yet).
    // What the panel works with; the window wires them. The window itself
    // as the frame's parent and for its layout.
    struct Neighbours {
        frmParams& window;
        Definitions& defs;
        EditorFlags& flags;
        EditorHost& host;
        UserInteraction& ui;
        PageControls& controls;
        PageBuilder& pages;
        ValueDisplay& values;
    };
    explicit GlobalIndexPanel(Neighbours neighbours);
    // The frame and its controls, at their place in the window's stacking order.
    void createWidgets();

    // Hides the frame; on a page with a global index fills the list, shows
    // the frame with its caption and selects the remembered index (when
    // "Memory" is ticked and the page reaches it) or 1.
    void SetGlobalIndexFrame();
    // Every point (or mark) list of the page set to index inew as the page's
    // global index type says; the number of lists set.
    int OverrideIndex(int inew);

    void cmbGlobal_Change();
    void cmbGlobal_Click();
    void cmdNext_Click();
    void cmdPrevious_Click();

    // The frame goes onto a page's container (hidden until SetGlobalIndexFrame).
    void moveToPage(QWidget* page);
    // The frame's size for a caption: as wide as the caption and "Memory"
    // need, never smaller than the design.
    QSize globalIndexSize(const QString& caption) const;
    // The caption and "Memory" laid out inside the frame, and its size.
    void layOutGlobalIndex();
    // The frame placed on the page on display (nothing while it is on none).
    void placeGlobalIndex();
    // The index the list shows, as a page change remembers it.
    std::int16_t rememberedIndex() const;

    QWidget* fGlobalIndex() const { return fGlobalIndex_; }
    QComboBox* cmbGlobal() const { return cmbGlobal_; }
    QCheckBox* chkRememberIndex() const { return chkRememberIndex_; }
    QLabel* lblCaption() const { return lblCaption_; }
    QPushButton* cmdNext() const { return cmdNext_; }
    QPushButton* cmdPrevious() const { return cmdPrevious_; }

protected:
    // The list's key filter: digits, Backspace and Enter; others beep.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectGlobalEntry(int position);
    void setGlobalText(const std::string& text);

    Neighbours n_;
    QWidget* fGlobalIndex_ = nullptr;
    QLabel* lblCaption_ = nullptr;
    QComboBox* cmbGlobal_ = nullptr;
    QPushButton* cmdNext_ = nullptr;
    QPushButton* cmdPrevious_ = nullptr;
    QCheckBox* chkRememberIndex_ = nullptr;
};

} // namespace kv::editor

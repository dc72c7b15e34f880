#pragma once
// The pages of the parameter editor window: one container per page of the
// model (Frame1(i), under its tab), and the run-time controls of the page on
// display: laid out from the parameter table (PageLayout.h), made, fitted to
// what their texts and the page's pictures and labels need, and unloaded.
// What a page needs of the window (its fitted content and Global Index
// frame) is measured here for the window's layout.
#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "Definitions.h"
#include "EditorState.h"
#include "PageLayout.h"
#include "views/EditorPartsFwd.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace kv::editor {

class PageBuilder final : public QObject {
public:
    // Page containers go into the tab strip's client area, tabBody; options:
    // the model's display name and which pages are built.
    // What the page building works with; the window wires them. The
    // window itself for its tab strip, geometry and layout.
    struct Neighbours {
        frmParams& window;
        Definitions& defs;
        EditorFlags& flags;
        PageControls& controls;
        ValueDisplay& values;
        FocusAndKeys& keys;
        GlobalIndexPanel& globalIndex;
        ParamCommit& commit;
        PicturesPanel& pictures;
    };
    PageBuilder(Neighbours neighbours, PageLayoutOptions options);
    ~PageBuilder() override;
    // The page containers' template, at its place in the window's stacking
    // order; the containers go into tabBody.
    void createWidgets(QWidget* tabBody);

    // ---- page containers ----
    // A page container and its tab (hidden until its page is shown).
    void AddFrame(const FRAME& page);
    // Frame1(i), i >= 1; null otherwise. Frame1(0) is the hidden template.
    QWidget* frame(int i) const;
    QWidget* frameTemplate() const { return frames_.front(); }
    int frameCount() const { return static_cast<int>(frames_.size()) - 1; }

    // ---- the page's controls ----
    // Builds the controls of page sfrname's parameters on the tab selected
    // and shows that page (cur_tab, first_value_kind).
    void CreateDynaFrame(const std::string& sfrname);
    // Destroys every control of the page on display.
    void UnloadDynaControls();
    void ResetControlIndexes();
    const PageLayout& pageLayout() const { return layout_; }
    // The parameters of the page on display, in table order.
    std::vector<int> pageParameters() const;
    // The page's controls are being destroyed.
    bool unloading() const { return unloading_; }
    // The entry format (validation_type) of the parameter value box number
    // shows; -1 when none.
    int entryFormat(int number) const;

    // ---- fitting ----
    // Every page's needs, measured once the pages, pictures and labels exist.
    void measurePages();
    // By page (element 0 unused).
    const std::vector<PageNeeds>& needs() const { return needs_; }
    // The page on display: its fitted controls and statics.
    const std::vector<PixelRect>& pageRects() const { return pageRects_; }

private:
    QWidget* createControl(const ControlSpec& spec, QWidget* container, const PixelRect& place);
    QWidget* newControlWidget(const ControlSpec& spec, QWidget* container);
    void registerControl(const ControlSpec& spec, QWidget* w);
    void fillControl(const ControlSpec& spec, QWidget* w);
    void applyEntryFormat(QLineEdit* t, int number);
    // The page's controls (layout) and its static pictures and labels, with
    // what their contents need; statics receives the static widgets in the
    // order they follow the controls.
    std::vector<FitItem> fitItems(int page, const PageLayout& layout, std::vector<QWidget*>& statics) const;
    int contentsWidth(const ControlSpec& spec) const;
    // The fitted places of a page's controls (in layout order) followed by
    // its pictures and labels, which are put there.
    std::vector<PixelRect> fitPage(int page, const PageLayout& layout);
    // A page's needs for the window's layout, from its fitted places.
    PageNeeds pageNeeds(int page, std::vector<PixelRect> rects) const;
    // A value box of the page on display whose text no longer fits it (a
    // longer value typed or received): the page's columns move to give it
    // room, and the window grows when the page needs more.
    void fitValueBox(int number);
    // The pixels a value box needs around its text (frame and margins).
    int valueBoxMargins() const;

    Neighbours n_;
    QWidget* tabBody_ = nullptr;
    const PageLayoutOptions layoutOptions_;
    std::vector<QWidget*> frames_;  // element 0: the hidden template
    PageLayout layout_;
    bool unloading_ = false;
    // The page's controls are being created and placed.
    bool placing_ = false;
    std::vector<PageNeeds> needs_;      // by page (index 0 unused)
    std::vector<PixelRect> pageRects_;  // the page on display: its fitted controls and statics
    // Measuring widgets, never shown: what a label's text, a check box and
    // the lists' entries need in the page controls' font.
    std::unique_ptr<QLabel> probeLabel_;
    std::unique_ptr<QCheckBox> probeCheck_;
    std::unique_ptr<QComboBox> probeList_, probeOption_;
    std::unique_ptr<QLineEdit> probeBox_;
    mutable int boxMargins_ = 0;  // valueBoxMargins, once measured
};

} // namespace kv::editor

#pragma once
// The parameter editor window "Instrument Parameters Display/Edit"
// (frmParams): one tab per page of the loaded model, the controls of the page
// on display built at run time from the parameter table, the point, mark and
// Global Index selection, the display of instrument replies, and the page's
// static pictures and labels.
//
// The window works on explicit state objects: the definitions (dc, fm), the
// editor's flags, and an EditorHost for the link flags, status bar, caption
// and help. Its load reads the model's definitions (binary cache when newer
// than the script, else the script with the splash's progress) and writes
// the cache after a load from the script.
//
// Every selection the program makes in a list, every check-box change and
// every tab change it makes goes through one helper that blocks the widget's
// signals and runs the matching handler itself; the widgets' user signals
// (activated, clicked, tab click) run the same handlers. So a program-made
// selection behaves like a click, and a user's choice is never mistaken for
// one.
//
// A value box shows the stored value without the blanks that pad it in the
// records and on the wire, from its first character, and remembers what it
// shows as its committed value (its tag; an option list its position), so a
// commit compares with and falls back to what the user saw. Whenever a box
// takes the focus its whole text is selected, so typing replaces the value.
#include <QPointer>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "DefinitionLoader.h"
#include "EditorHost.h"
#include "EditorLink.h"
#include "EditorState.h"
#include "Definitions.h"
#include "PageLayout.h"
#include "PageRules.h"
#include "views/ValueBox.h"
#include "UserInteraction.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTimer;

namespace kv {
class UserInteraction;
}

namespace kv::editor {

class AutoRefresh;
class PageTransfer;
class ParamCommit;
class frmFindParam;

class frmParams : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Instrument Parameters Display/Edit";
    static constexpr const char* kNoDefinitions =
        "Kavelin Plus needs a valid configuration (.cfg) file in application directory in order to execute !";
    static constexpr const char* kNoResources =
        "Not enough free system resources to load this script!\r\n"
        "  Quit one or more programs and then try again.\r\n"
        "  Kavelin Plus will terminate now.";
    static constexpr const char* kProgramTitle = kv::kProgramTitle;
    static constexpr const char* kTransferBusy = "Data transfer in progress - please wait...";
    static constexpr const char* kParameterChanged = "Parameter has been changed.";
    static constexpr const char* kBeingTransferred = "Parameter(s) being transferred - please wait...";
    static constexpr const char* kGeneralHelpFile = "kv.hlp";
    static constexpr int kHelpContext = 40700;

    // The splash window during the load.
    struct Splash {
        std::function<void()> showWarning;  // the warning line, repainted
        LoadProgress progress;              // one step per parameter (script loads only)
        std::function<void()> unload;       // the load is over (also before its failure message)
    };

    struct Context {
        Definitions& defs;
        EditorFlags& flags;
        EditorHost& host;
        UserInteraction& ui;
        std::string cfg_file_name;         // the model's definition script, no directory
        std::string product_display_name;  // the model chosen at start-up
        std::string product_help_file;     // the model's help file, no directory
        Splash splash;
        // ShowThisFrame of the product options; unset: every page is built.
        std::function<bool(const std::string&)> showThisFrame{};
        // Where the script, pictures and cache lie; empty: the program directory.
        std::filesystem::path programDir{};
        // Key reader for the script; null: the window's own ScriptIniIndex.
        IniReader* ini = nullptr;
        // The service link for on-line commits and auto-refresh; null: the
        // port is never usable (every on-line commit stores nothing).
        EditorLink* link = nullptr;
        // Reader of the transducer limits; null: the Tabrel library's.
        IniReader* transducerIni = nullptr;
        // The main window's share of the transfers: the progress in
        // status-bar panel 4 and the link's EnableAll (page transfers), and
        // "Send All" (the whole set from memory to the instrument). Null:
        // nothing shown, nothing enabled, "Send All" does nothing.
        std::function<void(int percent)> updateProgress{};
        std::function<void()> enableAll{};
        std::function<void()> sendAll{};
    };

    // The value entry and commit code plugs in here. Unset hooks: option
    // choices go nowhere and the text boxes are read-only.
    struct ValueHooks {
        // cmbValue_Click past its guards: a user's (or program's) choice to commit.
        // byUser: the user picked it (false: a program-made selection that
        // no flag consumed). The hook reads no_send itself.
        std::function<void(int index, int idyna, bool byUser)> optionChosen;
        // The lost-focus handling of value text box index (the commit of a
        // typed value); also run by a page change refused for edit_pending.
        std::function<void(int index)> txtValueLostFocus;
        // Key filter of the value text boxes: false discards the key;
        // key may be changed.
        std::function<bool(int index, int& keyAscii)> txtValueKeyPress;
        // After an accepted page change: the product-option notices.
        std::function<void()> afterPageChange;
    };

    explicit frmParams(Context context, QWidget* parent = nullptr);
    ~frmParams() override;

    // Replaces the window's own value entry and commit (installed by the
    // constructor); unset hooks switch that part off.
    void setValueHooks(ValueHooks hooks);
    // The window's own hooks: key filter, commit on focus loss, option commit.
    ValueHooks defaultValueHooks();
    void setLink(EditorLink* link);

    // ---- Value entry and commit ----
    // Key filter of value text box Index; false discards the key. KeyAscii
    // may be changed ("p" -> "P").
    bool txtValue_KeyPress(int Index, int& KeyAscii);
    void TxtValue_LostFocus(int Index);
    // Commits the text of value box Index as the value of parameter idyna:
    // true when the edit is complete, false when refused or not answered.
    bool ProcessTextChange(int Index, int idyna);
    void txtValue_Change(int Index);
    // The tag of a value control: the committed value it remembers.
    std::string tag(int kind, int number) const;
    void setTag(int kind, int number, const std::string& text);

    // ---- Validation ----
    bool IsInvalidParamValue(int ctl_indx, int point, int mark, const std::string& Value, std::string& serrmsg);
    bool GetMaxBlank(const std::string& stransdtype, double& max, double& blank, int units);

    // ---- Units ----
    // Caption of lblCurUnits from a units code ("P005" value); for the
    // mass-integration family also the units of "P011".
    void UpdateGlobalUnits(int units_value);
    // Units texts of "P011", "P014".."P017" that follow the rate caption
    // ("RI500", "ZA500").
    void UpdateQmiUnits();
    // The units label's change handling: units_per_usec from the caption.
    void lblCurUnits_Change();
    // A parameter's units text in the table and on its units label.
    void setParamUnits(int idyna, const std::string& units);
    void setUnitsCode(int16_t code) { ctx_.flags.units_code = code; }
    int16_t unitsCode() const { return ctx_.flags.units_code; }
    double unitsPerUsec() const { return ctx_.flags.units_per_usec; }

    // ---- Auto-refresh ----
    // The 700 ms timer; the link's EnableAll/DisableAll start and stop it
    // (tool name "RefreshTimer").
    QTimer* RefreshTimer() const { return refreshTimer_; }
    void setRefreshTimerEnabled(bool on);
    bool refreshTimerEnabled() const;
    void RefreshTimer_Timer();
    AutoRefresh& autoRefresh() { return *autoRefresh_; }

    // ---- Find Parameter ----
    // Shows the "Find Parameter" dialog, not modal (tool "tlbFindParam").
    void showFindParameter();
    frmFindParam* findParamDialog() const { return findParam_; }

    // ---- State for the commit code ----
    Definitions& defs() { return ctx_.defs; }
    EditorFlags& flags() { return ctx_.flags; }
    EditorHost& host() { return ctx_.host; }
    UserInteraction& ui() { return ctx_.ui; }
    EditorLink* link() const { return ctx_.link; }
    // no_send, held by the link; without a link nothing is sent anyway.
    bool noSend() const { return ctx_.link && ctx_.link->noSend(); }
    void setNoSend(bool on) {
        if (ctx_.link) ctx_.link->setNoSend(on);
    }
    const std::string& productHelpFile() const { return ctx_.product_help_file; }

    // ---- Load and window ----
    // The load in its fixed order. False when the definitions cannot be
    // loaded (its message has been shown): the caller ends the program.
    bool load();
    enum class Source { None, Script, Cache };
    Source loadedFrom() const { return source_; }
    bool cacheWritten() const { return cacheWritten_; }
    // Shows the window (and the sub-window holding it) and brings it to the front.
    void showEditor();
    void hideEditor();
    bool editorVisible() const;
    // The main window unloads: really close.
    void unload();

    // ---- Pages ----
    void ShowFrame(const std::string& FrameName);
    void tabProps_Click();
    void tabProps_Update();
    void CreateDynaFrame(const std::string& sfrname);
    void UnloadDynaControls();
    void ResetControlIndexes();
    void UpdateControls();
    int OverrideIndex(int inew);
    void SetGlobalIndexFrame();

    // ---- Reply and point display ----
    void UpdateControl(int i, int point, int mark);
    void ShowPoint(int idyna, int ipoint);
    bool AutoFocus();

    // ---- Handlers (also reachable for tests and neighbours) ----
    void cmbPoint_Click(int Index);
    void cmbMark_Click(int Index);
    void cmbValue_Click(int Index, bool byUser);
    void chkAuto_Click(int Index);
    void cmbGlobal_Change();
    void cmbGlobal_Click();
    void cmdNext_Click();
    void cmdPrevious_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

    // ---- Units label ----
    void setCurUnits(const std::string& units);
    std::string curUnits() const;

    // The instrument value of the option selected in a parameter's option
    // list on the visible page; nullopt when it has none there.
    std::optional<int> selectedOptionValue(const std::string& paramName) const;
    // The product options' "not available" notice.
    void showNotAvailable(bool on);
    // The "Get All" highlight: red with a bold caption while a full upload
    // is advised; the button face and a plain caption otherwise.
    void setGetAllHighlight(bool on);
    // Enabled state of the transfer buttons by control name ("cmdRefreshAll",
    // "cmdRefreshPage", "cmdSend", "cmdSendAll"); the link's EnableAll and
    // DisableAll set them.
    void setToolEnabled(const std::string& name, bool on);
    void setTabsEnabled(bool on);

    // ---- Page and whole-set transfers ----
    static constexpr const char* kWarningTitle = "Warning";
    static constexpr const char* kGetAllQuestion =
        "Uploading all of the instrument parameters will take about 30 seconds.\r\n\r\nDo you want to proceed?";
    // Every parameter of the page on display read from (false) or written
    // to (true) the instrument; point_request above 0 overrides the point
    // of each parameter with a point list. A second transfer while one
    // runs is refused with "Data transfer in progress - please wait...".
    void RefreshSendPage(bool bdirection, int point_request = 0);
    bool pageTransferRunning() const;
    void cmdRefreshAll_Click();   // "Get All"
    void cmdRefreshPage_Click();  // "Get Page"
    void cmdSend_Click();         // "Send Page"
    void cmdSendAll_Click();      // "Send All"
    // The parameters of the page on display, in table order.
    std::vector<int> pageParameters() const;

    // ---- Access for the neighbours and tests ----
    QTabBar* tabProps() const { return tabProps_; }
    int frameCount() const { return static_cast<int>(frames_.size()) - 1; }
    QWidget* frame(int i) const;  // Frame1(i), i >= 1
    // Page control by kind (kv::ControlKind) and element number; null for
    // element 0 or one that does not exist.
    QWidget* control(int kind, int number) const;
    int controlCount(int kind) const;
    QLineEdit* txtValue(int n) const;
    QComboBox* cmbValue(int n) const;
    QComboBox* cmbPoint(int n) const;
    QComboBox* cmbMark(int n) const;
    QCheckBox* chkAuto(int n) const;
    QLabel* lblDescription(int n) const;
    QLabel* lblUnits(int n) const;
    QComboBox* cmbGlobal() const { return cmbGlobal_; }
    QCheckBox* chkRememberIndex() const { return chkRememberIndex_; }
    QWidget* fGlobalIndex() const { return fGlobalIndex_; }
    QLabel* lblCaption() const { return lblCaption_; }
    QPushButton* button(const std::string& name) const;
    QLabel* lblCurUnits() const { return lblCurUnits_; }
    const std::vector<QLabel*>& pbPicture() const { return pbPicture_; }
    const std::vector<QLabel*>& lbLabel() const { return lbLabel_; }
    const PageLayout& pageLayout() const { return layout_; }

    // Selects a list entry as the program does: signals blocked, then the
    // list's handler runs as on a click.
    void selectEntry(int kind, int number, int position);
    // Puts an option list back to a position (its tag): -1 clears the
    // selection; another position is selected as the program does.
    void setListPosition(int number, int position);
    // Selects a tab by program: the page change runs as on a click.
    void selectTab(int i);

    // Puts the focus on a page control (kind, element number).
    void focusValueControl(int kind, int number);
    // Brings the editor's window to the front, active, with the focus on a
    // value control and a text box's whole text selected (Find Parameter).
    void bringToValueControl(int kind, int number);
    // Puts a text into value box number as the program does: shown from its
    // first character, the whole text selected while the box has the focus
    // (so that typing replaces it).
    void setBoxText(int number, const std::string& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::filesystem::path programDir() const;
    std::string scriptPath() const;
    void AddFrame(const FRAME& page);
    // Lays the window out for its design (or small-screen) layout and the
    // pages' needs, and places its fixed controls and page containers.
    void layOutWindow();
    // The room of the workspace the window's child window lies in (client
    // pixels of the window; empty when it lies in none); the window watches
    // that workspace's size from then on.
    QSize workspaceRoom();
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
    // Every page's needs, measured once the pages, pictures and labels exist.
    void measurePages();
    // A value box of the page on display whose text no longer fits it (a
    // longer value typed or received): the page's columns move to give it
    // room, and the window grows when the page needs more.
    void fitValueBox(int number);
    // The pixels a value box needs around its text (frame and margins).
    int valueBoxMargins() const;
    // What the page layout needs of the window: the model's display name and
    // which pages are built.
    PageLayoutOptions pageLayoutOptions() const;
    // The Global Index frame's size for a caption; layOutGlobalIndex also
    // places the caption and the memory box inside it.
    QSize globalIndexSize(const QString& caption) const;
    void layOutGlobalIndex();
    void placeGlobalIndex();
    void ShrinkForm();
    void DisplayPictures();
    void DisplayLabels();
    QWidget* createControl(const ControlSpec& spec, QWidget* container, const PixelRect& place);
    void showTableValue(int idyna, int point, int mark);
    // A stored value shown in a value box, which remembers it as its
    // committed value (its tag).
    void showStoredText(int number, const std::string& stored);
    // An option list shown at a list position (-1: no entry) as its
    // committed value: the tag first, so that the selection's click finds
    // nothing changed; then the entry, or no entry and an empty text.
    void showStoredOption(int number, int position);
    void setOptionText(QComboBox* list, const std::string& text);
    void setGlobalText(const std::string& text);
    void setAutoBox(int number, bool checked);
    void queueTab();
    int entryFormat(int number) const;
    void applyEntryFormat(QLineEdit* t, int number);
    std::pair<int, int> shownPointMark(int idyna) const;
    void valueGotFocus(int kind, int number);
    void txtValueGotFocus(int number);
    void cmbValueGotFocus(int number);
    bool settleFocusWhileSending(bool afterEnter, const char* userMessage);
    void valueLostFocus(int kind, int number);
    int selectedData(QComboBox* list) const;
    int tabIndex() const;  // selected tab, 1-based; 0 none
    QComboBox* combo(int kind, int number) const;
    void selectGlobalEntry(int position);
    bool tearingDown_ = false;
    // The page control that last took the focus as a page focus change;
    // a focus that comes back to it from another window or from a list's
    // popup is no change of the page's focus.
    QPointer<QWidget> pageFocus_;
    // A value box whose commit on its focus loss was just refused (it has
    // the focus back); the mouse press on a tab that caused the focus loss
    // then changes no page.
    QPointer<QWidget> refusedBox_;
    // The commit of the focus loss being handled was refused or not answered.
    bool commitRefused_ = false;
    // The page's controls are being created and placed.
    bool placing_ = false;
    // A value box selects its whole text when it takes the focus (a mouse
    // press that gives it the focus leaves it so).
    SelectOnFocus boxFocus_;
    std::string tabCaption(int i) const;

    Context ctx_;
    ValueHooks hooks_;
    std::unique_ptr<ParamCommit> commit_;
    std::unique_ptr<AutoRefresh> autoRefresh_;
    std::unique_ptr<PageTransfer> pageTransfer_;
    QTimer* refreshTimer_ = nullptr;
    frmFindParam* findParam_ = nullptr;
    Source source_ = Source::None;
    bool cacheWritten_ = false;
    bool loaded_ = false;
    FixedLayout fixed_;
    EditorGeometry geometry_;
    QPointer<QWidget> workspace_;  // watched for its size
    QSize room_;
    std::vector<PageNeeds> needs_;         // by page (index 0 unused)
    std::vector<PixelRect> pageRects_;     // the page on display: its fitted controls and statics
    // Measuring widgets, never shown: what a label's text, a check box and
    // the lists' entries need in the page controls' font.
    std::unique_ptr<QLabel> probeLabel_;
    std::unique_ptr<QCheckBox> probeCheck_;
    std::unique_ptr<QComboBox> probeList_, probeOption_;
    std::unique_ptr<QLineEdit> probeBox_;
    mutable int boxMargins_ = 0;  // valueBoxMargins, once measured

    QTabBar* tabProps_ = nullptr;
    QFrame* tabBody_ = nullptr;
    std::vector<QWidget*> frames_;  // element 0: the hidden template
    std::array<std::vector<QWidget*>, 8> controls_;  // by kind; element 0 unused
    std::vector<QLabel*> pbPicture_;
    std::vector<QLabel*> lbLabel_;
    PageLayout layout_;

    QPushButton* cmdRefreshAll_ = nullptr;
    QPushButton* cmdRefreshPage_ = nullptr;
    QPushButton* cmdHelp_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QPushButton* cmdSend_ = nullptr;
    QPushButton* cmdSendAll_ = nullptr;
    QWidget* fGlobalIndex_ = nullptr;
    QLabel* lblCaption_ = nullptr;
    QComboBox* cmbGlobal_ = nullptr;
    QPushButton* cmdNext_ = nullptr;
    QPushButton* cmdPrevious_ = nullptr;
    QCheckBox* chkRememberIndex_ = nullptr;
    QLabel* lblCurUnits_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* notAvailable1_ = nullptr;
    QLabel* notAvailable2_ = nullptr;
};

} // namespace kv::editor

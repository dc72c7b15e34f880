#pragma once
// The parameter editor window "Instrument Parameters Display/Edit"
// (frmParams): one tab per page of the loaded model, the run-time controls
// of the page on display, the point, mark and Global Index selection, the
// display of instrument replies, and the page's static pictures and labels.
//
// The window works on explicit state objects: the definitions (dc, fm), the
// editor's flags, and an EditorHost for the link flags, status bar, caption
// and help. Its load reads the model's definitions (binary cache when newer
// than the script, else the script with the splash's progress) and writes
// the cache after a load from the script.
//
// The window holds its fixed controls (the tab strip, the transfer buttons,
// the "not available" notices) and lays them out; loads, shows and closes;
// changes the page when a tab is chosen; and runs the transfer buttons, the
// auto-refresh timer and "Find Parameter". Each other job is a part of its
// own, made together in EditorParts.h with the parts it works with
// passed to its constructor, and reached from outside through the window:
//   PageControls      the run-time controls of the page on display
//   PageBuilder       the page containers; a page's controls built, fitted, unloaded
//   ValueDisplay      what the controls and the units label show; the lists' clicks
//   FocusAndKeys      the page controls' focus and keys; the commit on focus loss
//   GlobalIndexPanel  the Global Index frame
//   PicturesPanel     the pages' static pictures and labels
//   ParamCommit       the commit of one value (logic, through ValueDisplay)
#include <ReplyOutcome.h>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "DefinitionLoader.h"
#include "Definitions.h"
#include "EditorHost.h"
#include "EditorLink.h"
#include "EditorState.h"
#include "PageLayout.h"
#include "UserInteraction.h"

class QFrame;
class QLabel;
class QPushButton;
class QTabBar;
class QTimer;

namespace kv {
class IniReader;
}

namespace kv::editor {

class AutoRefresh;
struct EditorParts;
class FocusAndKeys;
class GlobalIndexPanel;
class PageBuilder;
class PageControls;
class PageTransfer;
class ParamCommit;
class PicturesPanel;
class ValueDisplay;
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
    static constexpr const char* kTransferBusy = kv::kTransferBusyText;
    static constexpr const char* kParameterChanged = "Parameter has been changed.";
    static constexpr const char* kGeneralHelpFile = "kv.hlp";
    static constexpr int kHelpContext = 40700;
    static constexpr const char* kWarningTitle = "Warning";
    static constexpr const char* kGetAllQuestion =
        "Uploading all of the instrument parameters will take about 30 seconds.\r\n\r\nDo you want to proceed?";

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
        // After an accepted page change (the product options' notices); null: nothing.
        std::function<void()> afterPageChange{};
    };

    explicit frmParams(Context context, QWidget* parent = nullptr);
    ~frmParams() override;

    // ---- the parts ----
    PageControls& controls() const;
    PageBuilder& pages() const;
    ValueDisplay& values() const;
    FocusAndKeys& keys() const;
    GlobalIndexPanel& globalIndex() const;
    PicturesPanel& pictures() const;
    ParamCommit& commit() const;

    // ---- state ----
    Definitions& defs() const { return ctx_.defs; }
    EditorFlags& flags() const { return ctx_.flags; }
    EditorHost& host() const { return ctx_.host; }
    UserInteraction& ui() const { return ctx_.ui; }
    EditorLink* link() const { return ctx_.link; }
    const std::string& productHelpFile() const { return ctx_.product_help_file; }
    // Where the script, pictures and cache lie.
    std::filesystem::path programDir() const;

    // ---- load and window ----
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
    // Lays the window out for its design (or small-screen) layout and the
    // pages' needs, and places its fixed controls and page containers.
    void layOutWindow();
    const FixedLayout& fixedLayout() const { return fixed_; }
    const EditorGeometry& geometry() const { return geometry_; }

    // ---- tabs ----
    // The tab strip (tabProps): one tab per page of the model.
    QTabBar* tabProps() const { return tabProps_; }
    // Selected tab, 1-based; 0 none.
    int tabIndex() const;
    // The page change of a tab's click: refused while a value is on its way
    // or a typed value waits (which is committed first).
    void tabProps_Click();
    // The page on display built again from the table (shown on "Basic
    // Setup" when the window was hidden).
    void tabProps_Update();
    // Shows the editor and selects the named page when the model has it.
    void ShowFrame(const std::string& FrameName);
    // Selects a tab by program: the page change runs as on a click.
    void selectTab(int i);

    // ---- buttons and transfers ----
    // Every parameter of the page on display read from (false) or written
    // to (true) the instrument; point_request above 0 overrides the point
    // of each parameter with a point list. A second transfer while one
    // runs is refused with "Data transfer in progress - please wait...".
    void RefreshSendPage(bool bdirection, int point_request = 0);
    void cmdRefreshAll_Click();   // "Get All"
    void cmdRefreshPage_Click();  // "Get Page"
    void cmdSend_Click();         // "Send Page"
    void cmdSendAll_Click();      // "Send All"
    void cmdCancel_Click();       // "Close"
    void cmdHelp_Click();
    QPushButton* button(const std::string& name) const;
    // The "Get All" highlight: red with a bold caption while a full upload
    // is advised; the button face and a plain caption otherwise.
    void setGetAllHighlight(bool on);
    // The product options' "not available" notice.
    void showNotAvailable(bool on);
    // Enabled state of the transfer buttons by control name ("cmdRefreshAll",
    // "cmdRefreshPage", "cmdSend", "cmdSendAll"); the link's EnableAll and
    // DisableAll set them.
    void setToolEnabled(const std::string& name, bool on);
    void setTabsEnabled(bool on);

    // ---- auto-refresh ----
    // The 700 ms timer "RefreshTimer"; the link's EnableAll/DisableAll start
    // and stop it.
    void setRefreshTimerEnabled(bool on);
    void RefreshTimer_Timer();

    // ---- Find Parameter ----
    // Shows the "Find Parameter" dialog, not modal (tool "tlbFindParam").
    void showFindParameter();
    frmFindParam* findParamDialog() const { return findParam_; }

protected:
    // The workspace the window lies in changed size: the window follows.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The room of the workspace the window's child window lies in (client
    // pixels of the window; empty when it lies in none); the window watches
    // that workspace's size from then on.
    QSize workspaceRoom();
    void ShrinkForm();
    void createButtons();
    // The steps of load(): the definitions from the cache or else the
    // script (false when neither loads, the user told), the pages built and
    // the window laid out for them, the first page shown.
    bool readDefinitions(const std::string& path);
    void buildPages();
    void showFirstPage();
    void unloadSplash();
    std::string tabCaption(int i) const;

    Context ctx_;
    Source source_ = Source::None;
    bool cacheWritten_ = false;
    bool loaded_ = false;
    FixedLayout fixed_;
    EditorGeometry geometry_;
    QPointer<QWidget> workspace_;  // watched for its size
    QSize room_;

    QTabBar* tabProps_ = nullptr;
    QFrame* tabBody_ = nullptr;
    QPushButton* cmdRefreshAll_ = nullptr;
    QPushButton* cmdRefreshPage_ = nullptr;
    QPushButton* cmdHelp_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QPushButton* cmdSend_ = nullptr;
    QPushButton* cmdSendAll_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* notAvailable1_ = nullptr;
    QLabel* notAvailable2_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    frmFindParam* findParam_ = nullptr;

    std::unique_ptr<EditorParts> parts_;
    std::unique_ptr<AutoRefresh> autoRefresh_;
    std::unique_ptr<PageTransfer> pageTransfer_;
};

} // namespace kv::editor

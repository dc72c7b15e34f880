#pragma once
// The parameter editor window as far as this build has it: the window
// "Instrument Parameters Display/Edit" with one tab per page of the loaded
// model and its Close button (which only hides it). Its load reads the
// model's definitions (cache or script, with the splash progress). The page
// controls come with the parameter editor; until then a page shows a note
// that its parameters cannot be shown, and nothing offers to edit them.
#include "ShellServices.h"

#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTabBar;

namespace kv {
struct Definitions;
struct LinkState;
class UserInteraction;
} // namespace kv

namespace kv::shell {

class KavelinSplash;
struct ShellState;

class ParamsTabStrip final : public QWidget, public ParameterEditor {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Instrument Parameters Display/Edit";
    static constexpr const char* kNoDefinitions =
        "Kavelin Plus needs a valid configuration (.cfg) file in application directory in order to execute !";

    struct Context {
        kv::Definitions& defs;
        kv::LinkState& link;
        ShellState& shell;
        kv::UserInteraction& ui;
        std::function<KavelinSplash*()> splash;  // the splash window, may be null
        std::function<void(const std::string&)> setMainCaption;
    };

    explicit ParamsTabStrip(Context context, QWidget* parent = nullptr);

    // ParameterEditor
    QWidget* window() override { return this; }
    bool load() override;
    void showEditor() override;
    void ShowFrame(const std::string& frameName) override;
    bool editPending() const override { return false; }
    std::optional<int> selectedOptionValue(const std::string&) const override { return std::nullopt; }
    void UpdateGlobalUnits(int units_value) override;
    void UpdateQmiUnits() override {}
    std::string unitsLabel() const override { return units_.empty() ? std::string("m") : units_; }
    bool canFindParameter() const override { return false; }
    void showFindParameter() override {}
    void unload() override;
    // kv::EditorServices
    void UpdateControl(int, int, int) override {}
    void setCurUnits(const std::string& units) override;

    QTabBar* tabProps() const { return tabs_; }
    int cur_tab() const { return curTab_; }
    const std::string& curUnits() const { return units_; }
    // Where the last load took the definitions from ("script" / "cache").
    const std::string& loadedFrom() const { return loadedFrom_; }

signals:
    void hideRequested();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    Context ctx_;
    QTabBar* tabs_;
    QLabel* note_;
    QLabel* lblCurUnits_;
    QPushButton* cmdCancel_;
    int curTab_ = 0;
    std::string units_;
    std::string loadedFrom_;
};

} // namespace kv::shell

#pragma once
// Pieces both quick-start wizards share, free of widgets: the state of an
// option list, the page walk (the painter in the forms, a plain walker in
// tests), the wizards' context, number reading and writing in display form,
// the option-list rule, the field help and the connection step.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Definitions.h"
#include "WizardHost.h"
#include "UserInteraction.h"

namespace kv {
class IniReader;
class UserInteraction;
}

namespace kv::wizards {

using kv::kProgramTitle;
inline constexpr const char* kWizardCaption = "Quick Start Wizard";
inline constexpr const char* kFinishCaption = "&Finish";
inline constexpr const char* kCancelCaption = "Cancel";
inline constexpr const char* kGeneralHelpFile = "kv.hlp";
inline constexpr const char* kBasicSetupPage = "Basic Setup";
inline constexpr const char* kTransducerFile = "trnsduc.cfg";
inline constexpr int kWizardHelpContext = 41100;
inline constexpr int kWizardOpenFlag = 9;
inline constexpr int kVerticalEchoFlag = 4;

// One option list of a wizard page: entry texts with their item data (the
// option's instrument value) and the selected position (-1 none).
struct WizList {
    std::vector<std::string> texts;
    std::vector<int> data;
    int selected = -1;
    std::string placeholder;  // shown while nothing is selected
    std::string tooltip;

    int count() const { return static_cast<int>(texts.size()); }
    bool hasSelection() const { return selected >= 0 && selected < count(); }
    // Item data of the selected entry; nullopt when none is selected.
    std::optional<int> selectedData() const;
    // The text the list shows: the selected entry's, else the placeholder.
    std::string text() const;
    void clear();
    void add(const std::string& text, int itemData);
};

// Fills the list with the options of dc entry (text, value as item data).
void FillFromOptions(WizList& list, const DynaControl& param);
// Walks the list from its first entry to its last and selects every entry
// whose item data equals value: the last match stays selected. False (the
// selection untouched) when nothing matches.
bool SelectByData(WizList& list, int value);

// The wizard's pages as Next and Back walk them.
class WizardPages {
public:
    virtual ~WizardPages() = default;
    virtual int index() const = 0;  // page selected, 1..count
    virtual int count() const = 0;
    virtual bool enabled(int page) const = 0;
    virtual void setEnabled(int page, bool on) = 0;
    // First enabled page after the selected one (stays on the last page).
    virtual int next() = 0;
    // Last enabled page before the selected one, or page 1.
    virtual int back() = 0;
};

// The painter's walk without a window: for tests and as the model's own
// record when no painter is attached.
class SimpleWizardPages final : public WizardPages {
public:
    explicit SimpleWizardPages(int count = 0) { reset(count); }
    // Page 1 selected, pages 1..20 enabled.
    void reset(int count);
    int index() const override { return index_; }
    int count() const override { return count_; }
    bool enabled(int page) const override;
    void setEnabled(int page, bool on) override;
    int next() override;
    int back() override;
    // Selects a page directly (1..count).
    void select(int page) {
        if (page >= 1 && page <= count_) index_ = page;
    }

private:
    int count_ = 0;
    int index_ = 1;
    bool enabled_[21] = {};
};

// What a wizard works with. The application owns every part.
struct WizardContext {
    Definitions& defs;
    WizardHost& host;
    UserInteraction& ui;
    // Where trnsduc.cfg and the help files lie; empty: the program directory.
    std::filesystem::path programDir;
    // Reader of trnsduc.cfg; null: the Tabrel library's.
    IniReader* ini = nullptr;
    // The model's help file name (definition script name with ".hlp").
    std::string product_help_file;

    std::filesystem::path directory() const;
};

// ---- numbers in display form (the user's decimal separator) ----

// A plain decimal number: blanks around, an optional sign, digits with one
// separator (the user's, or "."), an optional exponent. Empty text and any
// other spelling are not numbers.
bool ReadNumber(std::string_view text, const DecimalSeparator& decsep, double& value);
bool IsNumber(std::string_view text, const DecimalSeparator& decsep);
// A stored value as a 16-bit whole number, rounded half to even; nullopt
// when not numeric or out of range.
std::optional<int> ReadInteger16(std::string_view text, const DecimalSeparator& decsep);
// printf-style formatting with the user's separator in place of ".".
std::string WithSeparator(std::string text, const DecimalSeparator& decsep);
// Up to `digits` significant digits, no exponent for ordinary sizes.
std::string SignificantText(double v, int digits, const DecimalSeparator& decsep);

// The key filter of the numeric boxes: digits, Backspace, "," and ".".
bool NumericKeyAllowed(int keyAscii);

// ---- field help ----
// A field with help gained the focus: the model's help file is in effect.
void FieldGotFocus(const WizardContext& ctx);
// ... lost it: the general help file "kv.hlp" is in effect again.
void FieldLostFocus(const WizardContext& ctx);

// ---- connection step of the welcome page ----
// 1 when the program is on-line afterwards, 0 otherwise. setNextEnabled
// drives the wizard's Next button; closed() tells that the wizard has gone
// while the upload was awaited (nothing is touched then).
int ConnectToProduct(WizardHost& host, const std::function<void(bool)>& setNextEnabled,
                     const std::function<bool()>& closed);

// What both wizards share: the button row and progress the form shows, the
// page walk, help, Cancel and Finish, and the unload.
class WizardModelBase {
public:
    virtual ~WizardModelBase() = default;

    bool nextEnabled = true;
    bool backEnabled = false;
    bool cancelEnabled = true;
    std::string cancelCaption = kCancelCaption;
    bool focusCancel = false;  // the Finish button should take the focus
    bool sendingPanelVisible = false;
    int progress = 1;
    bool closed = false;  // unloaded

    // Runs whenever the state changed and the user is about to see it (before
    // a message box, a wait or the end of a step): the form refreshes.
    std::function<void()> onChange;

    int ConnectToProduct();
    void btnHelp_Click();
    // Cancel ends the wizard. While its caption is "&Finish" it applies the
    // wizard's values first: the editor shows "Basic Setup" (params_changed
    // set), the values go into the parameter table and, with the port
    // usable, the instrument is switched to program mode and the page is
    // sent for pointToSend() while the sending panel shows; then the wizard
    // ends its own way (finished).
    void btnCancel_Click();
    // The wizard's values into the parameter table.
    virtual void CommitChangesToMemory() = 0;
    void unload();

    WizardPages& pages() { return pages_; }
    const WizardContext& context() const { return ctx_; }

protected:
    WizardModelBase(WizardContext ctx, WizardPages& pages);
    void changed();
    // The page walk of Next (after the page validated) and of Back.
    void stepNext();
    void stepBack();
    // The unload by Cancel and at the end of Finish; the level wizard gives
    // the main window the focus back (focusMainWindowOnClose).
    void closeWizard();
    // The point whose "Basic Setup" page Finish sends (0: none requested).
    virtual int pointToSend() const { return 0; }
    // The end of Finish once the values are applied; sent: they went to the
    // instrument.
    virtual void finished(bool sent) = 0;

    WizardContext ctx_;
    WizardPages& pages_;
    bool focusMainWindowOnClose = false;

private:
    bool applyChanges();
};

} // namespace kv::wizards

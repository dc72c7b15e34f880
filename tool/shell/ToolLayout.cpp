/*
 * Describes the main window's menu bar, toolbar and popups as one fixed table of bands, each
 * holding its tools in order. A placement takes its texts from the shared command table through
 * cmd() or spells them out through own(). One that opens a submenu carries the name of another
 * band, which findBand() turns into that band. The table is built on first use and stays
 * unchanged; the lookups at the end of the file read it through barLayout().
 */
#include "ToolLayout.h"

#include <map>
#include <set>

namespace kv::shell {
namespace {

// Plain pointers are enough, since both members point to string literals, which last as long as
// the program.
struct Texts {
    const char* caption;
    const char* description;
};

// Captions and descriptions of the commands as their popup placement shows
// them; a toolbar-only tool keeps these on the toolbar too.
const std::map<std::string, Texts>& commandTexts() {
    // A tool placed only through own(), such as mnuFile, needs no entry here.
    static const std::map<std::string, Texts> t = {
        {"mnuOpen", {"Load Parameters from File . . .", "Load parameters from file into memory"}},
        {"mnuSave", {"Save Parameters to File . . .", "Save parameters from memory to file"}},
        {"mnuUpload", {"Upload Parameters from Instrument to File . . .", "Upload parameters from instrument to file"}},
        {"mnuDownload", {"Download Parameters to Instrument from File . . .", "Download parameters to instrument from file"}},
        {"mnuLdVelmora", {"Load Echo Profile from File . . .", "Load echo profile from file, for viewing"}},
        {"mnuSvVelmora", {"Save Echo Profile to File . . .", "Save echo profile to file"}},
        {"mnuUploadFlash", {"Upload Flash ROM from Instrument to File . . .", ""}},
        {"mnuDownloadFlash", {"Download Flash ROM from File to Instrument . . .", ""}},
        {"mnuExit", {"&Quit", ""}},
        {"mnuLive", {"&Link Instrument (toggle On-line/Off-line)", "Toggle \"On-line\"/\"Off-line\" mode"}},
        {"mnuCommMon", {"COM Monitor", "Monitor communication messages to/from product"}},
        {"mnuMeasuredValue", {"&Measured Value", "Displays instrument measured value & mA output value"}},
        {"tlbVelmora", {"Display &Vertical Profile/Tank Mimic/mA Meter", "Display vertical echo profile(s) + tank mimic + mA meter"}},
        {"tlbVlmDetail", {"Display &Horizontal Profile (detailed)", "Display horizontal echo profile(s)"}},
        {"tlbPrint", {"&Print Horizontal Profile . . .", "Print current display of horizontal echo profile"}},
        {"mnuInfoEdit", {"&Edit Echo Info . . .", "Edit info about tank, material, etc. for echo file"}},
        {"mnuQuickStartWiz", {"Quick Start &Wizard . . .", "Run the Quick Start Wizard, to setup basic instrument parameters"}},
        {"mnuModulesAndFeatures", {"Modules and Features ", "Indicate which interface module and features are installed"}},
        {"tlbFindParam", {"Find &Parameter", "Find Parameter in tabbed dialog, by entering Param #"}},
        {"mnuBasicSetup", {"&Basic Setup", ""}},
        {"mnuEchoProc", {"&Echo Processing", ""}},
        {"mnuFailSafe", {"&Fail Safe", ""}},
        {"mnuMampOutput", {"mA &Output", ""}},
        {"mnuMeasurements", {"&Measurements", ""}},
        {"mnuSecurity", {"&Security", ""}},
        {"mnuTempComp", {"&Temperature Comp", ""}},
        {"mnuTest", {"Test", ""}},
        {"mnuReports", {"Memory - File", ""}},
        {"mnuPrintReports", {"Memory - Factory", ""}},
        {"mnuPrinterSettings", {"&Printer Settings . . .", ""}},
        {"mnuComSet", {"COM Port Settings . . .", ""}},
        {"mnuKavelinHelp", {"&Contents . . .", ""}},
        {"mnuProductHelp", {"Instrument &Parameters Help . . .", ""}},
        {"mnuHowTo", {"&How to . . .", ""}},
        {"mnuAbout", {"&About Kavelin Plus", ""}},
        {"tlbParams", {"Display/Edit Parameters", "Display/edit parameters, using tabbed dialogs "}},
        {"tlbRunCalToggle", {"Select CAL Mode", "Select Calibrate Mode (deselect for RUN mode)"}},
        {"tlbMeasure", {"Measure", "Request echo profile (measure)"}},
    };
    return t;
}

// A placement with the command table's texts.
ToolPlacement cmd(const std::string& tool, bool separatorBefore = false) {
    // at() throws std::out_of_range for a tool without an entry, which would stop the whole layout
    // from being built. Add the texts to the table before placing a new tool with cmd().
    const auto& t = commandTexts().at(tool);
    return ToolPlacement{tool, t.caption, t.description, "", separatorBefore};
}

// A non-empty opens must equal the name of a band in buildLayout() exactly, as "pupFile" does.
// Nothing checks this here; with a misspelt name findBand() returns null.
ToolPlacement own(const std::string& tool, const std::string& caption, const std::string& description,
                  const std::string& opens = "", bool separatorBefore = false) {
    return ToolPlacement{tool, caption, description, opens, separatorBefore};
}

// The order of bands, and of tools within them, also fixes the order of the names from
// allToolNames().
std::vector<Band> buildLayout() {
    std::vector<Band> bands;
    // Every entry opens a popup band defined further down, except mnuExit, which is a command
    // itself. That tool appears again in pupFile, there with the command table's texts.
    bands.push_back({"mnubandPalvex", "Kavelin Plus Menu", BandKind::MenuBar, {
        own("mnuFile", "&File", "", "pupFile"),
        own("mnuConnection", "&Connection", "Toggle 'On-line'/'Off-line;Change Comm's settings; t", "pupConnection"),
        own("mnuDisplay", "&Display", "display measured values; tank mimic", "pupDisplay"),
        own("mnuDiagnostics", "Dia&gnostics", "Echo profile tools", "pupDiagnostics"),
        own("mnuInstrumentData", "&Instrument Data", "parametre display, edit, compare, print;application wizards", "pupInstrumentData"),
        own("mnuOptions", "&Options", "Configure comm's & printer settings", "pupOptions"),
        own("mnuExit", "&Quit", ""),
        own("mnuHelp", "&Help", "", "pupHelp"),
    }});
    // Kept in a local variable because some texts are changed before it joins the others. The two
    // separators split the twenty tools into groups of two, ten and eight.
    Band toolbar{"tlbbandPalvex", "Kavelin Plus Tools", BandKind::ToolBar, {
        cmd("mnuLive"), cmd("mnuCommMon"),
        cmd("mnuOpen", true), cmd("mnuSave"), cmd("mnuDownload"), cmd("mnuUpload"),
        cmd("mnuModulesAndFeatures"), cmd("mnuQuickStartWiz"), cmd("tlbParams"),
        cmd("tlbFindParam"), cmd("tlbRunCalToggle"), cmd("mnuPrintReports"),
        cmd("mnuLdVelmora", true), cmd("mnuSvVelmora"), cmd("tlbVelmora"), cmd("tlbVlmDetail"),
        cmd("tlbMeasure"), cmd("mnuMeasuredValue"), cmd("tlbPrint"), cmd("mnuInfoEdit"),
    }};
    // The loop takes references so that the changes reach the toolbar's own placements. The
    // command table is untouched, so mnuPrintReports reads "&Report Parameters" on the toolbar but
    // still "Memory - Factory" in pupReporting.
    for (auto& p : toolbar.tools) {
        if (p.tool == "mnuPrintReports") {
            p.caption = "&Report Parameters";
            p.description = "Start Kavelin Plus Reporting function";
        } else if (p.tool == "mnuMeasuredValue") {
            p.description = "Display instrument measured value & mA output value";
        } else if (p.tool == "tlbFindParam") {
            p.description = "Find parameter in tabbed dialog, by entering Param #";
        }
    }
    // Moved only after the texts are final; toolbar must not be used past this point.
    bands.push_back(std::move(toolbar));
    // Separators make four groups: parameter files, echo files, flash files and quit.
    bands.push_back({"pupFile", "File", BandKind::Popup, {
        cmd("mnuOpen"), cmd("mnuSave"), cmd("mnuUpload"), cmd("mnuDownload"),
        cmd("mnuLdVelmora", true), cmd("mnuSvVelmora"),
        cmd("mnuUploadFlash", true), cmd("mnuDownloadFlash"),
        cmd("mnuExit", true),
    }});
    bands.push_back({"pupConnection", "Connection", BandKind::Popup, {cmd("mnuLive"), cmd("mnuCommMon")}});
    bands.push_back({"pupDisplay", "Display", BandKind::Popup, {cmd("mnuMeasuredValue")}});
    // An intermediate level: the menu bar opens this band, and its single entry opens pupEcho,
    // where the echo commands are.
    bands.push_back({"pupDiagnostics", "Diagnostics", BandKind::Popup, {
        own("mnuEchoTools", "&Echo", "Request, view, load, store, and print echo profiles.", "pupEcho"),
    }});
    bands.push_back({"pupEcho", "Echo", BandKind::Popup, {
        cmd("tlbVelmora"), cmd("tlbVlmDetail"), cmd("tlbPrint"), cmd("mnuInfoEdit"),
    }});
    // Here mnuReports opens pupReporting, and inside that band the same tool stands again as a
    // plain command captioned "Memory - File". A tool name therefore does not identify one
    // placement, and code that needs the caption or the submenu has to look at the band as well.
    bands.push_back({"pupInstrumentData", "Instrument Data", BandKind::Popup, {
        own("mnuSetup", "&Setup Parameters", "", "pupSetup"),
        own("mnuReports", "&View/Print Parameters", "Start Kavelin Plus Reporting, to view/print parameters", "pupReporting"),
    }});
    bands.push_back({"pupSetup", "Setup", BandKind::Popup, {
        cmd("mnuQuickStartWiz"), cmd("mnuModulesAndFeatures"), cmd("tlbFindParam"), cmd("mnuBasicSetup"),
        cmd("mnuEchoProc"), cmd("mnuFailSafe"), cmd("mnuMampOutput"), cmd("mnuMeasurements"),
        cmd("mnuSecurity"), cmd("mnuTempComp"), cmd("mnuTest"),
    }});
    bands.push_back({"pupReporting", "Reporting", BandKind::Popup, {cmd("mnuPrintReports"), cmd("mnuReports")}});
    bands.push_back({"pupOptions", "Options", BandKind::Popup, {cmd("mnuPrinterSettings"), cmd("mnuComSet")}});
    bands.push_back({"pupHelp", "Help", BandKind::Popup, {
        cmd("mnuKavelinHelp"), cmd("mnuProductHelp"), cmd("mnuHowTo", true), cmd("mnuAbout", true),
    }});
    // No placement names this band or pupQuit as its submenu, so both are reached by asking
    // findBand() for them or by walking barLayout().
    bands.push_back({"pupViewToolbars", "View Toolbars", BandKind::Popup, {
        own("tbPalvexMenu", "Palvex Menu", "Displays Palvex Menu"),
        own("tbPalvexToolbar", "Palvex Toolbar", "Displays Palvex Toolbar"),
    }});
    bands.push_back({"pupQuit", "Quit", BandKind::Popup, {own("mnuClose", "&Close Program", "")}});
    return bands;
}

} // namespace

// The static local is filled on the first call, and its initialisation is thread-safe in C++. As
// the list never changes afterwards, references to it and pointers into it hold until the program
// ends.
const std::vector<Band>& barLayout() {
    static const std::vector<Band> layout = buildLayout();
    return layout;
}

// Compares the name exactly, case included. An unknown name gives null, which the caller has to
// test; the pointer belongs to the layout and must not be deleted.
const Band* findBand(const std::string& name) {
    for (const auto& b : barLayout())
        if (b.name == name) return &b;
    return nullptr;
}

// Lists each tool once, at the place where it first occurs. mnuExit, for example, takes its
// position from the menu bar, and its second placement in pupFile adds nothing.
std::vector<std::string> allToolNames() {
    std::vector<std::string> names;
    // Serves only to recognise repeats: insert() reports true for a new name alone. The vector
    // keeps the layout order, which the sorted set would lose.
    std::set<std::string> seen;
    for (const auto& b : barLayout())
        for (const auto& p : b.tools)
            if (seen.insert(p.tool).second) names.push_back(p.tool);
    return names;
}

// This list is separate from the layout, so a new tool that is to keep an on/off state must be
// added here too; any name not listed, unknown ones included, counts as a plain command.
bool isToggleTool(const std::string& tool) {
    return tool == "mnuLive" || tool == "mnuCommMon" || tool == "tlbRunCalToggle" ||
           tool == "tbPalvexMenu" || tool == "tbPalvexToolbar";
}

} // namespace kv::shell

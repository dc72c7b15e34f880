// The bar layout (golden), the tool-state model and the command table.
#include "CommandTable.h"
#include "ToolLayout.h"
#include "ToolStates.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kv::shell;

namespace {
// Flattens a band into one line so that a whole layout can be compared as text. A tool follows a
// space, or " | " if a separator stands before it, and ">" names the band it opens: mnuExit with a
// separator in pupFile gives " | mnuExit", mnuFile gives " mnuFile>pupFile". The tools' own
// captions and descriptions are left out; the placement test below covers a selection of them.
std::string describe(const Band& b) {
    std::ostringstream o;
    o << b.name << " \"" << b.caption << "\":";
    for (const auto& p : b.tools) {
        o << (p.separatorBefore ? " | " : " ") << p.tool;
        if (!p.opens.empty()) o << ">" << p.opens;
    }
    return o.str();
}
} // namespace

// Pins the order of the bands as well as the tools, separators and submenus in each, so a
// deliberate change of the layout must be made in this list too.
TEST(ShellBarLayout, BandsAndToolsMatchTheFixedLayout) {
    const std::vector<std::string> golden = {
        "mnubandPalvex \"Kavelin Plus Menu\": mnuFile>pupFile mnuConnection>pupConnection mnuDisplay>pupDisplay "
        "mnuDiagnostics>pupDiagnostics mnuInstrumentData>pupInstrumentData mnuOptions>pupOptions mnuExit "
        "mnuHelp>pupHelp",
        "tlbbandPalvex \"Kavelin Plus Tools\": mnuLive mnuCommMon | mnuOpen mnuSave mnuDownload mnuUpload "
        "mnuModulesAndFeatures mnuQuickStartWiz tlbParams tlbFindParam tlbRunCalToggle mnuPrintReports | "
        "mnuLdVelmora mnuSvVelmora tlbVelmora tlbVlmDetail tlbMeasure mnuMeasuredValue tlbPrint mnuInfoEdit",
        "pupFile \"File\": mnuOpen mnuSave mnuUpload mnuDownload | mnuLdVelmora mnuSvVelmora | mnuUploadFlash "
        "mnuDownloadFlash | mnuExit",
        "pupConnection \"Connection\": mnuLive mnuCommMon",
        "pupDisplay \"Display\": mnuMeasuredValue",
        "pupDiagnostics \"Diagnostics\": mnuEchoTools>pupEcho",
        "pupEcho \"Echo\": tlbVelmora tlbVlmDetail tlbPrint mnuInfoEdit",
        "pupInstrumentData \"Instrument Data\": mnuSetup>pupSetup mnuReports>pupReporting",
        "pupSetup \"Setup\": mnuQuickStartWiz mnuModulesAndFeatures tlbFindParam mnuBasicSetup mnuEchoProc "
        "mnuFailSafe mnuMampOutput mnuMeasurements mnuSecurity mnuTempComp mnuTest",
        "pupReporting \"Reporting\": mnuPrintReports mnuReports",
        "pupOptions \"Options\": mnuPrinterSettings mnuComSet",
        "pupHelp \"Help\": mnuKavelinHelp mnuProductHelp | mnuHowTo | mnuAbout",
        "pupViewToolbars \"View Toolbars\": tbPalvexMenu tbPalvexToolbar",
        "pupQuit \"Quit\": mnuClose",
    };
    const auto& layout = barLayout();
    // Must stop the test on a mismatch: the loop below indexes the layout by the golden list's
    // size and would read past the end of a shorter one.
    ASSERT_EQ(layout.size(), golden.size());
    for (std::size_t i = 0; i < golden.size(); ++i) EXPECT_EQ(describe(layout[i]), golden[i]);
    // Separators are flags on the tools and not entries of their own, so the three groups of 2, 10
    // and 8 tools make 20.
    EXPECT_EQ(findBand("tlbbandPalvex")->tools.size(), 20u);
}

TEST(ShellBarLayout, PlacementTextsDifferWherePlacementsDiffer) {
    // Looks a tool up within one band, because the same tool name can stand in several with
    // different texts. A tool the band lacks gives a default placement, so the comparison fails
    // instead of crashing; the band itself must exist, since the result of findBand is
    // dereferenced unchecked.
    auto placement = [](const std::string& band, const std::string& tool) {
        for (const auto& p : findBand(band)->tools)
            if (p.tool == tool) return p;
        return ToolPlacement{};
    };
    EXPECT_EQ(placement("tlbbandPalvex", "mnuPrintReports").caption, "&Report Parameters");
    EXPECT_EQ(placement("tlbbandPalvex", "mnuPrintReports").description, "Start Kavelin Plus Reporting function");
    EXPECT_EQ(placement("pupReporting", "mnuPrintReports").caption, "Memory - Factory");
    EXPECT_EQ(placement("pupReporting", "mnuReports").caption, "Memory - File");
    // The same name as in the line above, but here the entry opens the pupReporting submenu, so
    // its caption names the group and not one report.
    EXPECT_EQ(placement("pupInstrumentData", "mnuReports").caption, "&View/Print Parameters");
    // The next pairs differ by a single letter ("Display" and "Displays", "parameter" and
    // "Parameter"), so merging the texts of the two placements would break one of them.
    EXPECT_EQ(placement("tlbbandPalvex", "mnuMeasuredValue").description,
              "Display instrument measured value & mA output value");
    EXPECT_EQ(placement("pupDisplay", "mnuMeasuredValue").description,
              "Displays instrument measured value & mA output value");
    EXPECT_EQ(placement("tlbbandPalvex", "tlbFindParam").description,
              "Find parameter in tabbed dialog, by entering Param #");
    EXPECT_EQ(placement("pupSetup", "tlbFindParam").description,
              "Find Parameter in tabbed dialog, by entering Param #");
    EXPECT_EQ(placement("pupConnection", "mnuLive").description, "Toggle \"On-line\"/\"Off-line\" mode");
    // The trailing space is part of the expected caption.
    EXPECT_EQ(placement("pupSetup", "mnuModulesAndFeatures").caption, "Modules and Features ");
}

TEST(ShellToolStates, StateBelongsToTheNameAndUnavailableReadsDisabled) {
    ToolStateModel m;
    std::vector<std::string> changes;
    // The listener gets only the tool's name, not which property changed, so the list checked
    // below shows how many changes were reported and in what order.
    m.setListener([&](const std::string& t) { changes.push_back(t); });
    EXPECT_TRUE(m.enabled("mnuLive"));
    m.setChecked("mnuLive", true);
    EXPECT_TRUE(m.checked("mnuLive"));
    m.setAvailable("mnuOpen", false);
    // Enabling does not override availability: the tool still reads disabled, and this call adds
    // no entry to the recorded changes.
    m.setEnabled("mnuOpen", true);
    EXPECT_FALSE(m.enabled("mnuOpen"));
    m.setVisible("mnuDiagnostics", false);
    m.setVisible("mnuDiagnostics", false);  // no second change
    EXPECT_FALSE(m.visible("mnuDiagnostics"));
    // One entry each for the check, the lost availability and the first hiding; the five setter
    // calls so far give three reports.
    EXPECT_EQ(changes, (std::vector<std::string>{"mnuLive", "mnuOpen", "mnuDiagnostics"}));
    m.setEnabled("tlbComProps", false);  // not on this bar: ignored
    // Setting a state on an unknown name must not create an entry for it.
    EXPECT_FALSE(m.has("tlbComProps"));
}

TEST(ShellCommandTable, NamesAreMatchedExactly) {
    // A wrong case gives None, and so do names that stand on the bar without a command, such as
    // mnuFile, which just opens a popup.
    EXPECT_EQ(commandForTool("mnuExit"), ShellCommand::Exit);
    EXPECT_EQ(commandForTool("mnuexit"), ShellCommand::None);
    EXPECT_EQ(commandForTool("mnuFile"), ShellCommand::None);
    EXPECT_EQ(commandForTool("mnuClose"), ShellCommand::None);
    EXPECT_EQ(commandForTool("tbPalvexMenu"), ShellCommand::None);
    // The look-up takes no band, so this holds for the name even though one of its two placements
    // opens a submenu.
    EXPECT_EQ(commandForTool("mnuReports"), ShellCommand::CompareReport);
    EXPECT_EQ(pageForTool("mnuEchoProc"), "Echo Proc.");
    EXPECT_EQ(pageForTool("mnuFailSafe"), "Fail-safe");
    EXPECT_EQ(pageForTool("mnuMampOutput"), "mA O/P");
    EXPECT_EQ(pageForTool("mnuTempComp"), "Temp. Comp.");
    // Every command tool stands on the bar.
    ToolStateModel m;
    // A command whose tool is absent from the bar could not be reached from it; the name is
    // printed to show which one failed.
    for (const auto& t : commandToolNames()) EXPECT_TRUE(m.has(t)) << t;
    EXPECT_EQ(commandToolNames().size(), 38u);
}

TEST(ShellCommandTable, GuardsInOrder) {
    // One row of the truth table: whether an edit is pending, whether a transfer runs, and the
    // outcome expected for that tool.
    struct Case {
        const char* tool;
        bool edit, xfer;
        GuardOutcome out;
    };
    using G = GuardOutcome;
    // Each tool gets all four combinations. tlbRunCalToggle ignores a pending edit and mnuCommMon
    // ignores a transfer, while mnuExit minds both. Its last row, with both set, fixes the order:
    // the pending edit is reported before the transfer.
    const Case cases[] = {
        {"tlbRunCalToggle", false, false, G::Proceed},  {"tlbRunCalToggle", true, false, G::Proceed},
        {"tlbRunCalToggle", false, true, G::TransferInProgress},
        {"tlbRunCalToggle", true, true, G::TransferInProgress},
        {"mnuCommMon", false, false, G::Proceed},       {"mnuCommMon", true, false, G::EditPending},
        {"mnuCommMon", false, true, G::Proceed},        {"mnuCommMon", true, true, G::EditPending},
        {"mnuExit", false, false, G::Proceed},          {"mnuExit", true, false, G::EditPending},
        {"mnuExit", false, true, G::TransferInProgress}, {"mnuExit", true, true, G::EditPending},
    };
    // The tool and both flags are added to the message, as one expectation serves every row and
    // could not otherwise be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(checkGuards(c.tool, c.edit, c.xfer), c.out) << c.tool << c.edit << c.xfer;
}

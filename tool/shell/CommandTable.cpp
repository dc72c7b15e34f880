/*
 * Maps tool names to shell commands and decides whether a click may go ahead. One static table
 * holds the name, the command and, for the page tools, the editor page; the lookups and the name
 * list all read it, so a new tool needs one new row. The guard check stands apart from the table
 * and looks only at the name and two flags.
 */
#include "CommandTable.h"

#include <utility>

namespace kv::shell {
namespace {

struct Entry {
    const char* tool;
    ShellCommand command;
    const char* page;
};

const std::vector<Entry>& table() {
    using C = ShellCommand;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<Entry> t = {
        {"mnuOpen", C::LoadParamFile, ""},
        {"mnuSave", C::SaveParamFile, ""},
        {"mnuUpload", C::UploadToFile, ""},
        {"mnuDownload", C::DownloadFromFile, ""},
        {"mnuLdVelmora", C::LoadEchoProfile, ""},
        {"mnuSvVelmora", C::SaveEchoProfile, ""},
        {"mnuUploadFlash", C::UploadFlash, ""},
        {"mnuDownloadFlash", C::DownloadFlash, ""},
        {"mnuExit", C::Exit, ""},
        {"mnuLive", C::ToggleLink, ""},
        {"mnuCommMon", C::CommMonitor, ""},
        {"mnuMeasuredValue", C::MeasuredValue, ""},
        {"tlbVelmora", C::VerticalEcho, ""},
        {"tlbVlmDetail", C::HorizontalEcho, ""},
        {"tlbPrint", C::PrintHorizontalEcho, ""},
        {"mnuInfoEdit", C::EchoInfoEdit, ""},
        {"mnuQuickStartWiz", C::QuickStartWizard, ""},
        {"mnuModulesAndFeatures", C::ModulesAndFeatures, ""},
        {"tlbFindParam", C::FindParameter, ""},
        {"mnuBasicSetup", C::ShowPage, "Basic Setup"},
        {"mnuEchoProc", C::ShowPage, "Echo Proc."},
        {"mnuFailSafe", C::ShowPage, "Fail-safe"},
        {"mnuMampOutput", C::ShowPage, "mA O/P"},
        {"mnuMeasurements", C::ShowPage, "Measurement"},
        {"mnuSecurity", C::ShowPage, "Security"},
        {"mnuTempComp", C::ShowPage, "Temp. Comp."},
        {"mnuTest", C::ShowPage, "Test"},
        {"mnuReports", C::CompareReport, ""},
        {"mnuPrintReports", C::FactoryReport, ""},
        {"mnuPrinterSettings", C::PrinterSettings, ""},
        {"mnuComSet", C::ComPortSettings, ""},
        {"mnuKavelinHelp", C::HelpContents, ""},
        {"mnuProductHelp", C::ProductHelp, ""},
        {"mnuHowTo", C::HowToHelp, ""},
        {"mnuAbout", C::About, ""},
        {"tlbParams", C::ShowEditor, ""},
        {"tlbRunCalToggle", C::RunCalToggle, ""},
        {"tlbMeasure", C::Measure, ""},
    };
    return t;
}

} // namespace

ShellCommand commandForTool(const std::string& tool) {
    // The first matching row wins, so a second row with the same name would never be reached.
    for (const auto& e : table())
        if (tool == e.tool) return e.command;
    return ShellCommand::None;
}

std::string pageForTool(const std::string& tool) {
    for (const auto& e : table())
        if (tool == e.tool) return e.page;
    return {};
}

std::vector<std::string> commandToolNames() {
    std::vector<std::string> names;
    for (const auto& e : table()) names.emplace_back(e.tool);
    return names;
}

GuardOutcome checkGuards(const std::string& tool, bool editPending, bool paramTransferInProgress) {
    // Each exempt tool skips one guard only. With both flags set, "tlbRunCalToggle" still ends in
    // TransferInProgress and "mnuCommMon" in EditPending.
    if (tool != "tlbRunCalToggle" && editPending) return GuardOutcome::EditPending;
    if (tool != "mnuCommMon" && paramTransferInProgress) return GuardOutcome::TransferInProgress;
    return GuardOutcome::Proceed;
}

} // namespace kv::shell

#pragma once
// The main window's command identities: the exact (case-sensitive) tool name
// chooses the command, and two guards run before any command.
#include <ReplyOutcome.h>
#include <string>
#include <vector>

namespace kv::shell {

enum class ShellCommand {
    None,  // popup titles and tools without a command
    LoadParamFile, SaveParamFile, UploadToFile, DownloadFromFile,
    LoadEchoProfile, SaveEchoProfile,
    UploadFlash, DownloadFlash,
    Exit,
    ToggleLink, CommMonitor,
    MeasuredValue, VerticalEcho, HorizontalEcho, PrintHorizontalEcho, EchoInfoEdit,
    QuickStartWizard, ModulesAndFeatures, FindParameter,
    ShowPage,  // frmParams.ShowFrame with pageForTool()
    CompareReport, FactoryReport,
    PrinterSettings, ComPortSettings,
    HelpContents, ProductHelp, HowToHelp,
    About, ShowEditor, RunCalToggle, Measure,
};

ShellCommand commandForTool(const std::string& tool);
// The editor page a page tool shows ("mnuEchoProc" -> "Echo Proc."); empty
// for other tools.
std::string pageForTool(const std::string& tool);
// Every tool name that has a command, in table order.
std::vector<std::string> commandToolNames();

enum class GuardOutcome { Proceed, EditPending, TransferInProgress };

inline constexpr const char* kEditPendingMessage =
    "A parameter has been changed - press [Enter] or [Tab] or click on another parameter.";
inline constexpr const char* kTransferInProgressMessage = kv::kTransferBusyText;

// Tested on every click, in this order: a typed value not yet committed stops
// every tool but "tlbRunCalToggle"; a pending parameter request stops every
// tool but "mnuCommMon".
GuardOutcome checkGuards(const std::string& tool, bool editPending, bool paramTransferInProgress);

} // namespace kv::shell

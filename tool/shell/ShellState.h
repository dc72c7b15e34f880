#pragma once
// The shell's program-wide values (the main window's flags and the choices
// of the start-up). The application owns one; tests build their own.
#include <cstdint>
#include <string>
#include "UserInteraction.h"

namespace kv::shell {

using kv::kProgramTitle;                                             // message box title
using kv::kAppTitle;                                                 // first part of every caption

// "major.minor.revision" of this build, plain decimal ("1.5.0").
std::string programVersion();
// The build date as "May 6, 2003".
std::string buildDateText();

// The main window's one file dialog: what carries over from one file
// command to the next (each command sets its own title, filter and the
// program folder as the place to start).
struct FileDialogMemory {
    std::string defaultExt = "prm";
    std::string lastFileName;  // name only, offered by the next dialog
    // The Flash ROM dialogs' own (FlashFileDialog.h): they neither offer
    // lastFileName nor change it.
    std::string flashFolder;
    std::string flashFileName;
};

struct ShellState {
    std::string app_version;
    std::string product_help_file;     // "xyz.hlp", no directory
    std::string cfg_file_name;         // chosen definition script, no directory
    std::string product_display_name;  // model name chosen at start-up
    bool run_wizard_on_startup = false;
    bool debug_mode = false;
    bool link_active = false;   // the link tick runs
    bool app_closing = false;   // the main window has begun to unload
    bool instrument_mismatch = false;
    bool was_online = false;    // on-line state saved by the Flash ROM commands
    // Set by the quick-start wizards around their own connect step: going
    // on-line then asks no overwrite question.
    bool connect_in_progress = false;
    FileDialogMemory file_dialog;
};

} // namespace kv::shell

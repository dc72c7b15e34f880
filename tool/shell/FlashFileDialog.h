#pragma once
// The file dialogs of the Flash ROM commands ("Upload Flash ROM from
// Instrument to File" and "Download Flash ROM from File to Instrument").
// They keep a memory of their own instead of the name the parameter-file
// commands leave behind: an upload offered "up2.prm" would write a Flash ROM
// image over a parameter file with one key press. They start from the folder
// and name of the last Flash ROM file chosen when that is a ".hex" name, and
// otherwise from the program folder and the model's name (its definition
// script's name with ".hex").
#include "UserInteraction.h"

#include <string>

namespace kv::shell {

struct ShellState;

kv::FileDialogRequest flashFileDialogRequest(const ShellState& shell, std::string title, std::string filter);
// Keeps the chosen Flash ROM file's folder and name for the next Flash ROM
// dialog.
void rememberFlashFile(ShellState& shell, const std::string& path);

} // namespace kv::shell

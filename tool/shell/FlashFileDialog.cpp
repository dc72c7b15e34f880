/*
 * Fills the request for a Flash ROM file dialog from the shell state and stores the chosen path
 * back there, so one dialog's result becomes the next one's starting point.
 */
#include "FlashFileDialog.h"

#include "ShellState.h"

#include "ProgramDirectory.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kv::shell {
namespace {

bool isHexName(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // Just the last extension counts, in either case: "a.HEX" passes, "a.hex.bak" and an empty
    // name do not.
    return ext == ".hex" && name.size() > ext.size();
}

} // namespace

kv::FileDialogRequest flashFileDialogRequest(const ShellState& shell, std::string title, std::string filter) {
    kv::FileDialogRequest r;
    r.title = std::move(title);
    r.filter = std::move(filter);
    r.defaultExt = "hex";
    const auto& memory = shell.file_dialog;
    if (isHexName(memory.flashFileName)) {
        // The folder is empty when the remembered path had no directory part; the program folder
        // then stands in.
        r.initialDir = memory.flashFolder.empty() ? kv::programDirectory().string() : memory.flashFolder;
        r.initialName = memory.flashFileName;
        return r;
    }
    r.initialDir = kv::programDirectory().string();
    const std::string model = std::filesystem::path(shell.cfg_file_name).stem().string();
    if (!model.empty()) r.initialName = model + ".hex";
    return r;
}

void rememberFlashFile(ShellState& shell, const std::string& path) {
    const std::filesystem::path p(path);
    shell.file_dialog.flashFolder = p.parent_path().string();
    shell.file_dialog.flashFileName = p.filename().string();
}

} // namespace kv::shell

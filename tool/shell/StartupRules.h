#pragma once
// Small decisions of the start-up, kept apart from the widgets.
#include <optional>
#include <string>
#include <vector>

namespace kv::shell {

// Firmware tools by the definition key flash_support (exact comparison).
struct FirmwareToolStates {
    bool downloadEnabled;  // mnuDownloadFlash
    bool uploadEnabled;    // mnuUploadFlash
};
FirmwareToolStates firmwareToolsFor(const std::string& flashSupport);

// debug_mode: the command line (arguments after the program name) is exactly
// the one word "debug".
bool isDebugCommandLine(const std::vector<std::string>& arguments);

// The model's help file: the definition-script name with its last four
// characters replaced by ".hlp" (xyz.cfg -> xyz.hlp); a name shorter than
// four characters gets ".hlp" appended.
std::string helpFileNameForScript(const std::string& cfgFileName);

// Main window height in pixels by the screen height in pixels; nullopt keeps
// the design height.
std::optional<int> mainWindowHeightForScreen(int screenHeightPx);

inline constexpr int kTwipsPerPixel = 15;  // at 96 dpi
inline constexpr int twipsToPixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

// Design size of the main window in twips.
inline constexpr int kMainDesignWidthTwips = 12885;
inline constexpr int kMainDesignHeightTwips = 8850;

} // namespace kv::shell

namespace kv::shell {

// The environmental phase-II model as the start-up (off-line) sees it:
// product_name "VQK 500" chosen as "Sabrevane VQK500 Phase II".
bool isVqk500Phase2Offline(const std::string& productName, const std::string& productDisplayName);
// "Quinmark 100" or "Quinmark 200".
bool isQuinmarkModel(const std::string& productName);

// The tools RemoveEchoMenu hides, in the order it hides them.
const std::vector<std::string>& echoToolNames();

} // namespace kv::shell

#include "ProductList.h"

#include <filesystem>
#include <functional>

namespace kv::shell {

// Loads the library; false with the loader's reason in *why.
using LibraryLoader = std::function<bool(std::string* why)>;

// What the start-up needs from the program folder before it can offer a
// model: the library libTabrel.so (the product list and every script are
// read through it) and a product list products.dat that names at least one
// model. The box text for the first that is missing or unusable, naming the
// file and the folder; nothing when both are there.
std::optional<std::string> programFilesProblem(const std::filesystem::path& programDir, const LibraryLoader& loadLibrary,
                                               const IniKeyReader& read);

} // namespace kv::shell

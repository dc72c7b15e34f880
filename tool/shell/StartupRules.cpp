/*
 * Settles start-up questions from plain values, so that they can be answered without any window.
 * The name, command-line and screen-height rules depend on their arguments alone. Only
 * programFilesProblem() looks at the disk, and it gets the library loader and the INI reader
 * passed in, so a caller can replace both.
 */
#include "StartupRules.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kv::shell {

// Upload needs "Kavelin"; the other two known values give download only. Any other text, an empty
// one included, turns both tools off.
FirmwareToolStates firmwareToolsFor(const std::string& flashSupport) {
    if (flashSupport == "Kavelin") return {true, true};
    if (flashSupport == "Modbus" || flashSupport == "Kavelin_down_only") return {true, false};
    return {false, false};
}

bool isDebugCommandLine(const std::vector<std::string>& arguments) {
    return arguments.size() == 1 && arguments[0] == "debug";
}

std::string helpFileNameForScript(const std::string& cfgFileName) {
    // Guards the subtraction below, which would wrap round for a shorter name because sizes are
    // unsigned. Exactly four characters, such as ".cfg", leave just ".hlp".
    if (cfgFileName.size() < 4) return cfgFileName + ".hlp";
    return cfgFileName.substr(0, cfgFileName.size() - 4) + ".hlp";
}

// Only 768 and above is a range; 600 and 480 must match exactly. A height of 1080 gives 738, while
// 720 matches nothing and keeps the design height.
std::optional<int> mainWindowHeightForScreen(int screenHeightPx) {
    if (screenHeightPx >= 768) return 738;
    if (screenHeightPx == 600) return 620;
    if (screenHeightPx == 480) return 520;
    return std::nullopt;
}

} // namespace kv::shell

namespace kv::shell {

bool isVqk500Phase2Offline(const std::string& productName, const std::string& productDisplayName) {
    return productName == "VQK 500" && productDisplayName == "Sabrevane VQK500 Phase II";
}

bool isQuinmarkModel(const std::string& productName) {
    return productName == "Quinmark 200" || productName == "Quinmark 100";
}

const std::vector<std::string>& echoToolNames() {
    static const std::vector<std::string> names = {
        "mnuDiagnostics", "mnuLdVelmora", "mnuSvVelmora",    "mnuInfoEdit",     "tlbPrint",
        "tlbVlmDetail",   "tlbVelmora",   "tlbMeasure",      "mnuEchoProc",     "mnuFailSafe",
        "mnuTempComp",    "mnuMeasurements", "mnuDisplay",   "mnuMeasuredValue"};
    return names;
}

} // namespace kv::shell

namespace kv::shell {

// The checks build on each other, and the first failure ends the run with its text.
std::optional<std::string> programFilesProblem(const std::filesystem::path& programDir, const LibraryLoader& loadLibrary,
                                               const IniKeyReader& read) {
    namespace fs = std::filesystem;
    const std::string folder = programDir.string();
    const std::string cannotStart = "Kavelin Plus cannot start: ";
    std::string why;
    // An empty loader skips this check, and the file checks still follow.
    if (loadLibrary && !loadLibrary(&why))
        return cannotStart + "the library libTabrel.so could not be loaded from the program folder " + folder +
               ".\n\n" + why;
    const fs::path dat = programDir / "products.dat";
    std::error_code ec;
    // The error_code form does not throw; a missing file shows up in the status tested next.
    const auto status = fs::status(dat, ec);
    if (!fs::exists(status))
        return cannotStart + "the product list products.dat is missing from the program folder " + folder + ".";
    // A directory of that name would pass the existence test, and on Linux fopen can open one for
    // reading.
    if (!fs::is_regular_file(status))
        return cannotStart + "the product list " + dat.string() + " is not a file.";
    // Opened only to prove that it can be read, and closed at once; the list itself is read below
    // through the given reader.
    if (std::FILE* f = std::fopen(dat.c_str(), "rb")) {
        std::fclose(f);
    } else {
        return cannotStart + "the product list " + dat.string() + " cannot be read (" + std::strerror(errno) + ").";
    }
    if (readProductList(dat.string(), read).products.empty())
        return cannotStart + "the product list " + dat.string() +
               " names no instrument model (its [Products] section has no prd1).";
    return std::nullopt;
}

} // namespace kv::shell

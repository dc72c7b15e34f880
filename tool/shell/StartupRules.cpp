#include "StartupRules.h"

namespace kv::shell {

FirmwareToolStates firmwareToolsFor(const std::string& flashSupport) {
    if (flashSupport == "Kavelin") return {true, true};
    if (flashSupport == "Modbus" || flashSupport == "Kavelin_down_only") return {true, false};
    return {false, false};
}

bool isDebugCommandLine(const std::vector<std::string>& arguments) {
    return arguments.size() == 1 && arguments[0] == "debug";
}

std::string helpFileNameForScript(const std::string& cfgFileName) {
    if (cfgFileName.size() < 4) return cfgFileName + ".hlp";
    return cfgFileName.substr(0, cfgFileName.size() - 4) + ".hlp";
}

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

#pragma once
// Small helpers shared by the definitions tests: writing a script with CR LF
// line ends, and the bundled data folder (the scratch folder and byte-exact
// file helpers come from TempFolder.h).
#include "TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace kvtest {

namespace fs = std::filesystem;

// Every line followed by CR LF, the last one included.
inline void writeScript(const std::string& path, std::initializer_list<std::string> lines)
{
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    writeBytes(path, text);
}

// The bundled data/ folder of the source tree.
inline fs::path dataDir()
{
    if (const char* env = std::getenv("KV_DATA_DIR"); env && fs::exists(fs::path(env) / "products.dat"))
        return fs::path(env);
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "data";
}

// The definition scripts of data/, sorted by name.
inline std::vector<fs::path> sampleScripts()
{
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dataDir()))
        if (e.path().extension() == ".cfg" && e.path().filename() != "trnsduc.cfg") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace kvtest

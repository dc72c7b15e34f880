#pragma once
// Small helpers shared by the definitions tests: a scratch folder, writing a
// script with CR LF line ends, and the bundled data folder.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace kvtest {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("kvdefs-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Every line followed by CR LF, the last one included.
inline void writeScript(const std::string& path, std::initializer_list<std::string> lines)
{
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    writeBytes(path, text);
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

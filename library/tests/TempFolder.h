/*
 * Gives a test a private directory tied to the life of one object, with helpers that write files
 * into it. A separate reader loads a file back in binary, so its content can be compared byte for
 * byte.
 */
#pragma once
// A fresh temporary folder for one test, removed with its contents at the end.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace kvtest {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-tabrel-XXXXXX").string();
        // mkdtemp fills in the six X's inside pattern itself, so the real name exists only after
        // this call.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        // With an error_code, a failed removal is not thrown out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy's destructor would delete the folder while the original still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // Writes bytes exactly as given (no line-end translation).
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file(name);
    }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace kvtest

#pragma once
// A fresh folder of its own for one test, and byte-exact file helpers.
//
// The folder is made with mkdtemp under TMPDIR (the system's temporary
// folder when TMPDIR is unset), named after the test program, and removed
// with everything in it when the TempFolder ends. Tests running in parallel,
// or the same test repeated, never see each other's files.
#include <filesystem>
#include <string>
#include <string_view>

namespace kvtest {

class TempFolder {
public:
    // tag begins the folder's name (the test program's name when empty).
    explicit TempFolder(std::string_view tag = {});
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of name inside the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Writes bytes exactly as given (no line-end translation); returns the path.
    std::string write(const std::string& name, std::string_view bytes) const;
    // The bytes of name inside the folder ("" when it cannot be read).
    std::string read(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Writes bytes exactly as given, replacing the file; throws when it cannot.
void writeBytes(const std::filesystem::path& path, std::string_view bytes);
// The file's bytes exactly as stored ("" when it cannot be read).
std::string readBytes(const std::filesystem::path& path);

} // namespace kvtest

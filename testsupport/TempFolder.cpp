/*
 * Makes a folder with a unique name for its owner's lifetime, and reads and writes whole files as
 * raw bytes.
 */
#include "TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kvtest {

namespace {

// A missing or empty name falls back to "kvtest", so the folder's name always has something before
// its dash.
std::string programName() {
    const char* name = program_invocation_short_name;
    return name && *name ? name : "kvtest";
}

} // namespace

TempFolder::TempFolder(std::string_view tag) {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // mkdtemp wants a name ending in six X's and overwrites them in place: tag "ini" under /tmp
    // goes in as /tmp/ini-XXXXXX, and pattern then holds the real path.
    std::string pattern = (base / ((tag.empty() ? programName() : std::string(tag)) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder in " + base.string() + ": " + std::strerror(errno));
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error_code form keeps remove_all from throwing out of the destructor; a failed removal
    // is ignored.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::write(const std::string& name, std::string_view bytes) const {
    writeBytes(path_ / name, bytes);
    return file(name);
}

std::string TempFolder::read(const std::string& name) const { return readBytes(path_ / name); }

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, because bytes still buffered can fail as late as this.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readBytes(const std::filesystem::path& path) {
    // Read in one piece: a character iterator takes seconds on a file of
    // megabytes in a debug build.
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    // The last read is usually short and fails, yet gcount still counts its bytes: 70000 bytes
    // arrive as 65536 and then 4464.
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

} // namespace kvtest

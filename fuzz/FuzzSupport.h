#pragma once
// What the fuzz targets share: a folder for the parsers that read files, the
// library's key reader on bytes in memory, and the check that stops a run.
#include <IniReaders.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

extern "C" int kv_fuzz_library_scan(const char* data, size_t size, const char* section, const char* key,
                                    size_t* value_start, size_t* value_length);

namespace kv::fuzz {

// A cross-check that failed: the input is a finding.
#define KV_FUZZ_CHECK(cond)                                                                 \
    do {                                                                                    \
        if (!(cond)) {                                                                      \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

// One folder per process for the parsers that only read files: in memory
// (/dev/shm) where the system has it.
inline const std::filesystem::path& WorkFolder()
{
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::filesystem::path d = base / ("kv-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(WorkFolder(), e);
        });
        return d;
    }();
    return dir;
}

// A file's bytes written and read with plain system calls: a stream would
// allocate (and, under the sanitizer, clear) a buffer of its own each time.
inline void WriteFile(const std::filesystem::path& p, std::string_view bytes)
{
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& p)
{
    std::string bytes;
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

// The library's reader on a script held in memory (the file name is ignored;
// fileExists answers for the one script).
class MemoryLibraryReader final : public IniReader {
public:
    explicit MemoryLibraryReader(std::string_view text) : text_(text) {}
    int32_t readKey(const std::string&, const std::string& section, const std::string& key, char* buffer,
                    int32_t bufferSize) override
    {
        if (buffer == nullptr || bufferSize <= 0 || text_.empty()) return 0;
        std::size_t start = 0, length = 0;
        if (!kv_fuzz_library_scan(text_.data(), text_.size(), section.c_str(), key.c_str(), &start, &length))
            return 0;
        if (length > static_cast<std::size_t>(bufferSize - 1)) length = static_cast<std::size_t>(bufferSize - 1);
        std::memcpy(buffer, text_.data() + start, length);
        buffer[length] = '\0';
        return static_cast<int32_t>(length);
    }
    bool fileExists(const std::string&) override { return true; }

private:
    std::string_view text_;
};

} // namespace kv::fuzz

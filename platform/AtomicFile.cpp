#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace fs = std::filesystem;

namespace {

const FileOps* g_override = nullptr;

ssize_t writeSome(int fd, const void* data, std::size_t size) {
    if (g_override && g_override->write) return static_cast<ssize_t>(g_override->write(fd, data, size));
    return ::write(fd, data, size);
}

int renameFile(const char* from, const char* to) {
    if (g_override && g_override->rename) return g_override->rename(from, to);
    return ::rename(from, to);
}

// A symbolic link is followed: the file it names is replaced, the link stays.
fs::path resolveTarget(const fs::path& path) {
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec) return resolved;
    }
    return path;
}

std::string folderOf(const fs::path& target) {
    return target.parent_path().empty() ? std::string(".") : target.parent_path().string();
}

// bytes written whole to fd, flushed to disk; 0 or the errno of the failure.
int writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = writeSome(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) != 0 ? errno : 0;
}

// The bytes in a new temporary file beside target, with the permissions the
// target has (or a new file would get). Its name in tmp; false with error
// set and nothing left behind.
bool writeTemporary(const fs::path& target, std::string_view bytes, std::string& tmp, std::string& error) {
    const int fd = CreateFileBeside(target, tmp);
    if (fd < 0) {
        error = "cannot create a file in " + folderOf(target) + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    int err = ::fchmod(fd, mode) != 0 ? errno : 0;
    if (err == 0) err = writeAll(fd, bytes);
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        error = target.string() + ": " + std::strerror(err);
        ::unlink(tmp.c_str());
        tmp.clear();
        return false;
    }
    return true;
}

bool readWhole(const fs::path& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// One file of a batch written together, and what is on disk for it.
struct BatchEntry {
    fs::path target;
    std::string_view bytes;
    std::string tmp;     // the new content until renamed
    std::string backup;  // the old file while the renames run; empty when there was none
    bool renamed = false;
};

// The temporary files and the old files kept aside removed.
void removeLeftovers(std::vector<BatchEntry>& entries) {
    for (BatchEntry& e : entries) {
        if (!e.tmp.empty()) ::unlink(e.tmp.c_str());
        if (!e.backup.empty()) ::unlink(e.backup.c_str());
        e.tmp.clear();
        e.backup.clear();
    }
}

// Nothing is written over what is not a file: false, with error naming the
// first such target.
bool targetsAreFiles(const std::vector<BatchEntry>& entries, std::string& error) {
    for (const BatchEntry& e : entries) {
        struct stat st {};
        if (::stat(e.target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            error = e.target.string() + ": " + std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
            return false;
        }
    }
    return true;
}

// Every new content whole on disk, in a temporary file beside its target.
bool writeTemporaries(std::vector<BatchEntry>& entries, std::string& error) {
    for (BatchEntry& e : entries)
        if (!writeTemporary(e.target, e.bytes, e.tmp, error)) return false;
    return true;
}

// The old file of an entry kept aside: a second name for the same file
// where the file system allows it, else a copy. Nothing for a new file.
bool keepOldFile(BatchEntry& e, std::string& error) {
    struct stat st {};
    if (::lstat(e.target.c_str(), &st) != 0) return true;  // a new file: nothing to keep
    const std::string backup = e.tmp + ".old";
    if (::link(e.target.c_str(), backup.c_str()) == 0) {
        e.backup = backup;
        return true;
    }
    std::string old;
    if (!readWhole(e.target, old)) {
        error = e.target.string() + ": " + std::strerror(errno);
        return false;
    }
    std::string copy;
    if (!writeTemporary(e.target, old, copy, error)) return false;
    e.backup = copy;
    return true;
}

bool keepOldFiles(std::vector<BatchEntry>& entries, std::string& error) {
    for (BatchEntry& e : entries)
        if (!keepOldFile(e, error)) return false;
    return true;
}

// The targets of the first count entries, already renamed over, put back as
// they were: the old file renamed back, a new one removed. An old file that
// cannot be put back stays where it is, named in error, and *unchanged
// (when given) becomes false.
void putBackRenamed(std::vector<BatchEntry>& entries, std::size_t count, std::string& error, bool* unchanged) {
    for (std::size_t j = 0; j < count; ++j) {
        BatchEntry& done = entries[j];
        if (done.backup.empty()) {
            ::unlink(done.target.c_str());
        } else if (renameFile(done.backup.c_str(), done.target.c_str()) == 0) {
            done.backup.clear();
        } else {
            // Kept where it is, and named, rather than lost.
            error += "; " + done.target.string() + " could not be put back: its old content is in " + done.backup +
                     " (" + std::strerror(errno) + ")";
            done.backup.clear();
            if (unchanged) *unchanged = false;
        }
    }
}

// The renames; one that fails undoes those before it.
bool renameOverTargets(std::vector<BatchEntry>& entries, std::string& error, bool* unchanged) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        BatchEntry& e = entries[i];
        if (renameFile(e.tmp.c_str(), e.target.c_str()) == 0) {
            e.renamed = true;
            e.tmp.clear();
            continue;
        }
        error = e.target.string() + ": " + std::strerror(errno);
        putBackRenamed(entries, i, error, unchanged);
        return false;
    }
    return true;
}

} // namespace

FileOpsOverride::FileOpsOverride(FileOps ops) : previous_(g_override), ops_(std::move(ops)) { g_override = &ops_; }

FileOpsOverride::~FileOpsOverride() { g_override = previous_; }

int CreateFileBeside(const fs::path& target, std::string& name)
{
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> buffer(tmpl.begin(), tmpl.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd >= 0) name = buffer.data();
    return fd;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes, std::string& error)
{
    const fs::path target = resolveTarget(path);
    std::string tmp;
    if (!writeTemporary(target, bytes, tmp, error)) return false;
    if (renameFile(tmp.c_str(), target.c_str()) != 0) {
        error = target.string() + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool WriteFilesTogether(const FileBatch& files, std::string& error, bool* unchanged)
{
    if (unchanged) *unchanged = true;
    std::vector<BatchEntry> entries;
    entries.reserve(files.size());
    for (const auto& [path, bytes] : files) entries.push_back({resolveTarget(path), bytes, {}, {}, false});

    if (!targetsAreFiles(entries, error)) return false;
    const bool written = writeTemporaries(entries, error) && keepOldFiles(entries, error) &&
                         renameOverTargets(entries, error, unchanged);
    removeLeftovers(entries);  // after success: the old files, no longer needed
    return written;
}

} // namespace kv

#pragma once
// Replacing a file's whole content so that readers see the old file or the
// new one, never a part: the bytes go to a temporary file in the same
// folder, are flushed to disk and renamed over the target.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace kv {

// False (error set, the old file unchanged, no temporary file left) when any
// step fails. The old file's permissions are kept; a symbolic link is
// followed, so the file it names is replaced and the link stays.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// Several files replaced together, all of them or none: each one's bytes go
// to a temporary file beside it first; only when every one is written whole
// are they renamed over their targets. The files they replace are kept
// (hard links, or copies where the file system has none) until the last
// rename has succeeded, so a rename that fails puts back what the earlier
// ones replaced and removes what they created. False (error: the file that
// failed and why) leaves every target as it was and no file of its own.
// A target that exists but is not a file (a folder, say) fails before
// anything is written. Should putting back an old file fail as well (the
// rare case of a file system that refuses a rename it granted a moment
// before), error says where its old content was kept and *unchanged (when
// given) is false; otherwise it is true after any failure.
using FileBatch = std::vector<std::pair<std::filesystem::path, std::string_view>>;
bool WriteFilesTogether(const FileBatch& files, std::string& error, bool* unchanged = nullptr);

// The system calls the writers above make, for a test to fail one on
// purpose (a full disk, a rename refused). While a FileOpsOverride lives,
// its calls replace the system's; an empty function keeps the system's.
struct FileOps {
    std::function<long(int fd, const void* data, std::size_t size)> write;
    std::function<int(const char* from, const char* to)> rename;
};
class FileOpsOverride {
public:
    explicit FileOpsOverride(FileOps ops);
    ~FileOpsOverride();
    FileOpsOverride(const FileOpsOverride&) = delete;
    FileOpsOverride& operator=(const FileOpsOverride&) = delete;

private:
    const FileOps* previous_;
    FileOps ops_;
};

// A new, empty, hidden file beside target (".<name>.XXXXXX" in its folder),
// open for writing: its descriptor, its path in name; -1 (errno set) when
// none can be made. A file written in steps goes there until it is whole.
int CreateFileBeside(const std::filesystem::path& target, std::string& name);
// The permissions a file made the usual way gets (0666 less the umask).
mode_t NewFileMode();

} // namespace kv

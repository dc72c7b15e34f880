#pragma once
// Replacing a file's whole content so that readers see the old file or the
// new one, never a part: the bytes go to a temporary file in the same
// folder, are flushed to disk and renamed over the target.
#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace kv {

// False (error set, the old file unchanged, no temporary file left) when any
// step fails. The old file's permissions are kept; a symbolic link is
// followed, so the file it names is replaced and the link stays.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// A new, empty, hidden file beside target (".<name>.XXXXXX" in its folder),
// open for writing: its descriptor, its path in name; -1 (errno set) when
// none can be made. A file written in steps goes there until it is whole.
int CreateFileBeside(const std::filesystem::path& target, std::string& name);
// The permissions a file made the usual way gets (0666 less the umask).
mode_t NewFileMode();

} // namespace kv

#pragma once
// Replacing a file's whole content so that readers see the old file or the
// new one, never a part: the bytes go to a temporary file in the same
// folder, are flushed to disk and renamed over the target.
#include <filesystem>
#include <string>
#include <string_view>

namespace kv {

// False (error set, the old file unchanged, no temporary file left) when any
// step fails. The old file's permissions are kept; a symbolic link is
// followed, so the file it names is replaced and the link stays.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

} // namespace kv

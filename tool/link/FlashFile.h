#pragma once
// The lines of a Flash ROM .hex file as the download sends them: each line,
// without its line end, becomes one field of a frame. A line that holds a
// byte that ends or splits a frame (backslash, STX, CR), or that is longer
// than any firmware line, would send the instrument something else than the
// file: such a file is refused before anything is sent.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::size_t kMaxFlashLine = 1024;
inline constexpr std::uintmax_t kMaxFlashFile = 64u << 20;

// Empty when every line can be sent; else why not ("line 12 is longer than
// 1024 characters").
std::string CheckFlashLines(std::string_view bytes);
// The same for a file (which also must not exceed kMaxFlashFile bytes).
std::string CheckFlashFile(const std::filesystem::path& file);

} // namespace kv

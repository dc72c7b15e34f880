/*
 * Checks a Flash file before its download, stopping at the first line that cannot be sent.
 * CheckFlashFile tests size and readability, then passes the whole content to CheckFlashLines; an
 * empty result means accepted, which includes an empty file.
 */
#include "FlashFile.h"

#include "ServiceLink.h"

#include <fstream>
#include <system_error>

namespace kv {

std::string CheckFlashLines(std::string_view bytes)
{
    std::size_t number = 0;
    for (std::size_t begin = 0; begin < bytes.size();) {
        ++number;
        const std::size_t lf = bytes.find('\n', begin);
        const std::size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
        std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        // For "abc\r\n", lf is 4 and end goes from 4 to 3, leaving "abc". Only one CR is dropped;
        // another stays in the line for IsWireSafe to judge.
        if (end > begin && bytes[end - 1] == '\r') --end;  // the sender drops it with the LF
        const std::string line(bytes.substr(begin, end - begin));
        begin = next;
        if (line.size() > kMaxFlashLine)
            return "line " + std::to_string(number) + " is longer than " + std::to_string(kMaxFlashLine) +
                   " characters";
        if (!IsWireSafe(line))
            return "line " + std::to_string(number) + " holds a character that cannot be sent (\\ or a control character)";
    }
    return {};
}

std::string CheckFlashFile(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return "the file cannot be read";
    // Tested before the buffer is allocated, so an oversized file never takes up memory.
    if (size > kMaxFlashFile) return "the file is larger than " + std::to_string(kMaxFlashFile >> 20) + " MB";
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A read shorter than the size found above also fails here.
    if (!in) return "the file cannot be read";
    return CheckFlashLines(bytes);
}

} // namespace kv

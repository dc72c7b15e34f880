// A Flash ROM .hex file as the download sends it: a file the check accepts
// goes out line by line, and every frame reads back to the line it carries.
#include "FuzzSupport.h"

#include <FlashFile.h>
#include <ServiceFrame.h>

#include <array>

using namespace kv;
using namespace kv::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!CheckFlashLines(bytes).empty()) return 0;
    for (std::size_t begin = 0; begin < bytes.size();) {
        const std::size_t lf = bytes.find('\n', begin);
        const std::size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
        std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        if (end > begin && bytes[end - 1] == '\r') --end;
        const std::string line(bytes.substr(begin, end - begin));
        begin = next;
        const std::string frame = BuildPacket(9, "\\32\\2\\" + line + "\\");
        std::array<std::string, 11> fields;
        int index = 0;
        KV_FUZZ_CHECK(ParseMT09(frame, fields, index));
        KV_FUZZ_CHECK(fields[1] == "32" && fields[2] == "2" && fields[3] == line);
    }
    return 0;
}

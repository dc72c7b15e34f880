// The one-pass index of a definition script answers every section and key
// exactly as the library's reader does: same result, same buffer.
#include "FuzzSupport.h"

#include <set>
#include <vector>

using namespace kv;
using namespace kv::fuzz;

namespace {

// Names worth asking for: every bracketed text and every text before an "=",
// with and without their blanks, and a few that occur in no script.
void collectNames(std::string_view text, std::set<std::string>& sections, std::set<std::string>& keys)
{
    sections = {"Info", "a", ""};
    keys = {"nr_of_params", "k", ""};
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size() && (sections.size() < 8 || keys.size() < 8); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') lineStart = i + 1;
        if (c == '[') {
            const std::size_t close = text.find(']', i);
            if (close != std::string_view::npos && close - i <= 40 && sections.size() < 8)
                sections.emplace(text.substr(i + 1, close - i - 1));
        } else if (c == '=' && i - lineStart <= 40 && keys.size() < 7) {
            std::string k(text.substr(lineStart, i - lineStart));
            keys.insert(k);
            while (!k.empty() && k.front() == ' ') k.erase(k.begin());
            while (!k.empty() && k.back() == ' ') k.pop_back();
            keys.insert(k);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::set<std::string> sections, keys;
    collectNames(text, sections, keys);

    const std::string file = (WorkFolder() / "script.cfg").string();
    WriteFile(file, text);
    static ScriptIniIndex index;
    index.reset();
    MemoryLibraryReader library(text);
    KV_FUZZ_CHECK(index.fileExists(file));

    for (const std::string& s : sections) {
        if (s.find('\0') != std::string::npos) continue;  // no C string holds it
        for (const std::string& k : keys) {
            if (k.find('\0') != std::string::npos) continue;
            char a[kIniBufferSize], b[kIniBufferSize];
            std::memset(a, '#', sizeof a);
            std::memset(b, '#', sizeof b);
            const int32_t ra = library.readKey(file, s, k, a, kIniBufferSize);
            const int32_t rb = index.readKey(file, s, k, b, kIniBufferSize);
            KV_FUZZ_CHECK(ra == rb);
            KV_FUZZ_CHECK(std::memcmp(a, b, sizeof a) == 0);
        }
    }
    return 0;
}

// The one-pass index of a definition script answers every section and key
// exactly as the library's reader does: same result, same buffer, and the
// lent value of lendKey is what the library's buffer holds, for buffers of
// 1 to 19 bytes and the usual 256.
#include "FuzzSupport.h"

#include <ScriptIniIndex.h>

#include <array>
#include <set>
#include <vector>

using namespace kv;
using namespace kv::fuzz;

namespace {

constexpr std::size_t kMaxSections = 5, kMaxKeys = 6;

// Names worth asking for: every bracketed text and every text before an "=",
// with and without their blanks, and a few that occur in no script.
void collectNames(std::string_view text, std::set<std::string>& sections, std::set<std::string>& keys)
{
    sections = {"Info", "a", ""};
    keys = {"nr_of_params", "k", ""};
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size() && (sections.size() < kMaxSections || keys.size() < kMaxKeys); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') lineStart = i + 1;
        if (c == '[') {
            const std::size_t close = text.find(']', i);
            if (close != std::string_view::npos && close - i <= 40 && sections.size() < kMaxSections)
                sections.emplace(text.substr(i + 1, close - i - 1));
        } else if (c == '=' && i - lineStart <= 40 && keys.size() < kMaxKeys - 1) {
            std::string k(text.substr(lineStart, i - lineStart));
            keys.insert(k);
            while (!k.empty() && k.front() == ' ') k.erase(k.begin());
            while (!k.empty() && k.back() == ' ') k.pop_back();
            keys.insert(k);
        }
    }
}

// The buffer sizes lendKey is compared at, one per key pair in turn.
constexpr std::array<int32_t, 20> kLendSizes = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                11, 12, 13, 14, 15, 16, 17, 18, 19, kIniBufferSize};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::set<std::string> sections, keys;
    collectNames(text, sections, keys);

    const std::string file = "script.cfg";
    static ScriptIniIndex index;
    index.useBytes(file, text);
    MemoryLibraryReader library(text);
    KV_FUZZ_CHECK(index.fileExists(file));

    std::size_t pair = size;  // the first buffer size varies with the input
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

            const int32_t n = kLendSizes[pair++ % kLendSizes.size()];
            char c[kIniBufferSize];
            std::memset(c, '#', sizeof c);
            const int32_t rc = library.readKey(file, s, k, c, n);
            static const std::string_view unset = "(unset)";
            std::string_view lent = unset;
            const int32_t rl = index.lendKey(file, s, k, n, lent);
            KV_FUZZ_CHECK(rl == rc);
            if (rc > 0) KV_FUZZ_CHECK(lent == std::string_view(c, std::strlen(c)));
            else KV_FUZZ_CHECK(lent.empty() || lent.data() == unset.data());
        }
    }
    return 0;
}

// The echo-profile file trio: the input holds a .raw, a .msc and a .txt file
// (two length bytes before each of the first two). Whatever loads is saved
// and loaded again: the blocks and entries come back, and a second round
// gives the same files as the first.
#include "EchoTrio.h"

#include <iterator>

using namespace kv;
using namespace kv::echo;
using namespace kv::fuzz;

namespace {

std::string_view take(std::string_view& in)
{
    if (in.size() < 2) {
        std::string_view all = in;
        in = {};
        return all;
    }
    const std::size_t n = std::min<std::size_t>(static_cast<uint8_t>(in[0]) * 256u + static_cast<uint8_t>(in[1]),
                                                in.size() - 2);
    std::string_view part = in.substr(2, n);
    in.remove_prefix(2 + n);
    return part;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Encrypt enc;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string_view raw = take(in), msc = take(in), txt = in;
    const std::string base = (WorkFolder() / "in").string();
    WriteFile(base + ".raw", raw);
    WriteFile(base + ".msc", msc);
    WriteFile(base + ".txt", txt);

    TVelmoraFile v;
    USERINFO info;
    ScriptedUserInteraction ui;
    LoadRawProfile(base + ".raw", v, enc);
    LoadMscProfile(base + ".msc", v, enc);
    KV_FUZZ_CHECK(LoadTextfile(base + ".txt", v, info, ui, "fuzz"));

    TVelmoraFile once, twice;
    const std::string first = (WorkFolder() / "once").string(), second = (WorkFolder() / "twice").string();
    KV_FUZZ_CHECK(SaveAndLoad(v, enc, first, once, info));  // what loaded can always be saved
    CheckSameBlocks(v, once);
    KV_FUZZ_CHECK(SaveAndLoad(once, enc, second, twice, info));
    for (const char* ext : {".raw", ".msc", ".txt"}) KV_FUZZ_CHECK(slurp(first + ext) == slurp(second + ext));
    return 0;
}

// The echo-profile file trio: the input holds a .raw, a .msc and a .txt file
// (two length bytes before each of the first two), loaded as the main
// window's load does, over a good profile already in memory.
//  - A load that fails changes nothing in memory: the profile, its decoded
//    blocks, the amplitude conversion and the user information are as before.
//  - A load that succeeds can be saved, and loaded again to the same blocks
//    and entries; a second round gives the same files as the first.
#include "EchoTrio.h"

#include <EchoProfiles.h>

#include <QLoggingCategory>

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

bool SameDecoded(const PROFILEBLOCK& a, const PROFILEBLOCK& b)
{
    return a.valid == b.valid && a.kind == b.kind && a.step == b.step && a.minval == b.minval &&
           a.maxval == b.maxval && a.npoints == b.npoints && a.headerlen == b.headerlen && a.hdr7 == b.hdr7 &&
           a.tagAV == b.tagAV && a.tagBC == b.tagBC && a.tagCB == b.tagCB && a.velocity == b.velocity &&
           a.model == b.model && a.transducer == b.transducer && a.tagAI == b.tagAI && a.mdate == b.mdate &&
           a.values == b.values;
}

// The good profile every input is loaded over: three blocks, a few entries
// and its text lines, decoded.
struct GoodProfile {
    LinkState st;
    Definitions defs;
    TVelmoraFile profile;
    USERINFO info{"ann", "tank 4", "sand", "2", "1", "3", "dusty"};

    GoodProfile()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kv.*.warning=false"));
        auto block = [](TProfile& p, std::initializer_list<std::uint8_t> data, std::uint8_t min, std::uint8_t max) {
            p = TProfile{};
            p.headerlen = 12;
            p.header[0] = 12;
            p.header[3] = 50;
            p.header[4] = min;
            p.header[5] = max;
            p.datalen = static_cast<std::int16_t>(data.size());
            p.header[11] = static_cast<std::uint8_t>(data.size());
            std::copy(data.begin(), data.end(), p.data.begin());
        };
        block(profile.P0, {10, 100, 200, 50, 20, 10}, 0, 200);
        block(profile.P1, {5, 60, 90, 30}, 0, 100);
        block(profile.P2, {90, 80, 70, 60, 50, 40}, 0, 200);
        profile.entries[0].set(TagCode('A', 'A'), "XPL");
        profile.entries[1].set(TagCode('A', 'H'), "344");
        profile.entries[2].set(TagCode('A', 'V'), "1000");
        profile.entrycount = 3;
        profile.valid = true;
        TextEnv text;
        text.now = [] { return QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)); };
        CreateVelmoraText(profile, text);
        WriteUserInfo(profile, info);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GoodProfile good;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string_view raw = take(in), msc = take(in), txt = in;
    const std::string base = (WorkFolder() / "in").string();
    WriteFile(base + ".raw", raw);
    WriteFile(base + ".msc", msc);
    WriteFile(base + ".txt", txt);

    EchoProfiles echo(good.st, good.defs);
    echo.InitEncryptArray();
    echo.now = [] { return QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)); };
    echo.cur_profile = good.profile;
    echo.user_info = good.info;
    echo.ExtractRawAndTvt();
    KV_FUZZ_CHECK(echo.raw.valid && echo.tvt.valid);
    const TVelmoraFile profile = echo.cur_profile;
    const PROFILEBLOCK rawBefore = echo.raw, tvtBefore = echo.tvt, pechoBefore = echo.pecho;
    const AmplitudeState amp = echo.amp;

    ScriptedUserInteraction ui;
    if (!echo.LoadProfileFiles(base + ".raw", ui)) {
        // A failed load changes nothing in memory.
        KV_FUZZ_CHECK(echo.cur_profile == profile);
        KV_FUZZ_CHECK(echo.user_info == good.info);
        KV_FUZZ_CHECK(SameDecoded(echo.raw, rawBefore));
        KV_FUZZ_CHECK(SameDecoded(echo.tvt, tvtBefore));
        KV_FUZZ_CHECK(SameDecoded(echo.pecho, pechoBefore));
        KV_FUZZ_CHECK(echo.amp.amp_offset == amp.amp_offset && echo.amp.amp_scale == amp.amp_scale &&
                      echo.amp.amp_min == amp.amp_min && echo.amp.amp_max == amp.amp_max);
        return 0;
    }
    // A profile that loaded decodes with its raw echo and threshold curve.
    KV_FUZZ_CHECK(echo.raw.valid && echo.tvt.valid);

    TVelmoraFile once, twice;
    USERINFO info = echo.user_info;
    const std::string first = (WorkFolder() / "once").string(), second = (WorkFolder() / "twice").string();
    KV_FUZZ_CHECK(SaveAndLoad(echo.cur_profile, echo.scrambler, first, once, info));  // what loaded can be saved
    CheckSameBlocks(echo.cur_profile, once);
    KV_FUZZ_CHECK(SaveAndLoad(once, echo.scrambler, second, twice, info));
    for (const char* ext : {".raw", ".msc", ".txt"}) KV_FUZZ_CHECK(slurp(first + ext) == slurp(second + ext));
    // The main window's save of the loaded profile writes the same trio.
    const std::string saved = (WorkFolder() / "saved").string();
    KV_FUZZ_CHECK(echo.SaveProfileFiles(saved + ".raw"));
    for (const char* ext : {".raw", ".msc", ".txt"}) KV_FUZZ_CHECK(slurp(first + ext) == slurp(saved + ext));
    return 0;
}

// The echo-profile file trio: the input holds a .raw, a .msc and a .txt file
// (two length bytes before each of the first two), loaded as the main
// window's load does, over a good profile already in memory.
//  - A load that fails changes nothing in memory: the profile, its decoded
//    blocks, the amplitude conversion and the user information are as before.
//  - A load that succeeds decodes, and the main window's save of it loads
//    again to the same blocks and entries.
//  - After one save and load the files are at a fixed point: saving what was
//    loaded from the saved files writes the same files, and loading those
//    gives the same profile and user information. (One round may change a
//    file the program would never write: where a line's fields overlap, as
//    "Bin diameter:", which runs to the end of its line, placed before
//    "Material:", the first save settles which of the two keeps the text.)
#include "EchoTrio.h"

#include <EchoProfiles.h>

#include <QLoggingCategory>

#include <array>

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

bool SameDecoded(const PROFILEBLOCK& a, const PROFILEBLOCK& b)
{
    return a.valid == b.valid && a.kind == b.kind && a.step == b.step && a.minval == b.minval &&
           a.maxval == b.maxval && a.npoints == b.npoints && a.headerlen == b.headerlen && a.hdr7 == b.hdr7 &&
           a.tagAV == b.tagAV && a.tagBC == b.tagBC && a.tagCB == b.tagCB && a.velocity == b.velocity &&
           a.model == b.model && a.transducer == b.transducer && a.tagAI == b.tagAI && a.mdate == b.mdate &&
           a.values == b.values;
}

// The program's echo state, built once (its reference store alone is ten
// profiles), holding the good profile every input is loaded over: three
// blocks, a few entries and its text lines, decoded. Each run puts back
// what a load may change.
struct Program {
    LinkState st;
    Definitions defs;
    EchoProfiles echo{st, defs};
    TVelmoraFile profile;
    USERINFO info{"ann", "tank 4", "sand", "2", "1", "3", "dusty"};
    PROFILEBLOCK raw, tvt, pecho;
    AmplitudeState amp;

    Program()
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

        echo.InitEncryptArray();
        echo.now = text.now;
        echo.cur_profile = profile;
        echo.user_info = info;
        echo.ExtractRawAndTvt();
        KV_FUZZ_CHECK(echo.raw.valid && echo.tvt.valid);
        raw = echo.raw;
        tvt = echo.tvt;
        pecho = echo.pecho;
        amp = echo.amp;
    }

    void restore()
    {
        echo.cur_profile = profile;
        echo.user_info = info;
        echo.raw = raw;
        echo.tvt = tvt;
        echo.pecho = pecho;
        echo.amp = amp;
    }

    bool unchanged() const
    {
        return echo.cur_profile == profile && echo.user_info == info && SameDecoded(echo.raw, raw) &&
               SameDecoded(echo.tvt, tvt) && SameDecoded(echo.pecho, pecho) &&
               echo.amp.amp_offset == amp.amp_offset && echo.amp.amp_scale == amp.amp_scale &&
               echo.amp.amp_min == amp.amp_min && echo.amp.amp_max == amp.amp_max;
    }
};

std::array<std::string, 3> trio(const std::string& base)
{
    return {ReadFile(base + ".raw"), ReadFile(base + ".msc"), ReadFile(base + ".txt")};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Program program;
    EchoProfiles& echo = program.echo;
    program.restore();

    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string_view raw = take(in), msc = take(in), txt = in;
    const std::string base = (WorkFolder() / "in").string();
    WriteFile(base + ".raw", raw);
    WriteFile(base + ".msc", msc);
    WriteFile(base + ".txt", txt);

    ScriptedUserInteraction ui;
    if (!echo.LoadProfileFiles(base + ".raw", ui)) {
        KV_FUZZ_CHECK(program.unchanged());  // a failed load changes nothing in memory
        return 0;
    }
    // A profile that loaded decodes with its raw echo and threshold curve.
    KV_FUZZ_CHECK(echo.raw.valid && echo.tvt.valid);

    // What loaded can be saved, and loads back to the same blocks and entries.
    const std::string first = (WorkFolder() / "once").string(), second = (WorkFolder() / "twice").string();
    const TVelmoraFile loaded = echo.cur_profile;
    KV_FUZZ_CHECK(echo.SaveProfileFiles(first + ".raw"));
    KV_FUZZ_CHECK(echo.LoadProfileFiles(first + ".raw", ui));
    CheckSameBlocks(loaded, echo.cur_profile);

    // The saved files are a fixed point of a save and a load.
    const TVelmoraFile once = echo.cur_profile;
    const USERINFO onceInfo = echo.user_info;
    KV_FUZZ_CHECK(echo.SaveProfileFiles(second + ".raw"));
    KV_FUZZ_CHECK(trio(first) == trio(second));
    KV_FUZZ_CHECK(echo.LoadProfileFiles(second + ".raw", ui));
    KV_FUZZ_CHECK(echo.cur_profile == once);
    KV_FUZZ_CHECK(echo.user_info == onceInfo);
    return 0;
}

#pragma once
// The echo-profile trio in the fuzz targets: save a profile, load it back,
// and what counts as the same profile.
#include "FuzzSupport.h"

#include <UserInteraction.h>
#include <VelmoraText.h>
#include <EchoFiles.h>

#include <algorithm>

namespace kv::fuzz {

// A block as the files keep it: its valid bytes, and no block when empty.
inline bool SameBlock(const echo::TProfile& a, const echo::TProfile& b)
{
    if (a.empty() || b.empty()) return a.empty() == b.empty() || (a.headerlen == b.headerlen && a.datalen == b.datalen);
    return a.headerlen == b.headerlen && a.datalen == b.datalen &&
           std::equal(a.header.begin(), a.header.begin() + a.headerlen, b.header.begin()) &&
           std::equal(a.data.begin(), a.data.begin() + a.datalen, b.data.begin());
}

// Saves the trio under base and loads it into a fresh record; false when a
// save refused the profile.
inline bool SaveAndLoad(echo::TVelmoraFile& v, const echo::ProfileScrambler& enc, const std::string& base,
                        echo::TVelmoraFile& back, echo::USERINFO& info)
{
    const std::string raw = base + ".raw", msc = base + ".msc", txt = base + ".txt";
    for (const std::string& f : {raw, msc, txt}) std::remove(f.c_str());
    if (!echo::SaveRawProfile(raw, v, enc) || !echo::SaveMscProfile(msc, v, enc)) return false;
    if (!echo::SaveTextfile(txt, v, info)) return false;
    ScriptedUserInteraction ui;
    back = echo::TVelmoraFile{};
    echo::LoadRawProfile(raw, back, enc);
    KV_FUZZ_CHECK(echo::LoadMscProfile(msc, back, enc));
    echo::USERINFO readInfo;
    KV_FUZZ_CHECK(echo::LoadTextfile(txt, back, readInfo, ui, "fuzz"));
    return true;
}

// A saved .raw block comes back; .msc blocks come back unless empty.
inline void CheckSameBlocks(const echo::TVelmoraFile& a, const echo::TVelmoraFile& b)
{
    KV_FUZZ_CHECK(SameBlock(a.P0, b.P0));
    KV_FUZZ_CHECK(SameBlock(a.P1, b.P1));
    KV_FUZZ_CHECK(SameBlock(a.P2, b.P2));
    const int n = std::clamp<int>(a.entrycount, 0, echo::kMaxEntries);
    KV_FUZZ_CHECK(b.entrycount == n);
    for (int i = 0; i < n; ++i) {
        KV_FUZZ_CHECK(a.entries[i].tag == b.entries[i].tag);
        KV_FUZZ_CHECK(a.entries[i].str().substr(0, echo::kTextRoom - 1) == b.entries[i].str());
    }
}

} // namespace kv::fuzz

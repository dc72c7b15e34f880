// The echo-profile stream, byte by byte as the link hands it over. Checked:
//  - against a reception written here on its own from the stream format
//    (RefReception): the answer to every byte (taken, stream complete, or
//    refused), and at the end every text entry, every block's header, data
//    and lengths; the preamble of 25 0xFF, the start byte, tags, texts of at
//    most 29 characters, blocks whose header length is 2..29 and data length
//    at most 6099, and the end "ZZ" with a checksum byte that brings the sum
//    from the start byte on to 0 mod 256;
//  - a stream that is refused or not complete (a wrong checksum included)
//    leaves the profile invalid, and decoding it gives no block to draw;
//  - a profile received whole decodes for drawing, and saved as a trio it
//    loads back to the same blocks and entries.
#include "EchoTrio.h"

#include <EchoProcessing.h>

#include <array>
#include <vector>

using namespace kv;
using namespace kv::echo;
using namespace kv::fuzz;

namespace {

struct RefBlock {
    std::array<std::uint8_t, 30> header{};
    int headerlen = 0;
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(6100, 0);
    int datalen = 0;
};

struct RefEntry {
    int tag = 0;
    std::string text;
};

// The stream's reception, from its format alone.
struct RefReception {
    int state = 0;  // 0 preamble, 1 start, 2 tag high, 3 tag low, 4 text, 5 skipped text,
                    // 6 header, 7 data, 8 checksum
    int counter = 25;
    int checksum = 0;
    int tag = 0;
    int block = 0;
    std::vector<RefEntry> entries;  // the finished ones, then the one being read
    int finished = 0;
    RefBlock blocks[3];

    int take(std::uint8_t b)
    {
        int result = 0;
        switch (state) {
        case 0:
            if (b == 0xFF) {
                if (--counter <= 0) state = 1;
            } else {
                counter = 25;
            }
            break;
        case 1:
            if (b == 0x03) {
                checksum = 0;
                entries.clear();
                finished = 0;
                state = 2;
            }
            break;
        case 2:
            if (b >= 0x80) return -1;
            tag = b * 256;
            state = 3;
            break;
        case 3:
            tag += b;
            if (tag == 0x5030 || tag == 0x5031 || tag == 0x5032) {
                block = tag - 0x5030;
                blocks[block].headerlen = 0;
                blocks[block].datalen = 0;
                counter = 0;
                state = 6;
            } else if (tag == 0x5A5A) {
                state = 8;
            } else if (finished >= 105) {
                state = 5;
            } else {
                entries.resize(static_cast<std::size_t>(finished));
                entries.push_back({tag, {}});
                state = 4;
            }
            break;
        case 4:
            if (b == 0) {
                ++finished;
                state = 2;
            } else if (entries.back().text.size() < 29) entries.back().text += static_cast<char>(b);
            break;
        case 5:
            if (b == 0) state = 2;
            break;
        case 6: {
            RefBlock& p = blocks[block];
            if (counter == 0) {
                if (b > 29 || b < 2) {
                    p.headerlen = p.datalen = 0;
                    return -1;
                }
                p.headerlen = b;
            }
            p.header[static_cast<std::size_t>(counter)] = b;
            if (++counter == p.headerlen) {
                const int len = p.header[static_cast<std::size_t>(p.headerlen - 2)] * 256 +
                                p.header[static_cast<std::size_t>(p.headerlen - 1)];
                if (len > 6099) {
                    p.headerlen = p.datalen = 0;
                    return -1;
                }
                p.datalen = len;
                counter = 0;
                state = len == 0 ? 2 : 7;
            }
            break;
        }
        case 7: {
            RefBlock& p = blocks[block];
            p.data[static_cast<std::size_t>(counter++)] = b;
            if (counter == p.datalen) state = 2;
            break;
        }
        case 8:
            if ((checksum + b) % 256 != 0) result = -1;
            else result = 1;
            checksum = (checksum + b) % 256;  // stays in this state: a later byte is summed again
            break;
        }
        checksum = (checksum + b) % 256;
        return result;
    }
};

void checkSame(const RefReception& ref, const TVelmoraFile& v, const ProfileScrambler& enc, bool complete)
{
    KV_FUZZ_CHECK(v.entrycount == ref.finished);
    for (std::size_t k = 0; k < ref.entries.size(); ++k) {
        KV_FUZZ_CHECK(v.entries[k].tag == static_cast<std::int16_t>(ref.entries[k].tag));
        // An entry cut off by the stream's end holds what came of it.
        if (static_cast<int>(k) < ref.finished) KV_FUZZ_CHECK(v.entries[k].str() == ref.entries[k].text);
        else KV_FUZZ_CHECK(v.entries[k].str().compare(0, ref.entries[k].text.size(), ref.entries[k].text) == 0);
    }
    const TProfile* got[3] = {&v.P0, &v.P1, &v.P2};
    for (int b = 0; b < 3; ++b) {
        const RefBlock& r = ref.blocks[b];
        KV_FUZZ_CHECK(got[b]->headerlen == r.headerlen);
        KV_FUZZ_CHECK(got[b]->datalen == r.datalen);
        // A complete stream's blocks are unscrambled: the program's scrambler
        // (checked on its own by its tests) applied to the received copy.
        TProfile expected;
        expected.headerlen = static_cast<std::int16_t>(r.headerlen);
        expected.datalen = static_cast<std::int16_t>(r.datalen);
        std::copy(r.header.begin(), r.header.end(), expected.header.begin());
        std::copy(r.data.begin(), r.data.end(), expected.data.begin());
        if (complete && r.datalen > 0) enc.DataCryption(0, expected);
        KV_FUZZ_CHECK(got[b]->header == expected.header);
        for (int k = 0; k < r.datalen; ++k) KV_FUZZ_CHECK(got[b]->data[k] == expected.data[k]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ProfileScrambler enc;
    TVelmoraFile v;
    PrepareForReception(v);
    RefReception ref;
    int result = 0;
    for (std::size_t i = 0; i < size && result == 0; ++i) {
        v.curbyte = data[i];
        result = ParseVelmoraProfile(v, enc);
        KV_FUZZ_CHECK(result == ref.take(data[i]));
    }
    checkSame(ref, v, enc, result == 1);

    PROFILEBLOCK tvt, raw, pecho;
    AmplitudeState amp;
    DecodeEnv env;
    env.product_name = "Fuzz 100";
    env.now = [] { return QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)); };
    if (result != 1) {
        // Refused or not complete: nothing to draw.
        KV_FUZZ_CHECK(!v.valid);
        ExtractRawAndTvt(v, tvt, raw, pecho, amp, env);
        KV_FUZZ_CHECK(!tvt.valid && !raw.valid && !pecho.valid);
        return 0;
    }
    KV_FUZZ_CHECK(v.valid);
    ExtractRawAndTvt(v, tvt, raw, pecho, amp, env);
    TextEnv text;
    text.now = env.now;
    CreateVelmoraText(v, text);

    TVelmoraFile back;
    USERINFO info;
    if (!SaveAndLoad(v, enc, (WorkFolder() / "stream").string(), back, info)) return 0;
    CheckSameBlocks(v, back);
    return 0;
}

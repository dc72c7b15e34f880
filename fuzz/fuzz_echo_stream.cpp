// The echo-profile stream, byte by byte as the link hands it over: a
// profile received whole is decoded for drawing, and saved as a trio it
// loads back to the same blocks and entries.
#include "EchoTrio.h"

#include <EchoProcessing.h>

using namespace kv;
using namespace kv::echo;
using namespace kv::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ProfileScrambler enc;
    TVelmoraFile v;
    PrepareForReception(v);
    int result = 0;
    for (std::size_t i = 0; i < size && result == 0; ++i) {
        v.curbyte = data[i];
        result = ParseVelmoraProfile(v, enc);
    }
    if (result != 1) return 0;
    KV_FUZZ_CHECK(v.valid);

    PROFILEBLOCK tvt, raw, pecho;
    AmplitudeState amp;
    DecodeEnv env;
    env.product_name = "Fuzz 100";
    env.now = [] { return QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)); };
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

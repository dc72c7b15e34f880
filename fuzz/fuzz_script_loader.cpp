// A definition script loads the same through the library's reader and the
// one-pass index, and the loaded definition passes through the binary cache
// unchanged (decode of the encoding gives it back, and encodes to the same
// bytes).
#include "FuzzSupport.h"

#include <DefinitionCache.h>
#include <ScriptIniIndex.h>
#include <ScriptReader.h>

#include <vector>

using namespace kv;
using namespace kv::fuzz;

namespace {

// Scripts that promise more pages, parameters, pictures or labels than this
// only make the run slow: each one costs a scan of the script per key.
constexpr int16_t kMaxCount = 16;

bool small(IniReader& ini, const std::string& file)
{
    for (const char* key : {"nr_of_frames", "nr_of_params", "nr_of_pictures", "nr_of_labels"}) {
        int16_t n = 0;
        NReadIniInt(ini, file, "Info", key, n);
        if (n > kMaxCount) return false;
    }
    return true;
}

bool load(IniReader& ini, const std::string& file, Definitions& defs)
{
    const bool ok = NLoadConfigFile(ini, file, defs);
    ReadScriptPictures(ini, file, defs);
    ReadScriptLabels(ini, file, defs);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string file = (WorkFolder() / "model.cfg").string();
    MemoryLibraryReader library(text);
    if (!small(library, file)) return 0;

    Definitions a;
    const bool okA = load(library, file, a);

    static ScriptIniIndex index;
    index.useBytes(file, text);
    Definitions b;
    const bool okB = load(index, file, b);
    KV_FUZZ_CHECK(okA == okB);
    KV_FUZZ_CHECK(a.sameDefinition(b));
    if (!okA) return 0;

    std::vector<uint8_t> bytes;
    if (!EncodeDefinitionCache(a, bytes)) return 0;
    Definitions c;
    std::string error;
    KV_FUZZ_CHECK(DecodeDefinitionCache(bytes.data(), bytes.size(), c, &error));
    KV_FUZZ_CHECK(c.sameDefinition(a));
    std::vector<uint8_t> again;
    KV_FUZZ_CHECK(EncodeDefinitionCache(c, again));
    KV_FUZZ_CHECK(again == bytes);
    return 0;
}

// The binary definition cache: any bytes either fail to decode (and leave
// the tables alone) or decode to a definition that encodes to exactly those
// bytes.
#include "FuzzSupport.h"

#include <DefinitionCache.h>

#include <vector>

using namespace kv;
using namespace kv::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Definitions defs;
    defs.product_name = "untouched";
    std::string error;
    if (!DecodeDefinitionCache(data, size, defs, &error)) {
        KV_FUZZ_CHECK(!error.empty());
        KV_FUZZ_CHECK(defs.product_name == "untouched");
        return 0;
    }
    std::vector<uint8_t> bytes;
    KV_FUZZ_CHECK(EncodeDefinitionCache(defs, bytes));
    KV_FUZZ_CHECK(bytes.size() == size && std::memcmp(bytes.data(), data, size) == 0);
    return 0;
}

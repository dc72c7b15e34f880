// The product list products.dat, read through the library's key reader:
// the lists end at the first missing key, and every model's script name of
// every language can be asked for. And against the lists read here key by
// key: [Products] prd1, prd2, ... and [Languages] lng1, lng2, ..., each up
// to the first key that is missing or empty, in that order.
#include "FuzzSupport.h"

#include <ProductList.h>
#include <ScriptReader.h>

using namespace kv;
using namespace kv::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MemoryLibraryReader library(text);
    const shell::IniKeyReader read = [&](const std::string& file, const std::string& section, const std::string& key,
                                         std::string& value) { return NReadIniString(library, file, section, key, value); };
    const shell::ProductList list = shell::readProductList("products.dat", read);
    auto keys = [&](const char* section, const char* prefix) {
        std::vector<std::string> out;
        for (int n = 1;; ++n) {
            std::string value;
            const int got = NReadIniString(library, "products.dat", section, prefix + std::to_string(n), value);
            if (got <= 0 || value.empty()) break;
            out.push_back(value);
        }
        return out;
    };
    KV_FUZZ_CHECK(list.products == keys("Products", "prd"));
    KV_FUZZ_CHECK(list.languages == keys("Languages", "lng"));
    KV_FUZZ_CHECK(list.products.size() <= size && list.languages.size() <= size);
    for (const std::string& p : list.products) KV_FUZZ_CHECK(!p.empty());
    const int models = static_cast<int>(std::min<std::size_t>(list.products.size(), 8));
    const int languages = static_cast<int>(std::min<std::size_t>(list.languages.size(), 4));
    KV_FUZZ_CHECK(list.productName(0).empty());
    KV_FUZZ_CHECK(list.productName(static_cast<int>(list.products.size()) + 1).empty());
    for (int m = 1; m <= models; ++m) {
        KV_FUZZ_CHECK(!list.productName(m).empty());
        for (int l = 1; l <= languages; ++l) shell::definitionScriptFor("products.dat", m, l, read);
    }
    return 0;
}

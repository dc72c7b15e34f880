/*
 * Reads numbered product and language names, and the script name for a model and language, through
 * a key reader supplied by the caller.
 */
#include "ProductList.h"

namespace kv::shell {
namespace {

// Stops at the first gap: with prd1, prd2 and prd4 present, two names are returned. That keeps
// name n at index n - 1.
std::vector<std::string> readList(const std::string& file, const std::string& section, const std::string& prefix,
                                  const IniKeyReader& read) {
    std::vector<std::string> out;
    for (int n = 1;; ++n) {
        std::string value;
        if (read(file, section, prefix + std::to_string(n), value) <= 0 || value.empty()) break;
        out.push_back(value);
    }
    return out;
}

} // namespace

std::string ProductList::productName(int n) const {
    if (n < 1 || n > static_cast<int>(products.size())) return {};
    return products[static_cast<std::size_t>(n - 1)];
}

ProductList readProductList(const std::string& datFile, const IniKeyReader& read) {
    ProductList list;
    list.products = readList(datFile, "Products", "prd", read);
    list.languages = readList(datFile, "Languages", "lng", read);
    return list;
}

std::string definitionScriptFor(const std::string& datFile, int model, int language, const IniKeyReader& read) {
    std::string value;
    // Model 2 in language 1 reads key cfg1 of section Prod2; neither number is range-checked here.
    if (read(datFile, "Prod" + std::to_string(model), "cfg" + std::to_string(language), value) <= 0) return {};
    return value;
}

} // namespace kv::shell

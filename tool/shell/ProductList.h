#pragma once
// The product list products.dat: model names under [Products] prd1, prd2 ...,
// language names under [Languages] lng1, lng2 ..., and each model's
// definition script under [Prod<n>] cfg<m>. Each list ends at the first key
// that is missing or empty.
#include <functional>
#include <string>
#include <vector>

namespace kv::shell {

// Reads one key (trimmed, quotes stripped); returns the length, 0 when the
// key is missing or empty (value then unchanged). NReadIniString's contract.
using IniKeyReader = std::function<int(const std::string& file, const std::string& section,
                                       const std::string& key, std::string& value)>;

struct ProductList {
    std::vector<std::string> products;   // model n is products[n - 1]
    std::vector<std::string> languages;  // language m is languages[m - 1]

    // Model name of number n (1-based); empty for 0 or beyond the list.
    std::string productName(int n) const;
};

ProductList readProductList(const std::string& datFile, const IniKeyReader& read);
// The definition-script name of model n in language m; empty when the key is
// missing or empty.
std::string definitionScriptFor(const std::string& datFile, int model, int language, const IniKeyReader& read);

} // namespace kv::shell

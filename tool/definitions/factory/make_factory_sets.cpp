// Writes the factory parameter set (def_param_file) of every model in a
// product list: kvdef-make-factory-sets [data folder]
// The data folder defaults to the source tree's data/. Run it after the
// sample definition scripts change, and check in the .fac files it writes.
#include "FactorySets.h"
#include "ScriptIniIndex.h"
#include "ScriptReader.h"

#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path data = argc > 1 ? fs::path(argv[1]) : fs::path(KV_SOURCE_DIR) / "data";
    const std::string products = (data / "products.dat").string();
    kv::ScriptIniIndex ini;
    int failures = 0;
    for (int i = 1;; ++i) {
        std::string displayName, cfg;
        if (kv::NReadIniString(ini, products, "Products", "prd" + std::to_string(i), displayName) == 0) break;
        if (kv::NReadIniString(ini, products, "Prod" + std::to_string(i), "cfg1", cfg) == 0) continue;
        const std::string cfgPath = (data / cfg).string();
        std::string facName;
        if (kv::NReadIniString(ini, cfgPath, "Info", "def_param_file", facName) == 0) continue;
        const std::string out = (data / facName).string();
        std::string error;
        if (kv::WriteSampleFactorySet(cfgPath, displayName, out, error)) {
            std::cout << displayName << ": " << out << "\n";
        } else {
            std::cerr << displayName << ": " << error << "\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

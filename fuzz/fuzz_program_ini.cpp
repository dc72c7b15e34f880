// The program INI file (and KV_RPT.ini): the reader finds the first entry of
// every key, and the writer changes exactly the key it writes. The input is
// the file, then a NUL, the section, a NUL, the key, a NUL and the value.
#include "FuzzSupport.h"

#include <AnsiFold.h>
#include <IniFile.h>

#include <map>

#include <vector>

using namespace kv::ini;
using namespace kv::fuzz;

namespace {

std::string_view part(std::string_view& in)
{
    const std::size_t nul = in.find('\0');
    std::string_view p = in.substr(0, nul);
    in = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
    return p;
}

// A name as the comparison sees it: letters folded to one case.
std::string folded(std::string_view name)
{
    std::string f(name);
    for (char& c : f) c = static_cast<char>(kv::FoldAnsiByte(static_cast<unsigned char>(c)));
    return f;
}

} // namespace

// Entries checked one by one: each check reads the whole text again, so a
// long file would cost its length times its entries.
constexpr std::size_t kChecked = 16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string text(part(in));
    std::string section(part(in)), key(part(in));
    const std::string value(in);
    if (section.empty()) section = "Communication";
    if (key.empty()) key = "Comport";

    // Every entry is found, and the first of its name wins.
    const std::vector<Entry> entries = Entries(text);
    std::map<std::pair<std::string, std::string>, const std::string*> first;
    for (const Entry& e : entries) first.emplace(std::pair(folded(e.section), folded(e.key)), &e.value);
    for (std::size_t i = 0; i < entries.size() && i < kChecked; ++i) {
        const auto found = FindValue(text, entries[i].section, entries[i].key);
        KV_FUZZ_CHECK(found.has_value());
        KV_FUZZ_CHECK(*found == *first.at(std::pair(folded(entries[i].section), folded(entries[i].key))));
        IntegerOf(*found);
    }

    if (!NameProblem(section, key).empty()) return 0;
    const std::string written = SetValue(text, section, key, value);
    KV_FUZZ_CHECK(FindValue(written, section, key) == std::optional<std::string>(ReadBackForm(value)));
    // Every other key reads as before.
    for (std::size_t i = 0; i < entries.size() && i < kChecked; ++i) {
        const Entry& e = entries[i];
        if (FindValue("[" + e.section + "]\n" + e.key + "=1\n", section, key)) continue;  // the key written
        KV_FUZZ_CHECK(FindValue(written, e.section, e.key) == FindValue(text, e.section, e.key));
    }
    KV_FUZZ_CHECK(Entries(written).size() == entries.size() + (FindValue(text, section, key) ? 0 : 1));
    return 0;
}

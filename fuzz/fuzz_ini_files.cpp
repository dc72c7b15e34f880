// The INI file wrappers on files: the program INI file (GetCOMport,
// ReadIniInt, the port settings' WriteIniKey) and KV_RPT.ini (ReadIniKey,
// WriteIniKeys, the title texts). The input is the file, then a NUL, the
// section, a NUL, the key, a NUL and the value (as fuzz_program_ini). Each
// wrapper on the file does what the rules of IniFile.h do on the text in
// memory: the same numbers and texts read, the same bytes written, and a
// refused write leaves the file as it was.
#include "FuzzSupport.h"

#include <IniFile.h>
#include <PortSettings.h>
#include <ProgramDirectory.h>
#include <ReportsIni.h>
#include <ReportsStartup.h>
#include <ScriptReader.h>


using namespace kv;
using namespace kv::fuzz;

namespace {

std::string_view part(std::string_view& in)
{
    const std::size_t nul = in.find('\0');
    std::string_view p = in.substr(0, nul);
    in = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
    return p;
}

// The number ReadIniInt and GetCOMport give for a key of text.
int16_t numberOf(std::string_view text, std::string_view section, std::string_view key)
{
    const auto v = ini::FindValue(text, section, key);
    return v ? ini::IntegerOf(*v) : 0;
}

// What the reports program's reader gives: the value cut to 254 bytes, then
// trimmed of blanks; nothing when that is empty.
std::optional<std::string> reportsForm(std::string v)
{
    if (v.size() > rpt::kIniValueMax) v.resize(rpt::kIniValueMax);
    const std::size_t b = v.find_first_not_of(' ');
    if (b == std::string::npos) return std::nullopt;
    return v.substr(b, v.find_last_not_of(' ') + 1 - b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool folder = [] {
        setProgramDirectoryOverride(WorkFolder());
        return true;
    }();
    (void)folder;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string text(part(in));
    std::string section(part(in)), key(part(in));
    const std::string value(in);
    if (section.empty()) section = "Communication";
    if (key.empty()) key = "Comport";

    // The program INI file.
    const std::filesystem::path programIni = programIniFile();
    WriteFile(programIni, text);
    KV_FUZZ_CHECK(GetCOMport() == numberOf(text, "Communication", "Comport"));
    int16_t number = 12345;
    KV_FUZZ_CHECK(ReadIniInt(programIni.string(), section, key, number) == 1);
    KV_FUZZ_CHECK(number == numberOf(text, section, key));

    std::string error;
    const bool writable = ini::NameProblem(section, key).empty();
    KV_FUZZ_CHECK(WriteIniKey(programIni, section, key, value, &error) == writable);
    KV_FUZZ_CHECK(writable || !error.empty());
    const std::string afterWrite = ReadFile(programIni);
    KV_FUZZ_CHECK(afterWrite == (writable ? ini::SetValue(text, section, key, value) : text));

    // A missing file: no number, and a write creates it.
    std::filesystem::remove(programIni);
    number = 12345;
    KV_FUZZ_CHECK(ReadIniInt(programIni.string(), section, key, number) == 0 && number == 12345);
    KV_FUZZ_CHECK(GetCOMport() == 0);

    // KV_RPT.ini: the four title texts, read and written in one pass.
    const std::filesystem::path reportsIni = rpt::IniFileOf(WorkFolder(), "KV_RPT");
    WriteFile(reportsIni, text);
    std::string read = "(unchanged)";
    const auto expected = reportsForm(ini::FindValue(text, section, key).value_or(std::string()));
    KV_FUZZ_CHECK(rpt::ReadIniKey(reportsIni, section, key, read) == (expected ? 1 : 0));
    KV_FUZZ_CHECK(read == expected.value_or("(unchanged)"));

    rpt::TitleTexts titles;
    titles.company = value;
    titles.tag = key;
    titles.plant = section;
    titles.instrument = text.substr(0, 40);
    KV_FUZZ_CHECK(rpt::SaveTitleTexts(reportsIni, titles));
    const std::string saved = ReadFile(reportsIni);
    KV_FUZZ_CHECK(saved == rpt::SetIniKeys(text, rpt::kIniSection,
                                           {{"company", titles.company},
                                            {"tag", titles.tag},
                                            {"plant", titles.plant},
                                            {"instrument", titles.instrument}}));
    rpt::TitleTexts back;
    back.company = back.tag = back.plant = back.instrument = "(unchanged)";
    rpt::ReadTitleTexts(reportsIni, back);
    const std::pair<const std::string*, const std::string*> pairs[] = {
        {&titles.company, &back.company}, {&titles.tag, &back.tag},
        {&titles.plant, &back.plant},     {&titles.instrument, &back.instrument}};
    for (const auto& [written, got] : pairs) {
        KV_FUZZ_CHECK(*got == reportsForm(ini::ReadBackForm(*written)).value_or("(unchanged)"));
    }
    return 0;
}

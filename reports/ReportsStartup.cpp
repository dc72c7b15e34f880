/*
 * Settles the title texts and file texts a start begins with and removes the data files at the
 * end. Titles come from the INI file through ReadTitleTexts, then ApplyCommandLine lays the
 * options over a copy of them; the result's accepted() tells whether both file texts are there.
 * SaveTitleTexts writes titles back under the same keys.
 */
#include "ReportsStartup.h"

#include "ReportDatabase.h"
#include "ReportsIni.h"

#include <system_error>

namespace kv::rpt {

std::filesystem::path IniFileOf(const std::filesystem::path& folder, const std::string& programName) {
    // stem drops the last extension only: "KV_RPT.exe" gives "KV_RPT.ini", and a name without one
    // just gains ".ini".
    std::filesystem::path name(programName);
    return folder / (name.stem().string() + ".ini");
}

void ReadTitleTexts(const std::filesystem::path& iniFile, TitleTexts& titles) {
    ReadIniKey(iniFile, kIniSection, "company", titles.company);
    ReadIniKey(iniFile, kIniSection, "tag", titles.tag);
    ReadIniKey(iniFile, kIniSection, "plant", titles.plant);
    ReadIniKey(iniFile, kIniSection, "instrument", titles.instrument);
}

bool SaveTitleTexts(const std::filesystem::path& iniFile, const TitleTexts& titles, std::string* error) {
    return WriteIniKeys(iniFile, kIniSection,
                        {{"company", titles.company},
                         {"tag", titles.tag},
                         {"plant", titles.plant},
                         {"instrument", titles.instrument}},
                        error);
}

StartupState ApplyCommandLine(const TitleTexts& fromIni, const std::vector<std::string>& arguments) {
    StartupState s;
    s.titles = fromIni;
    const OptionList options = SplitCommandLine(arguments, kMaxOptions);
    s.paramFileName = GetOptionValue(options, 'n');
    s.paramFileDate = GetOptionValue(options, 'd');
    auto replace = [&options](char letter, std::string& text) {
        std::string v = GetOptionValue(options, letter);
        // An empty or absent option keeps the INI text, so the command line can replace a title
        // but not blank it.
        if (!v.empty()) text = v;
    };
    replace('c', s.titles.company);
    replace('t', s.titles.tag);
    replace('p', s.titles.plant);
    replace('i', s.titles.instrument);
    // Comes after n and d so that it overrides both; the two texts are then non-empty, and
    // accepted() holds even without those options.
    if (!GetOptionValue(options, 'x').empty()) {
        s.paramFileName = kDebugModeText;
        s.paramFileDate = kDebugModeText;
    }
    s.singlePoint = !GetOptionValue(options, 'z').empty();
    return s;
}

std::vector<std::string> DeleteReportFiles(const std::filesystem::path& folder) {
    std::vector<std::string> failures;
    auto remove = [&](const char* name) {
        const auto p = folder / name;
        std::error_code ec;
        if (!std::filesystem::exists(p, ec)) return;
        std::filesystem::remove(p, ec);
        // A failure is noted and the remaining files are still tried, so one locked table does not
        // keep the others.
        if (ec) failures.push_back(p.string() + ": " + ec.message());
    };
    remove(kReportDatabaseFile);
    for (const char* table : kReportTableFiles) remove(table);
    return failures;
}

} // namespace kv::rpt

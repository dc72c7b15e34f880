#pragma once
// What start-up and closing of the reports program decide, apart from the
// window: the title texts kept in the INI file, the command line's effect,
// and the files closing removes.
#include "ReportRenderer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kv::rpt {

inline constexpr const char* kProgramTitle = "Kavelin Plus Reports";
inline constexpr const char* kWindowCaption = "Kavelin Plus Parameter Reports";
inline constexpr const char* kIniSection = "UserInfo";
inline constexpr const char* kDebugModeText = "Debug mode";
inline constexpr const char* kNotFromMainProgram = "PALVEX REPORTS can be started only from PALVEX !";
inline constexpr const char* kValuesMissing = "Values for report generation are missing, PALVEX_REP will quit now";
inline constexpr const char* kApostropheRefused = "Sorry, that character is not allowed.";
inline constexpr const char* kReportErrorPrefix = "Crystal Reports Error #";
inline constexpr int kMaxOptions = 10;

// "<folder>/<program name>.ini"; the program name without any extension.
std::filesystem::path IniFileOf(const std::filesystem::path& folder, const std::string& programName);

// Fills the texts that the INI file's [UserInfo] holds with a non-empty
// value; others keep what they had.
void ReadTitleTexts(const std::filesystem::path& iniFile, TitleTexts& titles);
// Writes the four keys (company, tag, plant, instrument); false on failure,
// with why in error.
bool SaveTitleTexts(const std::filesystem::path& iniFile, const TitleTexts& titles, std::string* error = nullptr);

struct StartupState {
    TitleTexts titles;
    std::string paramFileName;
    std::string paramFileDate;
    bool singlePoint = false;  // option z: no point order, no point filter
    // Both file texts are present: the program may start.
    bool accepted() const { return !paramFileName.empty() && !paramFileDate.empty(); }
};

// Applies the command line (one element per argument, program name left
// out) over the titles read from the INI file.
StartupState ApplyCommandLine(const TitleTexts& fromIni, const std::vector<std::string>& arguments);

// Deletes rprt.mdb, then the five tables (each only when present). Returns
// the files that could not be deleted, with the reason.
std::vector<std::string> DeleteReportFiles(const std::filesystem::path& folder);

} // namespace kv::rpt

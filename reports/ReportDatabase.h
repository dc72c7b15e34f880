#pragma once
// The reports program's command line and its report database.
//
// The report database rprt.mdb (an SQLite file, keeping the name the main
// program and users know) is built afresh at every start from the dBASE
// tables the main program exported into the Reports folder, and holds the
// views the five reports read.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rpt {

// ---- Command line -------------------------------------------------------

// Element 0 is always empty; elements 1.. hold the options in command-line
// order, each without its leading "-" (first character the option letter,
// the rest its value, blanks and inner hyphens kept). Each argument that
// starts with "-" is one option; other arguments and a bare "-" are not
// options. Options beyond max_options are ignored.
using OptionList = std::vector<std::string>;
OptionList SplitCommandLine(const std::vector<std::string>& arguments, int max_options = 10);

// Value of the first option whose letter is `letter` (case-sensitive), or "".
std::string GetOptionValue(const OptionList& options, char letter);

// ---- Report database ----------------------------------------------------

inline constexpr const char* kReportDatabaseFile = "rprt.mdb";
// The exported tables, in the order closing deletes them.
inline constexpr std::array<const char*, 5> kReportTableFiles = {
    "facset.dbf", "file.dbf", "memory.dbf", "options.dbf", "prmdesc.dbf"};

// The views the reports read.
inline constexpr const char* kViewMemory = "PALVEXMEMCRYSTAL";
inline constexpr const char* kViewFactory = "PALVEXFACCRYSTAL";
inline constexpr const char* kViewFile = "PALVEXFILECRYSTAL";
inline constexpr const char* kViewFileComparison = "FILEMEMCOMPARISONCRYSTAL";
inline constexpr const char* kViewFactoryComparison = "FACMEMCOMPARISONCRYSTAL";

enum class DatabaseOutcome {
    Ready,            // built; see the two flags for the optional sets
    MissingRequired,  // memory.dbf, prmdesc.dbf or options.dbf is missing
    Failed,           // the database could not be built (see error)
};

struct ReportDatabaseResult {
    DatabaseOutcome outcome = DatabaseOutcome::Failed;
    bool factoryAvailable = false;  // facset.dbf imported: Factory, Memory-Factory
    bool fileAvailable = false;     // file.dbf imported: File, Memory-File
    std::string error;              // for Failed
    // For Ready: one message for each optional table that is present but
    // cannot be read (its reports stay unavailable, as when it is missing).
    std::vector<std::string> unreadableOptional;
};

// The message for an optional table that cannot be read: the table, why,
// and the two reports that need it.
std::string UnreadableOptionalTableMessage(const std::string& table, const std::string& reason,
                                           const std::string& report, const std::string& comparison);

// Deletes an old rprt.mdb in `folder`, creates the new one, imports the
// tables present and stores the views.
ReportDatabaseResult CreateReportDatabase(const std::filesystem::path& folder);

// The SQL of the ten views, in the order they are stored (name, statement).
const std::vector<std::pair<std::string, std::string>>& ReportViewStatements();

} // namespace kv::rpt

#pragma once
// The report export: the five dBASE III tables the reports program reads
// (Reports/prmdesc.dbf, options.dbf, file.dbf, memory.dbf, facset.dbf),
// written through the Tabrel library, and the start of the reports program.
//
// A reports program that is still open deletes its tables when it closes,
// so it is asked to close, and its close is awaited, before the new tables
// are written. It is started with an argument vector (one element per
// option: -d<date>, -n<path>, -i<product>, -z1), never through a shell.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ParamFiles.h"
#include "Tabrel.h"

namespace kv {

class TabrelLibrary;

// The reports program as the main program sees it.
class ReportsProgram {
public:
    virtual ~ReportsProgram() = default;
    // Asks the reports program of reportsDir, if one runs, to close, and
    // waits (bounded) until it has saved its settings, deleted its tables
    // and freed its single-instance lock. True when none runs any more.
    virtual bool closeRunning(const std::filesystem::path& reportsDir) = 0;
    // Starts the program with these arguments without waiting for it;
    // false when it could not be started.
    virtual bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments) = 0;
};

// The real one: the close request over the reports program's local socket
// (ReportsInstance.h) and a detached process.
class ProcessReportsProgram final : public ReportsProgram {
public:
    explicit ProcessReportsProgram(int closeTimeoutMs = 10000) : closeTimeoutMs_(closeTimeoutMs) {}
    bool closeRunning(const std::filesystem::path& reportsDir) override;
    // Arguments are Windows-1252 texts; the program gets them in the
    // system's encoding.
    bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments) override;

private:
    int closeTimeoutMs_;
};

// Last-modified date and time of a file as text in the user's short date
// and time format; nullopt when it cannot be read.
std::optional<std::string> FileDateText(const std::string& path);

class ReportExport {
public:
    static constexpr const char* kGenerating = "Reports are being generated. Please Wait!";
    static constexpr const char* kUnavailable = "Unavailable";
    static constexpr const char* kReportsFolder = "Reports";
    static constexpr const char* kReportsProgramName = "KV_RPT";
    static constexpr const char* kScratchFile = "tmp.prm";

    // files: the parameter files of the loaded model (its tables, user
    // interaction and status bar are used too).
    ReportExport(ParamFiles& files, ReportsProgram& program);
    // Where the date of a comparison file comes from (default FileDateText).
    std::function<std::optional<std::string>(const std::string&)> fileDateText = FileDateText;

    // param_path: the comparison file, or empty.
    void GenerateReports(const std::string& param_path);

    // One parameter-value table from a parameter file: 1, or 0 when the
    // file cannot be opened (no table written then).
    int16_t ExportPrmToDbf(const std::string& prmfile, const std::string& dbffile);
    // prmdesc.dbf: one row per parameter. Returns 1.
    int16_t CreatePrmdescrDB(const std::string& pdesc_filename);
    // options.dbf: one row per option of every option-list parameter,
    // written (with no rows) also when the model has none. Returns 1.
    int16_t CreateOptionsDB(const std::string& popt_filename);

    // The rows the writers hand to the library.
    std::optional<std::vector<PRMDATAREC>> PrmDataRows(const std::string& prmfile) const;
    std::vector<PRMDESCREC> PrmDescRows() const;
    std::vector<OPTDESCREC> OptDescRows() const;

    // The reports program's arguments for a comparison file (empty: none)
    // whose date text is dateText.
    std::vector<std::string> ReportsArguments(const std::string& param_path, const std::string& dateText) const;

    static std::filesystem::path reportsDir();
    static std::filesystem::path reportsProgramPath();
    static std::filesystem::path scratchFile();

    // "<param_path> is not a valid <product_name> parameter file !" CR LF
    // " File comparison features for this file are disabled !"
    std::string invalidComparisonMessage(const std::string& param_path) const;

private:
    TabrelLibrary& tabrel() const;
    void checkTable(const std::string& file, int32_t result) const;

    ParamFiles& files_;
    ReportsProgram& program_;
};

// Copies text into a fixed record field: cut to the field's size, the rest
// zero (a text that fills the field has no terminator, which the library
// accepts).
void CopyField(char* field, std::size_t size, std::string_view text);

} // namespace kv

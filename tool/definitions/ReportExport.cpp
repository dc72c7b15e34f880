/*
 * Turns the loaded parameter set, an optional comparison file and the default parameter file into
 * the dBASE tables of the reports program, then starts that program. Each table is made in two
 * steps: a row builder fills fixed-size records from the definitions or from a parameter file, and
 * a writer hands them to the Tabrel library. GenerateReports sets the order: save the values in
 * memory to a scratch file, get a running reports program closed, write the tables, start the
 * program. Parameter file, folder and start failures are shown to the user, while an incomplete
 * table is only logged.
 */
#include "ReportExport.h"

#include "Windows1252.h"
#include "ErrorReporter.h"
#include <LogCategories.h>
#include "ProgramDirectory.h"
#include "ReportsInstance.h"
#include "TabrelLoader.h"
#include "UserInteraction.h"

#include <QDateTime>
#include <QLocale>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>

namespace kv {

namespace fs = std::filesystem;

bool ProcessReportsProgram::closeRunning(const fs::path& reportsDir) {
    return closeRunningReports(reportsDir, closeTimeoutMs_);
}

// The arguments stay separate elements, so a path with blanks arrives as one argument. The
// program's own folder becomes its working directory.
bool ProcessReportsProgram::start(const fs::path& program, const std::vector<std::string>& arguments) {
    QStringList args;
    for (const auto& a : arguments) args << fromAnsi(a);
    return QProcess::startDetached(QString::fromStdString(program.string()), args,
                                   QString::fromStdString(program.parent_path().string()));
}

std::optional<std::string> FileDateText(const std::string& path) {
    std::error_code ec;
    const auto t = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    // The file clock may count from another epoch than Unix time, so the time is converted before
    // its seconds go to QDateTime.
    const auto sys = std::chrono::file_clock::to_sys(t);
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(secs);
    return toAnsi(QLocale::system().toString(dt, QLocale::ShortFormat));
}

// With a size of 8, "AB" gives two letters and six zeros, while a ten-character text keeps its
// first eight. The text must not lie inside the field, which is cleared before the copy.
void CopyField(char* field, std::size_t size, std::string_view text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

ReportExport::ReportExport(ParamFiles& files, ReportsProgram& program) : files_(files), program_(program) {}

TabrelLibrary& ReportExport::tabrel() const { return TabrelLibrary::instance(); }

fs::path ReportExport::reportsDir() { return programDirectory() / kReportsFolder; }
fs::path ReportExport::reportsProgramPath() { return reportsDir() / kReportsProgramName; }
fs::path ReportExport::scratchFile() { return programDirectory() / kScratchFile; }

std::string ReportExport::invalidComparisonMessage(const std::string& param_path) const {
    return param_path + " is not a valid " + files_.definitions().product_name + " parameter file !" + "\r\n" +
           " File comparison features for this file are disabled !";
}

// A bad result is logged and nothing more: the writers still return 1 and the export goes on.
void ReportExport::checkTable(const std::string& file, int32_t result) const {
    if (result != TABREL_TABLE_OK)
        ErrorReporter::log(kv::lcDefinitions(), "Report table " + file + " not written completely (code " + std::to_string(result) + ")");
}

std::vector<PRMDESCREC> ReportExport::PrmDescRows() const {
    const auto& dc = files_.definitions().dc;
    std::vector<PRMDESCREC> rows(static_cast<std::size_t>(dc.size()));
    // dc counts from 1 and rows from 0, so parameter i lands in row i - 1.
    for (int i = 1; i <= dc.size(); ++i) {
        PRMDESCREC& r = rows[static_cast<std::size_t>(i - 1)];
        CopyField(r.name, sizeof r.name, trimBlanks(dc[i].name));
        CopyField(r.description, sizeof r.description, trimBlanks(dc[i].description));
    }
    return rows;
}

std::vector<OPTDESCREC> ReportExport::OptDescRows() const {
    std::vector<OPTDESCREC> rows;
    for (const DynaControl& d : files_.definitions().dc) {
        if (d.type != PARAM_OPTION_LIST) continue;
        for (const OPTIONITEM& o : d.options) {
            // A fresh zeroed record for each option repeats the parameter's name, so a list with
            // three options gives three rows and an empty list gives none.
            OPTDESCREC r{};
            CopyField(r.name, sizeof r.name, trimBlanks(d.name));
            r.value = o.value;
            CopyField(r.text, sizeof r.text, trimBlanks(o.option));
            rows.push_back(r);
        }
    }
    return rows;
}

// An empty result and nullopt differ: a readable file with no usable records gives zero rows and
// still leads to a table, while nullopt stops ExportPrmToDbf before it writes one.
std::optional<std::vector<PRMDATAREC>> ReportExport::PrmDataRows(const std::string& prmfile) const {
    std::error_code ec;
    if (!fs::is_regular_file(prmfile, ec)) return std::nullopt;
    std::ifstream in(prmfile, std::ios::binary);
    if (!in) return std::nullopt;
    // Read in binary mode, because a line-end translation would shift the fixed record offsets
    // used below.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const prm::RecordForm form = files_.form();
    const std::size_t len = prm::recordLength(form);
    const auto& dc = files_.definitions().dc;

    std::vector<PRMDATAREC> rows;
    auto addRow = [&rows](std::string_view name, int point, int mark, std::string_view value,
                          std::string_view units) {
        PRMDATAREC r{};
        CopyField(r.name, sizeof r.name, name);
        r.point = point;
        r.mark = mark;
        CopyField(r.value, sizeof r.value, value);
        CopyField(r.units, sizeof r.units, units);
        rows.push_back(r);
    };
    // The header (record 1) is skipped unchecked.
    for (std::size_t at = len; at + len <= bytes.size(); at += len) {
        const prm::ParamRecord rec = prm::decodeRecord(std::string_view(bytes).substr(at, len), form);
        // The reports leave the "E" parameters out; they follow the others.
        if (!rec.name.empty() && rec.name[0] == 'E') break;
        // Negative numbers become 1. Zero is kept, since a zero point means that the value is
        // spread over the parameter's points and marks below.
        const int point = rec.point >= 0 ? rec.point : 1;
        const int mark = rec.mark >= 0 ? rec.mark : 1;
        const std::string_view name = trimBlanks(rec.name);
        // The reports compare these texts: they go out as the user sees them.
        const std::string_view value = ValueAsSeen(rec.value);
        const std::string_view units = ValueAsSeen(rec.units);
        if (point != 0) {
            addRow(name, point, mark, value, units);
            continue;
        }
        // Only a record with point 0 needs its definition, for the counts. Index 0 means that the
        // name is unknown, and the record is dropped.
        const int idx = getdynactlbyname(name, dc);
        if (idx == 0) continue;
        const DynaControl& d = dc[idx];
        // Three points and two marks give six rows, (1,1), (1,2), (2,1) up to (3,2), all with the
        // same value. A count of 1 keeps the record's own number instead, so a parameter with a
        // single point keeps point 0.
        for (int p = 1; p <= d.nr_of_points; ++p)
            for (int m = 1; m <= d.nr_of_marks; ++m)
                addRow(name, d.nr_of_points == 1 ? point : p, d.nr_of_marks == 1 ? mark : m, value, units);
    }
    return rows;
}

// A return of 1 means that the file was read and its rows were handed over, even if checkTable
// logged an incomplete table.
int16_t ReportExport::ExportPrmToDbf(const std::string& prmfile, const std::string& dbffile) {
    const auto rows = PrmDataRows(prmfile);
    if (!rows) return 0;
    checkTable(dbffile, tabrel().CreatePrmData(dbffile.c_str(), rows->data(), static_cast<int32_t>(rows->size())));
    return 1;
}

int16_t ReportExport::CreatePrmdescrDB(const std::string& pdesc_filename) {
    const auto rows = PrmDescRows();
    checkTable(pdesc_filename,
               tabrel().CreatePrmDesc(pdesc_filename.c_str(), rows.data(), static_cast<int32_t>(rows.size())));
    return 1;
}

int16_t ReportExport::CreateOptionsDB(const std::string& popt_filename) {
    // Written also without rows: the reports program needs the table.
    const auto rows = OptDescRows();
    checkTable(popt_filename,
               tabrel().CreateOptDesc(popt_filename.c_str(), rows.data(), static_cast<int32_t>(rows.size())));
    return 1;
}

std::vector<std::string> ReportExport::ReportsArguments(const std::string& param_path,
                                                        const std::string& dateText) const {
    const Definitions& defs = files_.definitions();
    std::vector<std::string> args;
    // Without a comparison file dateText is ignored. For product X with one point the result is
    // -dUnavailable, -nUnavailable, -iX, -z1.
    if (param_path.empty()) {
        args.push_back(std::string("-d") + kUnavailable);
        args.push_back(std::string("-n") + kUnavailable);
    } else {
        args.push_back("-d" + dateText);
        args.push_back("-n" + param_path);
    }
    args.push_back("-i" + defs.product_name);
    if (defs.nr_of_points < 2) args.push_back("-z1");
    return args;
}

void ReportExport::GenerateReports(const std::string& param_path) {
    UserInteraction& ui = files_.ui();
    const Definitions& defs = files_.definitions();
    const std::string title = ParamFiles::kDefaultTitle;
    files_.host().UpdateStatusMsg(kGenerating);

    // Saved before anything else is touched: if this fails, an open reports program and its tables
    // stay as they are.
    const fs::path tmp = scratchFile();
    // A memory report from an older scratch file would show the wrong values.
    if (!files_.SaveParams(tmp.string(), 1)) return;

    const fs::path dir = reportsDir();
    if (!program_.closeRunning(dir)) {
        ui.message("The reports program that is open did not close. Close it, then generate the reports again.",
                   title, MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The folder itself is tested rather than the result of create_directories, which is also
    // false when the folder already exists.
    if (!fs::is_directory(dir, ec)) {
        ui.message("The folder " + dir.string() + " could not be created.", title, MsgButtons::Ok,
                   MsgIcon::Critical);
        return;
    }

    CreatePrmdescrDB((dir / "prmdesc.dbf").string());
    CreateOptionsDB((dir / "options.dbf").string());

    std::string dateText = kUnavailable;
    if (!param_path.empty() && fs::is_regular_file(param_path, ec)) {
        // A file that fails this check costs only its own table: after the message its date and
        // path are still passed on and the other tables are written.
        if (files_.IsValidPrm(param_path, defs.product_name) != 0)
            ExportPrmToDbf(param_path, (dir / "file.dbf").string());
        else
            ui.message(invalidComparisonMessage(param_path), title);
        // fileDateText can be replaced or emptied by the caller. With no function, no date or an
        // empty text, dateText stays "Unavailable".
        if (auto d = fileDateText ? fileDateText(param_path) : std::nullopt; d && !d->empty()) dateText = *d;
    }
    if (fs::is_regular_file(tmp, ec)) ExportPrmToDbf(tmp.string(), (dir / "memory.dbf").string());
    // The default file is optional: when none is named or it is not on disk, its table is left out
    // without a message.
    if (!defs.def_param_file.empty()) {
        const fs::path fac = programDirectory() / defs.def_param_file;
        if (fs::is_regular_file(fac, ec)) ExportPrmToDbf(fac.string(), (dir / "facset.dbf").string());
    }

    // Started last, once the table writers have returned, because the program reads those tables.
    const fs::path program = reportsProgramPath();
    if (!program_.start(program, ReportsArguments(param_path, dateText)))
        ui.message("The reports program " + program.string() + " could not be started.", title, MsgButtons::Ok,
                   MsgIcon::Critical);
}

} // namespace kv

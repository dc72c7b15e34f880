// The reports program's command line: the input is the argument vector,
// arguments separated by NUL bytes (byte 0 also gives the model's number of
// points for the round trip below, and whether the INI file held titles).
// What start-up takes from it follows the option rules read independently
// here: each argument "-<letter><value>" of at least two characters is an
// option, only the first ten count, the first of a letter wins, an empty
// value leaves a title as the INI file had it, option x with a value puts
// the program in debug mode. And the arguments the main program builds for
// a comparison file, its date and the product come out as those texts.
#include "FuzzSupport.h"

#include <ParamFileFakes.h>
#include <ParamFiles.h>
#include <ReportDatabase.h>
#include <ReportExport.h>
#include <ReportsStartup.h>
#include <UserInteraction.h>

#include <vector>

using namespace kv;
using namespace kv::fuzz;

namespace {

std::vector<std::string> arguments(std::string_view in)
{
    std::vector<std::string> args;
    for (;;) {
        const std::size_t nul = in.find('\0');
        args.emplace_back(in.substr(0, nul));
        if (nul == std::string_view::npos) return args;
        in.remove_prefix(nul + 1);
    }
}

// The value of the first of the first ten options with this letter.
std::optional<std::string> option(const std::vector<std::string>& args, char letter)
{
    int seen = 0;
    for (const std::string& a : args) {
        if (a.size() < 2 || a[0] != '-') continue;
        if (++seen > rpt::kMaxOptions) break;
        if (a[1] == letter) return a.substr(2);
    }
    return std::nullopt;
}

struct Model {
    Definitions defs;
    ScriptedUserInteraction ui;
    FakeParamFileHost host;
    ParamFiles files{defs, ui, host, nullptr};
    FakeReportsProgram program;
    ReportExport exporter{files, program};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::vector<std::string> args = arguments(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    rpt::TitleTexts fromIni;
    if (data[0] & 1) fromIni = {"Company", "Plant", "Instrument", "Tag"};

    const rpt::StartupState s = rpt::ApplyCommandLine(fromIni, args);
    const auto value = [&](char letter) { return option(args, letter).value_or(std::string()); };
    const auto title = [&](char letter, const std::string& ini) {
        const std::string v = value(letter);
        return v.empty() ? ini : v;
    };
    KV_FUZZ_CHECK(s.titles.company == title('c', fromIni.company));
    KV_FUZZ_CHECK(s.titles.tag == title('t', fromIni.tag));
    KV_FUZZ_CHECK(s.titles.plant == title('p', fromIni.plant));
    KV_FUZZ_CHECK(s.titles.instrument == title('i', fromIni.instrument));
    KV_FUZZ_CHECK(s.singlePoint == !value('z').empty());
    const bool debug = !value('x').empty();
    KV_FUZZ_CHECK(s.paramFileName == (debug ? rpt::kDebugModeText : value('n')));
    KV_FUZZ_CHECK(s.paramFileDate == (debug ? rpt::kDebugModeText : value('d')));
    KV_FUZZ_CHECK(s.accepted() == (!s.paramFileName.empty() && !s.paramFileDate.empty()));

    // The main program's arguments for (file, date, product) reach the
    // reports program as those texts.
    static Model model;
    const std::string path = args[0], date = args.size() > 1 ? args[1] : std::string();
    model.defs.product_name = args.size() > 2 ? args[2] : std::string();
    model.defs.nr_of_points = static_cast<int16_t>((data[0] >> 1) % 4);
    const std::vector<std::string> built = model.exporter.ReportsArguments(path, date);
    const rpt::StartupState r = rpt::ApplyCommandLine(fromIni, built);
    KV_FUZZ_CHECK(r.paramFileName == (path.empty() ? ReportExport::kUnavailable : path));
    KV_FUZZ_CHECK(r.paramFileDate == (path.empty() ? ReportExport::kUnavailable : date));
    KV_FUZZ_CHECK(r.titles.instrument ==
                  (model.defs.product_name.empty() ? fromIni.instrument : model.defs.product_name));
    KV_FUZZ_CHECK(r.singlePoint == (model.defs.nr_of_points < 2));
    return 0;
}

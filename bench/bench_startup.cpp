// Choosing a model at start-up: the whole program (its own subsystems, a fake
// port and clock, offscreen), from the OK of "Choose Instrument" to the main
// window showing the laid-out parameter editor, against the definition load
// the editor does (the model's binary cache) in the same loop
// (x_definition_load). The models are the largest sample at 1, 10 and 80
// times its parameters (ScaledModels.h: every page holds that many times its
// controls, the factory set that many times its records), each in a program
// folder of its own under TMPDIR, removed at the end.
//
//   BM_ChooseModel/<scale>  time: OK to the main window with the editor
//     features_ms   OK to the "Features and Hardware Options" dialog the
//                   model shows after the main window (then answered OK)
//     running_ms    OK to the end of the start-up (the options applied)
//
// The start-up's 2 s splash runs on the fake clock, so it costs only its
// event rounds. Run from the build's bin folder, or set KV_DATA_DIR to the
// source data folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMetaObject>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "BenchTools.h"
#include "DefinitionCache.h"
#include "EventPump.h"
#include "ProductList.h"
#include "ProgramDirectory.h"
#include "ScaledModels.h"
#include "ScriptReader.h"
#include "SerialPortControl.h"
#include "ShellApplication.h"
#include "TempFolder.h"
#include "UserInteraction.h"
#include "views/ChooseInstrumentDialog.h"
#include "views/FeaturesDialog.h"
#include "views/MainWindow.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

kvtest::TempFolder& scratch()
{
    static kvtest::TempFolder dir("kv-bench-startup");
    return dir;
}

// A program folder: the sample data with the largest model scaled.
struct ProgramFolder {
    fs::path dir;
    std::string model;  // its name in the instrument choice
    kvbench::ScaledModel scaled;
};

bool isDataFile(const fs::path& p)
{
    static const char* const kExtensions[] = {".cfg", ".fac", ".dat", ".bmp", ".ini", ".txt", ".hlp"};
    for (const char* e : kExtensions)
        if (p.extension() == e) return true;
    return false;
}

// The instrument choice's name of the model whose script is scriptName.
std::string modelNamed(const fs::path& dir, const std::string& scriptName)
{
    const std::string dat = (dir / "products.dat").string();
    const kv::shell::IniKeyReader read = [](const std::string& f, const std::string& s, const std::string& k,
                                            std::string& v) { return kv::NReadIniString(f, s, k, v); };
    const kv::shell::ProductList list = kv::shell::readProductList(dat, read);
    for (int n = 1; n <= static_cast<int>(list.products.size()); ++n)
        if (kv::shell::definitionScriptFor(dat, n, 1, read) == scriptName) return list.productName(n);
    std::fprintf(stderr, "no model of %s lists %s\n", dat.c_str(), scriptName.c_str());
    std::exit(1);
}

const ProgramFolder& programFolder(int scale)
{
    static std::map<int, ProgramFolder> folders;
    auto it = folders.find(scale);
    if (it != folders.end()) return it->second;
    ProgramFolder f;
    f.dir = scratch().path() / ("x" + std::to_string(scale));
    fs::create_directories(f.dir);
    for (const auto& e : fs::directory_iterator(kvbench::dataDir()))
        if (e.is_regular_file() && isDataFile(e.path())) fs::copy_file(e.path(), f.dir / e.path().filename());
    f.scaled = kvbench::writeScaledModel(f.dir, scale);
    f.model = modelNamed(f.dir, fs::path(f.scaled.script).filename().string());
    return folders.emplace(scale, std::move(f)).first->second;
}

// Notes when the main window and the options dialog show, and answers the
// dialog with OK once its modal loop runs.
class ShowWatch final : public QObject {
public:
    std::optional<Clock::time_point> mainShown, featuresShown;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show) return false;
        if (!mainShown && qobject_cast<kv::shell::MainWindow*>(watched)) {
            mainShown = Clock::now();
        } else if (auto* dialog = qobject_cast<kv::FeaturesDialog*>(watched); dialog && !featuresShown) {
            featuresShown = Clock::now();
            QMetaObject::invokeMethod(dialog, [dialog] { dialog->cmdOK_Click(); }, Qt::QueuedConnection);
        }
        return false;
    }
};

struct StartTimes {
    double main = 0, features = 0, running = 0;
    bool ok = false;
};

// One start-up of the program in folder f, the model chosen at once.
StartTimes startOnce(const ProgramFolder& f)
{
    kv::setProgramDirectoryOverride(f.dir);
    kv::ScriptedUserInteraction ui;
    kv::FakeSerialPort port;
    kv::FakeClock clock{10};
    ShowWatch watch;
    qApp->installEventFilter(&watch);
    std::optional<Clock::time_point> chosen;

    kv::shell::ShellOptions o;
    o.ui = &ui;
    o.port = &port;
    o.clock = &clock;
    o.chooserRunner = [&](kv::shell::ChooseInstrumentDialog& d) {
        d.show();
        QApplication::processEvents();
        d.cmbProduct()->setCurrentIndex(d.cmbProduct()->findText(QString::fromStdString(f.model)));
        chosen = Clock::now();
        d.cmdOK_Click();
        d.hide();
    };
    o.modalRunner = [](QDialog&) { return 0; };
    o.helpOpener = [](const std::string&) { return false; };
    o.screenHeight = 768;

    StartTimes t;
    {
        kv::shell::ShellApplication app(std::move(o));
        const auto outcome = app.start();
        const Clock::time_point end = Clock::now();
        auto since = [&](std::optional<Clock::time_point> at) {
            return at && chosen ? std::chrono::duration<double>(*at - *chosen).count() : 0.0;
        };
        t.main = since(watch.mainShown);
        t.features = since(watch.featuresShown);
        t.running = since(end);
        t.ok = outcome == kv::shell::ShellApplication::Outcome::Running && watch.mainShown && watch.featuresShown;
    }
    qApp->removeEventFilter(&watch);
    kv::setProgramDirectoryOverride({});
    return t;
}

void BM_ChooseModel(benchmark::State& state)
{
    const ProgramFolder& f = programFolder(static_cast<int>(state.range(0)));
    double features = 0, running = 0;
    bool ok = true;
    kvbench::timeAgainst(
        state, "definition_load",
        [&] {
            const StartTimes t = startOnce(f);
            ok = ok && t.ok;
            features += t.features;
            running += t.running;
            return t.main;
        },
        [&] {
            kv::Definitions d;
            kv::LoadBinFile(f.scaled.cache, d);
            benchmark::DoNotOptimize(d);
        });
    if (!ok) state.SkipWithError("the start-up did not reach the main window and the options dialog");
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["features_ms"] = features / n * 1e3;
        state.counters["running_ms"] = running / n * 1e3;
    }
    state.counters["parameters"] = f.scaled.parameters;
}

} // namespace

BENCHMARK(BM_ChooseModel)->Arg(1)->Arg(10)->Arg(80)->MinTime(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Reference runs: what the whole program writes, draws and sends for a
// scripted user, kept as files so two builds can be compared byte for byte
// and pixel for pixel (scripts/reference_runs.sh). For every bundled model:
//  - every page of the parameter editor and the main window, off-line and
//    on-line, as pictures on a fixed 1024 x 768 screen without window frames;
//  - an off-line edit (a typed value, a refused value, a chosen option), the
//    parameter file saved after it and the report tables exported from it;
//  - the same edits on-line against the simulated instrument in-process
//    (fake port and clock), Get Page, Send Page, the upload to a file, the
//    mode switch and going off-line: every frame the instrument received,
//    the status messages, the connection panel and every box shown;
// and once, the program on its own serial port against the kv_sim program
// on a pseudo-terminal, whose --record file is kept.
//
// KV_REFERENCE_OUT names the folder the outputs go to; without it they go
// to the test's screenshot folder (as a plain test run, checking only that
// every scenario runs through). Nothing written depends on the time of day
// or the machine's speed: the dates in the dBASE headers are blanked, the
// clock panel shows one fixed time, and the in-process runs tick only on the
// fake clock (the main window's wall-clock timer is stopped).
#include "OnlineFixture.h"

#include "OffscreenScreen.h"
#include "ParamFileCommands.h"
#include "ParamFileFakes.h"
#include "Screenshots.h"
#include "ShellParameterEditor.h"
#include "SimPty.h"
#include "views/EditorWindow.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/ValueDisplay.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <fstream>
#include <sstream>

using namespace kv::shell;
using shelltest::fileSafe;
using shelltest::OnlineFixture;
namespace fs = std::filesystem;

namespace {

fs::path outputRoot() {
    const QString env = qEnvironmentVariable("KV_REFERENCE_OUT");
    const fs::path root = env.isEmpty() ? fs::path(kvtest::screenshotPath(QStringLiteral("out")).toStdString())
                                        : fs::path(env.toStdString());
    fs::create_directories(root);
    return root;
}

// Bytes as readable text: printable ones as they are, the rest as \xNN.
std::string visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        }
    }
    return out;
}

void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A dBASE table with the date of its last update (header bytes 1 to 3) blanked.
std::string withoutDate(std::string dbf) {
    for (std::size_t i = 1; i < 4 && i < dbf.size(); ++i) dbf[i] = 0;
    return dbf;
}

// The whole program with the model's simulator in process, the reports
// program a fake one; a transcript of what happened, step by step.
struct RefFixture : OnlineFixture {
    kv::FakeReportsProgram reports;
    std::ostringstream log;
    std::size_t frames = 0, statuses = 0, panels = 0, boxes = 0;

    bool startModel(const std::string& model, const std::string& script) {
        return startWith(model, script, [this](kv::shell::ShellOptions& o) {
            o.subsystems.reportsProgram = &reports;
            o.screenHeight = 768;
        });
    }

    // What happened since the last step, under the step's name.
    void step(const std::string& name) {
        log << "== " << name << "\n";
        const auto& f = sim.framesReceived();
        for (; frames < f.size(); ++frames) log << "rx " << visible(f[frames]) << "\n";
        // A message shown again over itself changes nothing on the screen
        // (and how often the tick clears an empty one depends on the pace
        // of the machine's events): one line for a run of the same text.
        for (; statuses < statusLog.size(); ++statuses)
            if (statuses == 0 || statusLog[statuses] != statusLog[statuses - 1])
                log << "status " << visible(statusLog[statuses]) << "\n";
        for (; panels < connectionLog.size(); ++panels) log << "panel " << visible(connectionLog[panels]) << "\n";
        for (; boxes < ui.shown.size(); ++boxes)
            log << "box [" << visible(ui.shown[boxes].title) << "] " << visible(ui.shown[boxes].text) << "\n";
        log << "pointer " << ui.pointer << " beeps " << ui.beeps << " live " << tools().checked("mnuLive") << "\n";
    }
};

} // namespace

class ShellReferenceRuns : public QObject {
    Q_OBJECT

    std::unique_ptr<RefFixture> fx_;
    RefFixture& fx() { return *fx_; }
    kv::editor::frmParams& editor() { return fx().app->paramsEditor()->params(); }
    kv::Definitions& defs() { return fx().app->defs(); }

    void shot(QWidget* w, const fs::path& file) {
        // The clock panel shows the time of day: one fixed time in every picture.
        fx().app->panels().setPanelText(1, "12:00 PM");
        QApplication::processEvents();
        fs::create_directories(file.parent_path());
        QVERIFY(w->grab().toImage().save(QString::fromStdString(file.string()), "PNG"));
    }

    void everyPage(const fs::path& dir) {
        QTabBar* tabs = editor().tabProps();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            const QString name =
                QStringLiteral("page%1-%2.png").arg(i + 1, 2, 10, QLatin1Char('0')).arg(fileSafe(tabs->tabText(i)));
            shot(&editor(), dir / name.toStdString());
        }
        tabs->setCurrentIndex(0);
        QApplication::processEvents();
    }

    // The parameters on the page shown with a value box (or an option
    // list) the user can reach, in the table's order.
    std::vector<int> onPage(bool lists) {
        std::vector<int> out;
        const std::string page = editor().tabProps()->tabText(editor().tabProps()->currentIndex()).toStdString();
        for (int i = 1; i <= static_cast<int>(defs().dc.size()); ++i) {
            const auto& d = defs().dc[i];
            if (d.tabname != page) continue;
            QWidget* w = lists ? static_cast<QWidget*>(d.cmbValue ? editor().controls().cmbValue(d.cmbValue) : nullptr)
                               : static_cast<QWidget*>(d.txtValue ? editor().controls().txtValue(d.txtValue) : nullptr);
            if (w && w->isVisible() && w->isEnabled()) out.push_back(i);
        }
        return out;
    }

    // Types text into parameter i's box as the user does and presses Enter.
    void type(int i, const QString& text) {
        QLineEdit* box = editor().controls().txtValue(defs().dc[i].txtValue);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        fx().app->pump().waitFor(100);
    }
    // Chooses the next entry of parameter i's option list.
    void choose(int i) {
        QComboBox* list = editor().controls().cmbValue(defs().dc[i].cmbValue);
        if (list->count() < 2) return;
        const int next = (list->currentIndex() + 1) % list->count();
        list->setFocus(Qt::MouseFocusReason);
        list->setCurrentIndex(next);
        emit list->activated(next);
        fx().app->pump().waitFor(100);
    }
    void edits(const std::string& when) {
        const auto boxes = onPage(false);
        if (!boxes.empty()) {
            type(boxes.front(), QStringLiteral("5"));
            fx().step(when + ": typed 5 into " + defs().dc[boxes.front()].name);
        }
        if (boxes.size() > 1) {
            type(boxes[1], QStringLiteral("x!"));
            fx().step(when + ": typed x! into " + defs().dc[boxes[1]].name);
        }
        const auto lists = onPage(true);
        if (!lists.empty()) {
            choose(lists.front());
            fx().step(when + ": next option of " + defs().dc[lists.front()].name);
        }
    }

private slots:
    void initTestCase() { QApplication::setCursorFlashTime(0); }
    void init() { fx_ = std::make_unique<RefFixture>(); }
    void cleanup() { fx_.reset(); }

    void model_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("script");
        for (const auto& m : shelltest::sampleModels())
            QTest::newRow(m.name.c_str()) << QString::fromStdString(m.name) << QString::fromStdString(m.script);
    }
    void model() {
        QFETCH(QString, model);
        QFETCH(QString, script);
        const fs::path out = outputRoot() / fileSafe(model).toStdString();
        fs::remove_all(out);
        shelltest::answerProductOptions(model);
        QVERIFY(fx().startModel(model.toStdString(), script.toStdString()));
        MainWindow* main = fx().main();
        // The main tick runs inside the program's waits only, on the fake
        // clock: the window's wall-clock timer would let it fall between
        // steps at a different place on each run.
        if (auto* timer1 = main->findChild<QTimer*>(QStringLiteral("Timer1"))) timer1->stop();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        fx().step("started");

        // Off-line: the pictures, the edits, the file and the report tables.
        shot(main, out / "offline" / "main.png");
        everyPage(out / "offline");
        edits("off-line");
        const fs::path prm = fx().programDir() / "offline.prm";
        fx().ui.fileAnswers.push_back(prm.string());
        main->barMain_Click("mnuSave");
        fx().step("saved");
        writeFile(out / "offline.prm", kvtest::readBytes(prm));
        main->toolAction("tlbbandPalvex", "mnuPrintReports")->trigger();
        fx().step("report");
        for (const auto& e : fs::directory_iterator(fx().programDir() / "Reports"))
            if (e.path().extension() == ".dbf")
                writeFile(out / "reports" / e.path().filename(), withoutDate(kvtest::readBytes(e.path())));

        // On-line in program mode: the upload into memory, the edits, the page
        // commands, the upload to a file, Run mode, off-line.
        fx().sim.setStatus("S002", "1");
        fx().link_();
        QVERIFY(fx().runUntilIdle());
        fx().app->pump().waitFor(600);
        fx().step("on-line");
        shot(main, out / "online" / "main.png");
        everyPage(out / "online");
        edits("on-line");
        editor().cmdRefreshPage_Click();
        fx().step("get page");
        editor().cmdSend_Click();
        fx().step("send page");
        const fs::path upload = fx().programDir() / "upload.prm";
        fx().ui.fileAnswers.push_back(upload.string());
        main->barMain_Click("mnuUpload");
        QVERIFY(fx().runUntilIdle());
        fx().app->pump().waitFor(600);
        fx().step("upload to file");
        if (fs::exists(upload)) writeFile(out / "upload.prm", kvtest::readBytes(upload));
        main->barMain_Click("tlbRunCalToggle");
        fx().app->pump().waitFor(600);
        fx().step("run mode");
        shot(main, out / "online" / "main-run.png");
        fx().link_();
        fx().app->pump().waitFor(600);
        fx().step("off-line");
        shot(main, out / "offline" / "main-after.png");
        writeFile(out / "wire.txt", fx().log.str());
    }

    // The program on its own serial port against kv_sim on a pseudo-terminal:
    // on-line (upload into memory), Get Page, a typed value, off-line. The
    // bytes the simulator received, as it recorded them.
    void pseudoTerminal() {
        const fs::path dir = fx().programDir();
        const fs::path record = dir / "received.bin";
        kvtest::writeBytes(dir / "profile.ini", "[Status]\r\nS002=1\r\n[Values]\r\nP006=7.25\r\n");
        kvtest::SimPty sim;
        QVERIFY2(sim.start(dir, {"--definition", QString::fromStdString((dir / "rht300.cfg").string()), "--profile",
                                 QString::fromStdString((dir / "profile.ini").string()), "--record",
                                 QString::fromStdString(record.string()), "--piece-delay", "0"}),
                 sim.error().c_str());
        sim.writeProgramIni(kv::programIniFile());
        kvtest::ScaledClock clock;
        auto o = fx().options("RHT 300");
        o.port = nullptr;
        o.clock = &clock;
        QCOMPARE(fx().start(std::move(o)), ShellApplication::Outcome::Running);
        fx().main()->barMain_Click("mnuLive");
        QVERIFY(fx().tools().checked("mnuLive"));
        QVERIFY(fx().runUntilIdle(120000));
        editor().ShowFrame("Basic Setup");
        editor().cmdRefreshPage_Click();
        QVERIFY(fx().app->pump().waitUntil([&] { return !editor().flags().page_xfer_active; }, 60000));
        const auto boxes = onPage(false);
        QVERIFY(!boxes.empty());
        type(boxes.front(), QStringLiteral("3"));
        fx().main()->barMain_Click("mnuLive");
        QVERIFY(!fx().tools().checked("mnuLive"));
        sim.stop();
        writeFile(outputRoot() / "pty" / "rht300-received.bin", kvtest::readBytes(record));
        std::string boxesShown;
        for (const auto& s : fx().ui.shown) boxesShown += "box [" + s.title + "] " + visible(s.text) + "\n";
        writeFile(outputRoot() / "pty" / "rht300-boxes.txt", boxesShown);
    }
};

int main(int argc, char** argv) {
    // --same-pixels A B: whether two pictures show the same pixels (exit 0),
    // for the comparison of two runs whose PNG files differ in their bytes.
    if (argc == 4 && std::string(argv[1]) == "--same-pixels") {
        const QImage a(QString::fromLocal8Bit(argv[2])), b(QString::fromLocal8Bit(argv[3]));
        return !a.isNull() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32) ? 0 : 1;
    }
    // One screen for every picture, whatever machine: 1024 x 768, no frames.
    kvtest::useOffscreenScreen({QSize(1024, 768), false});
    QApplication app(argc, argv);
    ShellReferenceRuns runs;
    return QTest::qExec(&runs, argc, argv);
}

#include "shell_reference_runs.moc"

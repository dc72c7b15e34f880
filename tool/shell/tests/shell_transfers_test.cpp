// The whole-set commands and the firmware download with the whole program
// against a simulated instrument: the download's lock check, file check and
// master reset, the upload to a file, loading a file while on-line, the
// file dialog's own extension per command, and the Flash ROM download from
// off-line and from on-line.
#include "OnlineFixture.h"

#include "ParamFiles.h"

using namespace kv::shell;
using shelltest::OnlineFixture;

namespace {

std::vector<std::string> hexLines(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        char b[64];
        // A line is 43 characters, well within the buffer. The last two digits come from the index
        // alone, not from the data before them.
        std::snprintf(b, sizeof b, ":10%04X00%08X%08X%08X%08X%02X", i * 16, i * 7919u, i * 104729u, ~i * 3u,
                      i * 31u, (i * 13) & 0xFF);
        lines.push_back(b);
    }
    return lines;
}

} // namespace

// Qt calls init and cleanup around every test function and every data row, so each case gets its
// own fixture, and with it its own simulator, dialog queues and message log. Tests queue the
// dialog answers first and then trigger the command, since the command asks while it runs.
class ShellTransfersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OnlineFixture> fx_;
    // Valid only between init and cleanup; outside them the pointer is empty.
    OnlineFixture& fx() { return *fx_; }
    kv::shell::ParamFileCommands& files() { return *fx().app->subsystems()->fileCommands(); }

    // Starts the model and goes on-line (the full upload included).
    void online(const std::string& model, const std::string& script) {
        // A failed check in this helper returns from the helper only, so the calling test carries
        // on to its own checks.
        QVERIFY(fx().startWith(model, script));
        fx().link_();
        QVERIFY(fx().tools().checked("mnuLive"));
        QVERIFY(!fx().link().transfer.link_busy);
        fx().app->pump().waitFor(600);  // one link tick: the idle link's tools come on
        // Going on-line may leave messages and requests behind. They are dropped so that later
        // checks such as an empty fileRequests or a size of 1 see only what the test itself
        // caused. The log of sent messages is kept.
        fx().ui.shown.clear();
        fx().ui.fileRequests.clear();
    }
    // A parameter file of the model, saved from memory.
    std::string savedSet(const std::string& name) {
        // The returned path is the queued answer, unchanged, so the name must be given with its
        // extension; the save command adds one to a bare name.
        const auto path = (fx().programDir() / name).string();
        fx().ui.fileAnswers.push_back(path);
        files().mnuSave_Click();
        return path;
    }
    // Counts the sent messages that begin with the reset request, whatever value follows. The
    // rfind with position 0 is a starts-with test, and its bool adds 0 or 1.
    int resets() {
        int n = 0;
        for (const auto& p : fx().received()) n += p.rfind("\\11\\P999\\", 0) == 0;
        return n;
    }

private slots:
    void init() { fx_ = std::make_unique<OnlineFixture>(); }
    void cleanup() { fx_.reset(); }

    void downloadResetsTheInstrumentThenLoadsTheChosenFile_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("reset");
        QTest::addColumn<bool>("unitsNote");
        // The expected reset message differs by model: unescaped, this one ends in four
        // backslashes after the 0, while the other row has a 9 before the last one. Only this
        // model is expected to show the units note.
        QTest::newRow("level") << "RHT 300" << "rht300.cfg" << "\\11\\P999\\0\\\\\\\\" << true;
        QTest::newRow("mass integration") << "RI500" << "ri500.cfg" << "\\11\\P999\\0\\\\\\9\\" << false;
    }
    void downloadResetsTheInstrumentThenLoadsTheChosenFile() {
        QFETCH(QString, model);
        QFETCH(QString, script);
        QFETCH(QString, reset);
        QFETCH(bool, unitsNote);
        // The file is written off-line, before going on-line.
        QVERIFY(fx().startWith(model.toStdString(), script.toStdString()));
        const auto set = savedSet("set.prm");
        fx().link_();
        QVERIFY(fx().tools().checked("mnuLive"));
        fx().app->pump().waitFor(600);
        QVERIFY(fx().tools().enabled("mnuDownload"));
        // Going on-line has already fetched the whole set, so the later check compares against
        // this count instead of an absolute number.
        const int uploads = fx().count("\\20\\20\\0\\");

        fx().ui.fileAnswers.push_back(set);
        fx().main()->barMain_Click("mnuDownload");
        QVERIFY(fx().runUntilIdle());
        QVERIFY(fx().ui.sawText(ParamFileCommands::kOverwriteText));
        QCOMPARE(fx().ui.sawText(ParamFileCommands::kUnitsNote), unitsNote);
        QCOMPARE(fx().ui.fileRequests.back().title, std::string(ParamFileCommands::kDownloadTitle));
        // Exactly one reset. This also makes the order check below meaningful, as it shows that
        // the message was really sent.
        QCOMPARE(fx().count(reset.toStdString()), 1);
        QVERIFY(fx().sawStatus(ParamFileCommands::kResetRequested));
        // The lock was read first, the reset before the download started.
        QVERIFY(fx().index("\\50\\S007\\") >= 0);
        QVERIFY(fx().index(reset.toStdString()) < fx().index("\\21\\"));
        QCOMPARE(fx().sim.downloadsCompleted(), 1);
        QVERIFY(fx().ui.sawText(kv::PacketTransfers::kParamsLoaded));
        QVERIFY(!fx().ui.sawText(ParamFileCommands::kResetUpload));
        // The finish fetched everything back.
        QCOMPARE(fx().count("\\20\\20\\0\\"), uploads + 1);
        QVERIFY(fx().tools().checked("mnuLive"));
        QVERIFY(!fx().link().transfer.link_busy);
    }

    void aLockedInstrumentGetsNothingWritten() {
        online("RHT 300", "rht300.cfg");
        // The status changes after the connection is made, so the refusal depends on the download
        // reading it at that moment.
        fx().sim.setStatus("S007", "0");
        fx().main()->barMain_Click("mnuDownload");
        QVERIFY(fx().ui.sawText(ParamFileCommands::kLocked));
        QCOMPARE(resets(), 0);
        // The lock is checked before the file dialog, so the user is not asked for a file that
        // could not be sent.
        QVERIFY(fx().ui.fileRequests.empty());

        // Loading a file while on-line: the lock before the units write; the
        // file still lands in memory.
        const auto before = fx().received().size();
        fx().tools().setEnabled("mnuOpen", true);
        const auto set = (fx().programDir() / "rht300.fac").string();
        fx().ui.shown.clear();
        fx().ui.fileAnswers.push_back(set);
        files().mnuOpen_Click();
        QVERIFY(fx().ui.sawText(ParamFileCommands::kAlsoDownloadText));
        QVERIFY(fx().ui.sawText(ParamFileCommands::kLocked));
        const auto r = fx().received();
        for (std::size_t i = before; i < r.size(); ++i) QVERIFY(r[i].rfind("\\11\\", 0) != 0);
        QCOMPARE(fx().link().transfer.xfer_state, std::int16_t(kv::XFER_IDLE));
    }

    void cancelOrAWrongFileAtTheDownloadLeavesTheInstrumentAsItWas() {
        online("RHT 300", "rht300.cfg");
        fx().main()->barMain_Click("mnuDownload");  // Cancel: no answer queued
        QCOMPARE(fx().ui.fileRequests.size(), std::size_t(1));
        QCOMPARE(resets(), 0);
        QVERIFY(!fx().ui.sawText(ParamFileCommands::kResetUpload));

        // A set of the other model. It is refused by the file check, which comes before the reset,
        // so the instrument has not been reset when the message appears.
        fx().ui.fileAnswers.push_back((fx().programDir() / "ri500.fac").string());
        fx().main()->barMain_Click("mnuDownload");
        QVERIFY(fx().ui.sawText("File is not a RHT 300 parameter (*.prm) file!\n" +
                                (fx().programDir() / "ri500.fac").string()));
        QCOMPARE(resets(), 0);
        QVERIFY(fx().tools().checked("mnuLive"));
    }

    void aResetWithoutReplyUploadsEverythingAgain() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        const auto set = savedSet("set.prm");
        fx().link_();
        fx().app->pump().waitFor(600);
        fx().ui.fileAnswers.push_back(set);
        // Lose exactly the reset request.
        fx().port.onWrite = [this](const std::string& bytes) {
            if (bytes.find("\\11\\P999\\") == std::string::npos) fx().sim.feed(bytes);
        };
        const int uploads = fx().count("\\20\\20\\0\\");
        fx().main()->barMain_Click("mnuDownload");
        QVERIFY(fx().runUntilIdle());
        QVERIFY(fx().ui.sawText(ParamFileCommands::kNoResponse));
        QVERIFY(fx().ui.sawText(ParamFileCommands::kResetUpload));
        // Without a reply to the reset the chosen file is not sent; one full upload brings memory
        // back in line with the instrument instead.
        QCOMPARE(fx().sim.downloadsCompleted(), 0);
        QCOMPARE(fx().count("\\20\\20\\0\\"), uploads + 1);
    }

    void uploadToFileWritesTheInstrumentsSet() {
        online("RHT 300", "rht300.cfg");
        fx().sim.setValue("P001", 1, 1, "3");
        // Given without an extension; the command has to add .prm, which the check on the file
        // below relies on.
        const auto path = fx().programDir() / "up";
        fx().ui.fileAnswers.push_back(path.string());
        fx().main()->barMain_Click("mnuUpload");
        QVERIFY(fx().runUntilIdle());
        QCOMPARE(fx().ui.fileRequests.back().title, std::string(ParamFileCommands::kUploadTitle));
        QCOMPARE(fx().ui.fileRequests.back().filter, std::string(ParamFileCommands::kUploadFilter));
        QVERIFY(std::filesystem::exists(fx().programDir() / "up.prm"));
        auto* pf = fx().app->subsystems()->paramFiles();
        // IsValidPrm answers -1 for a file that fits the model.
        QCOMPARE(pf->IsValidPrm((fx().programDir() / "up.prm").string(), "RHT 300"), std::int16_t(-1));
    }

    void eachFileCommandKeepsItsOwnExtension() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        // What saving an echo profile leaves in the shared dialog.
        fx().app->shell().file_dialog.defaultExt = "raw";
        fx().ui.fileAnswers.push_back((fx().programDir() / "after-echo").string());
        fx().main()->barMain_Click("mnuSave");
        QCOMPARE(fx().ui.fileRequests.back().defaultExt, std::string("prm"));
        QVERIFY(std::filesystem::exists(fx().programDir() / "after-echo.prm"));
        QVERIFY(!std::filesystem::exists(fx().programDir() / "after-echo.raw"));
        // No answer is queued, so this ends as a Cancel, but the request is still recorded with
        // the extension it was opened with.
        fx().main()->barMain_Click("mnuOpen");
        QCOMPARE(fx().ui.fileRequests.back().defaultExt, std::string("prm"));
    }

    void firmwareDownloadReturnsToTheStateItFound_data() {
        QTest::addColumn<bool>("startOnline");
        QTest::newRow("from off-line") << false;
        QTest::newRow("from on-line") << true;
    }
    void firmwareDownloadReturnsToTheStateItFound() {
        QFETCH(bool, startOnline);
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        if (startOnline) fx().link_();
        QCOMPARE(fx().tools().checked("mnuLive"), startOnline);
        // Shortens the wait for the instrument's restart; it has to be set before the command
        // starts.
        fx().connection().packets().setRestartWaitSeconds(2);
        const auto lines = hexLines(45);
        std::string image;
        // The file has CR LF after every line, while the simulator reports the lines without them.
        for (const auto& l : lines) image += l + "\r\n";
        const auto file = fx().writeFile("new.hex", image);
        const int uploads = fx().count("\\20\\20\\0\\");
        const int identifications = fx().count("\\50\\S000\\");

        fx().ui.fileAnswers.push_back(file.string());
        fx().main()->barMain_Click("mnuDownloadFlash");
        QVERIFY(fx().ui.sawText(ConnectionController::kFlashWarning));
        QCOMPARE(fx().ui.fileRequests.back().title, std::string(ConnectionController::kFlashLoadTitle));
        QCOMPARE(fx().ui.fileRequests.back().defaultExt, std::string("hex"));
        QVERIFY(fx().runUntilIdle());

        QCOMPARE(fx().sim.flash(), lines);  // line for line
        QCOMPARE(fx().sim.restarts(), 1);
        QVERIFY(fx().ui.sawText(kv::PacketTransfers::kFlashDownloaded));
        // Identified again after the restart.
        QVERIFY(fx().count("\\50\\S000\\") >= identifications + (startOnline ? 1 : 2));
        QCOMPARE(fx().tools().checked("mnuLive"), startOnline);
        // A port opened just for the download must be closed again, and one that was open must
        // stay open.
        QCOMPARE(fx().port.isOpen(), startOnline);
        QVERIFY(fx().tools().enabled("mnuLive"));
        // On-line the finish fetches every parameter again.
        QCOMPARE(fx().count("\\20\\20\\0\\"), uploads + (startOnline ? 1 : 0));
        QVERIFY(!fx().link().transfer.getall_warned);
    }

    void firmwareDownloadUndoesItsOwnConnection() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        // No at the warning.
        fx().ui.answers.push_back(kv::MsgResult::No);
        // Only this click gets a No. With nothing queued the warning is accepted, which is how the
        // next two clicks get as far as the file dialog.
        fx().main()->barMain_Click("mnuDownloadFlash");
        QVERIFY(!fx().tools().checked("mnuLive") && !fx().port.isOpen());
        QCOMPARE(fx().count("\\26\\2\\"), 0);
        // Cancel at the file dialog.
        fx().main()->barMain_Click("mnuDownloadFlash");
        QVERIFY(fx().sawStatus(ConnectionController::kFlashCancelled));
        QVERIFY(!fx().tools().checked("mnuLive") && !fx().port.isOpen());
        // An empty image is refused before anything is sent.
        fx().ui.fileAnswers.push_back(fx().writeFile("empty.hex", "").string());
        fx().main()->barMain_Click("mnuDownloadFlash");
        QVERIFY(fx().ui.sawText(ConnectionController::kFlashFileEmpty));
        QVERIFY(!fx().tools().checked("mnuLive") && !fx().port.isOpen());
        // The count runs over the whole test, so it covers all three refusals.
        QCOMPARE(fx().count("\\26\\2\\"), 0);
        QCOMPARE(fx().link().transfer.xfer_state, std::int16_t(kv::XFER_IDLE));
        QVERIFY(!fx().link().transfer.getall_warned);
    }

    void flashUploadFromOfflineWritesTheImageAndGoesBackOffline() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        const auto lines = hexLines(30);
        fx().sim.setFlash(lines);
        fx().ui.fileAnswers.push_back((fx().programDir() / "rom").string());
        fx().main()->barMain_Click("mnuUploadFlash");
        QVERIFY(fx().runUntilIdle());
        // Binary mode keeps the CR LF pairs as written; text mode on Windows would turn them into
        // single line feeds and the comparison would fail.
        std::ifstream in(fx().programDir() / "rom.hex", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::string want;
        for (const auto& l : lines) want += l + "\r\n";
        QCOMPARE(text, want);
        QVERIFY(!fx().tools().checked("mnuLive") && !fx().port.isOpen());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it; without that the meta-object code would be missing at link time.
QTEST_MAIN(ShellTransfersTest)
#include "shell_transfers_test.moc"

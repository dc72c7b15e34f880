// The Flash ROM commands' file dialogs against the simulated instrument: they
// start from a ".hex" name of their own (the model's, then the last Flash ROM
// file chosen), never from the parameter file the file commands chose last,
// and the parameter commands keep offering their own name.
#include "OnlineFixture.h"

#include "FlashFileDialog.h"
#include "ParamFileCommands.h"

#include <QTest>

using namespace kv::shell;
using shelltest::OnlineFixture;

class ShellFlashDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OnlineFixture> fx_;
    OnlineFixture& fx() { return *fx_; }

    // Runs a command whose dialog the user cancels; the request it showed.
    kv::FileDialogRequest dialogOf(const std::string& tool) {
        const auto before = fx().ui.fileRequests.size();
        fx().main()->barMain_Click(tool);
        fx().runUntilIdle();
        if (fx().ui.fileRequests.size() != before + 1) {
            qWarning("%s showed %zu dialogs", tool.c_str(), fx().ui.fileRequests.size() - before);
            return {};
        }
        return fx().ui.fileRequests.back();
    }
    static bool offersParameterFile(const kv::FileDialogRequest& r) {
        return r.initialName.find(".prm") != std::string::npos || r.initialName.find(".fac") != std::string::npos;
    }

private slots:
    void init() { fx_ = std::make_unique<OnlineFixture>(); }
    void cleanup() { fx_.reset(); }

    void flashDialogsOfferAHexNameOfTheirOwn() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        const std::string programDir = fx().programDir().string();
        fx().sim.setFlash({":00000001FF"});

        // A parameter set saved as "up2": the shared dialog memory now holds
        // "up2.prm" in the program folder.
        fx().ui.fileAnswers.push_back((fx().programDir() / "up2").string());
        fx().main()->barMain_Click("mnuSave");
        QVERIFY(std::filesystem::exists(fx().programDir() / "up2.prm"));
        const std::string setBefore = kvtest::readBytes(fx().programDir() / "up2.prm");

        // Before any Flash ROM file was chosen: the model's name.
        for (const char* tool : {"mnuUploadFlash", "mnuDownloadFlash"}) {
            const auto r = dialogOf(tool);
            QVERIFY2(!offersParameterFile(r), tool);
            QCOMPARE(r.initialName, std::string("rht300.hex"));
            QCOMPARE(r.initialDir, programDir);
            QCOMPARE(r.defaultExt, std::string("hex"));
        }
        QCOMPARE(kvtest::readBytes(fx().programDir() / "up2.prm"), setBefore);

        // An upload into a folder of its own: both Flash ROM dialogs start
        // there with that name; the parameter dialogs still offer "up2.prm".
        const auto images = fx().programDir() / "images";
        std::filesystem::create_directory(images);
        fx().ui.fileAnswers.push_back((images / "rom").string());
        fx().main()->barMain_Click("mnuUploadFlash");
        QVERIFY(fx().runUntilIdle());
        QVERIFY(std::filesystem::exists(images / "rom.hex"));
        for (const char* tool : {"mnuUploadFlash", "mnuDownloadFlash"}) {
            const auto r = dialogOf(tool);
            QCOMPARE(r.initialName, std::string("rom.hex"));
            QCOMPARE(r.initialDir, images.string());
        }
        const auto save = dialogOf("mnuSave");
        QCOMPARE(save.initialName, std::string("up2.prm"));
        QCOMPARE(save.initialDir, programDir);
        QCOMPARE(kvtest::readBytes(fx().programDir() / "up2.prm"), setBefore);
    }

    // What the memory may hold never turns into a parameter file's name.
    void theOfferIsAlwaysAHexName_data() {
        QTest::addColumn<QString>("cfg");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("offered");
        QTest::newRow("nothing remembered") << "rht300.cfg" << "" << "rht300.hex";
        QTest::newRow("image remembered") << "rht300.cfg" << "/data/fw/ROM.HEX" << "ROM.HEX";
        QTest::newRow("a .prm chosen under All Files") << "rht300.cfg" << "/data/up2.prm" << "rht300.hex";
        QTest::newRow("a bare name") << "rht300.cfg" << "/data/.hex" << "rht300.hex";
        QTest::newRow("no model yet") << "" << "/data/up2.prm" << "";
    }
    void theOfferIsAlwaysAHexName() {
        QFETCH(QString, cfg);
        QFETCH(QString, remembered);
        QFETCH(QString, offered);
        ShellState shell;
        shell.cfg_file_name = cfg.toStdString();
        shell.file_dialog.lastFileName = "up2.prm";
        if (!remembered.isEmpty()) rememberFlashFile(shell, remembered.toStdString());
        const auto r = flashFileDialogRequest(shell, "t", "f");
        QCOMPARE(QString::fromStdString(r.initialName), offered);
        QCOMPARE(r.defaultExt, std::string("hex"));
        QCOMPARE(shell.file_dialog.lastFileName, std::string("up2.prm"));
    }
};

QTEST_MAIN(ShellFlashDialogsTest)
#include "shell_flash_dialogs_test.moc"

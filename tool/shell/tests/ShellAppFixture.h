#pragma once
// A whole program for an offscreen test: a temporary program folder with the
// bundled sample models, scripted dialogs and message boxes, a fake port and
// clock, and the program's own subsystems installed.
#include "views/MainWindow.h"
#include "ProductList.h"
#include "ShellApplication.h"
#include "views/ChooseInstrumentDialog.h"
#include "TempFolder.h"

#include "EventPump.h"
#include "views/FeaturesDialog.h"
#include "views/QuinmarkOptionsDialog.h"
#include "ProgramDirectory.h"
#include "ScriptReader.h"
#include "SerialPortControl.h"
#include "UserInteraction.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

namespace fs = std::filesystem;

// Picks the model by its name in the chooser and clicks OK.
inline kv::shell::DialogRunner choose(const std::string& model) {
    return [model](kv::shell::ChooseInstrumentDialog& d) {
        d.show();
        QApplication::processEvents();
        d.cmbProduct()->setCurrentIndex(d.cmbProduct()->findText(QString::fromStdString(model)));
        d.cmdOK_Click();
        d.hide();
    };
}

// A bundled sample model: its name as the instrument choice lists it, and
// its definition script.
struct SampleModel {
    std::string name;
    std::string script;
};

// The models of the bundled product list with their scripts (the first
// language's), read as the program reads the list. An empty list ends the
// test program: a table of cases must never be empty unnoticed.
inline std::vector<SampleModel> sampleModels() {
    const std::string dat = (fs::path(qEnvironmentVariable("KV_DATA_DIR").toStdString()) / "products.dat").string();
    const kv::shell::IniKeyReader read = [](const std::string& f, const std::string& s, const std::string& k,
                                            std::string& v) { return kv::NReadIniString(f, s, k, v); };
    const kv::shell::ProductList list = kv::shell::readProductList(dat, read);
    if (list.products.empty()) qFatal("No sample models read from %s", dat.c_str());
    std::vector<SampleModel> out;
    for (int n = 1; n <= static_cast<int>(list.products.size()); ++n)
        out.push_back({list.productName(n), kv::shell::definitionScriptFor(dat, n, 1, read)});
    return out;
}

// A name as a file or folder name: letters and digits, the rest "_".
inline QString fileSafe(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (!c.isLetterOrNumber()) c = QLatin1Char('_');
    return out;
}

// Runs act on the next modal dialog once it is up (a dialog shown with
// exec() inside the code under test). Gives up after about 2 s.
inline void whenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act = std::move(act)] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w && ++*tries < 400) return;
        timer->stop();
        timer->deleteLater();
        if (w) act(w);
    });
    timer->start();
}

// The product-option dialog the Phase II and Quinmark models show during
// the start-up, answered off-line (its default) with OK once it is up.
inline void answerProductOptions(const QString& model) {
    if (!model.startsWith(QStringLiteral("Sabrevane")) && !model.startsWith(QStringLiteral("Quinmark"))) return;
    whenModal([](QWidget* w) {
        if (auto* f = qobject_cast<kv::FeaturesDialog*>(w)) f->cmdOK_Click();
        else if (auto* q = qobject_cast<kv::QuinmarkOptionsDialog*>(w)) q->cmdQuinOK_Click();
    });
}

struct ShellAppFixture {
    kvtest::TempFolder dir;
    kv::ScriptedUserInteraction ui;
    kv::FakeSerialPort port;
    kv::FakeClock clock{10};
    std::unique_ptr<kv::shell::ShellApplication> app;
    int ends = 0;

    ShellAppFixture() {
        const fs::path data = qEnvironmentVariable("KV_DATA_DIR").toStdString();
        for (const auto& e : fs::directory_iterator(data))
            if (e.is_regular_file()) fs::copy_file(e.path(), programDir() / e.path().filename());
        kv::setProgramDirectoryOverride(programDir());
    }
    ~ShellAppFixture() {
        app.reset();
        kv::setProgramDirectoryOverride({});
    }

    fs::path programDir() const { return dir.path(); }

    kv::shell::ShellOptions options(const std::string& model) {
        kv::shell::ShellOptions o;
        o.ui = &ui;
        o.port = &port;
        o.clock = &clock;
        o.chooserRunner = choose(model);
        o.modalRunner = [](QDialog&) { return 0; };
        o.helpOpener = [](const std::string&) { return false; };
        o.screenHeight = 768;
        return o;
    }

    kv::shell::ShellApplication::Outcome start(kv::shell::ShellOptions o) {
        app = std::make_unique<kv::shell::ShellApplication>(std::move(o));
        const auto outcome = app->start();
        if (app->mainWindow()) app->mainWindow()->setProgramEndHandler([this] { ++ends; });
        return outcome;
    }
    kv::shell::ShellApplication::Outcome start(const std::string& model) { return start(options(model)); }

    kv::shell::MainWindow* main() const { return app->mainWindow(); }
};

} // namespace shelltest

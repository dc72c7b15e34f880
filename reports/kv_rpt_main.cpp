// KV_RPT: the parameter reports program, started by the main program from
// the Reports folder below its own.
#include "Windows1252.h"
#include "ConsoleUserInteraction.h"
#include "ErrorReporter.h"
#include "ProgramIcon.h"
#include "ReportsInstance.h"
#include "ReportsStartup.h"
#include "UserInteraction.h"
#include "views/ReportsWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    // Taken before Qt looks at the command line: every argument is ours.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(kv::toAnsi(QString::fromLocal8Bit(argv[i])));

    QApplication app(argc, argv);
    QApplication::setWindowIcon(kv::programIcon());
    const std::filesystem::path folder = QCoreApplication::applicationDirPath().toStdString();
    const std::string programName = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();

    std::unique_ptr<kv::UserInteraction> ui;
    if (kv::rpt::IsUnattendedRun())
        ui = std::make_unique<kv::rpt::ConsoleUserInteraction>();
    else
        ui = std::make_unique<kv::QtUserInteraction>();

    kv::rpt::frmReports window(folder, programName, *ui);
    if (auto* qtUi = dynamic_cast<kv::QtUserInteraction*>(ui.get())) qtUi->setParent(&window);
    kv::ErrorReporter::setUserInteraction(ui.get());

    kv::ReportsInstance instance(folder);
    bool closedOnRequest = false;
    QObject::connect(&instance, &kv::ReportsInstance::closeRequested, &window, [&] {
        // The main program waits for the answer before it writes new
        // tables: finish the closing steps and free the folder first.
        window.runClosingSteps();
        instance.release();
        instance.answerCloseRequests();
        closedOnRequest = true;
        QCoreApplication::exit(0);  // also ends an open dialog's loop
    });

    const auto result = window.FormLoad(arguments, [&instance] { return instance.acquire(); });
    if (result == kv::rpt::frmReports::LoadResult::Quit || closedOnRequest) return 0;
    window.show();
    if (kv::rpt::IsUnattendedRun()) {
        std::printf("KV_RPT ready\n");
        std::fflush(stdout);
    }
    const int rc = app.exec();
    window.runClosingSteps();
    return rc;
}

// KavelinPlus_150: creates the application and runs the start-up; the
// program ends when a file of the program folder it needs is missing, when
// the instrument choice is cancelled, when the model's definitions cannot be
// loaded, or through the exit command.
#include "ShellApplication.h"
#include "ShellState.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kv::shell::kProgramTitle));
    QApplication::setQuitOnLastWindowClosed(false);

    kv::shell::ShellOptions options;
    for (int i = 1; i < argc; ++i) options.arguments.emplace_back(argv[i]);
    kv::shell::ShellApplication shell(std::move(options));
    switch (shell.start()) {
    case kv::shell::ShellApplication::Outcome::Cancelled:
        return 0;
    case kv::shell::ShellApplication::Outcome::DefinitionsFailed:
    case kv::shell::ShellApplication::Outcome::ProgramFilesMissing:
        return 1;
    case kv::shell::ShellApplication::Outcome::Running:
        break;
    }
    return app.exec();
}

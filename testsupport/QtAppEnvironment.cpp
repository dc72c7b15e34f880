// The one QApplication of a GoogleTest program that shows widgets, draws
// text or opens a database: kv_add_gtest(... QTAPP) builds this file into the
// program. GoogleTest's own main runs the tests, so a global test environment
// makes the application before the first test. It lives until the program
// ends: widgets a test leaves behind in statics are destroyed under it.
#include <QApplication>

#include <gtest/gtest.h>

namespace {

class QtAppEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "kv_gtest";
        static char* argv[] = {name, nullptr};
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
};

::testing::Environment* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace

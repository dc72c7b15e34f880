#pragma once
// One QApplication for the widget tests of the echo views (GoogleTest
// executables have no main of their own to create it).
#include <QApplication>

namespace kv::echo::test {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "echo_widget_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace kv::echo::test

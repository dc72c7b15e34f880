#pragma once
// The screen an offscreen widget test runs on: its size, and whether
// top-level windows get a frame around them as a window manager draws one.
// Called before the application object exists; under any platform other
// than offscreen it does nothing.
#include <QRect>
#include <QSize>
#include <QString>

namespace kvtest {

struct TestScreen {
    QSize size{640, 480};
    bool frames = true;  // false: no window manager
    QString name() const;  // "640x480", "640x480-bare"
};

// The screen named by the environment variable KV_TEST_SCREEN ("WxH", with
// "-bare" for no window frames); fallback when it is unset or unreadable.
TestScreen screenFromEnvironment(TestScreen fallback = {});

// Makes the offscreen platform show one screen of that size (a
// configuration file in the temporary folder, named on the platform).
void useOffscreenScreen(const TestScreen& screen);

// Lets the window system settle: a window's own keeping inside the screen
// runs after the events of the moment.
void settleWindows();

// "(x,y WxH)", for the messages of geometry checks.
QString rectText(const QRect& r);

} // namespace kvtest

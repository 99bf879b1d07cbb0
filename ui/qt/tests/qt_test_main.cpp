// GoogleTest with one QApplication on Qt's offscreen platform, or on the
// private Wayland compositor that a test started and names in
// MEKKORO_TEST_WAYLAND_DISPLAY, or on the X server that the wrapper
// (on_x.py) started for this run and names in MEKKORO_TEST_X_DISPLAY.

#include <QApplication>

#include <gtest/gtest.h>

#include "ui/qt/application_setup.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // Never the developer's display, whatever the environment says.
    const char* wayland = std::getenv("MEKKORO_TEST_WAYLAND_DISPLAY");
    const char* x = std::getenv("MEKKORO_TEST_X_DISPLAY");
    if (wayland != nullptr && *wayland != '\0') {
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        setenv("WAYLAND_DISPLAY", wayland, 1);
        unsetenv("DISPLAY");
    } else if (x != nullptr && *x != '\0') {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DISPLAY", x, 1);
        unsetenv("WAYLAND_DISPLAY");
    } else {
        // The offscreen platform, with the options a test may give it.
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (platform == nullptr || std::strncmp(platform, "offscreen", 9) != 0)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
    }
    ::testing::InitGoogleTest(&argc, argv);
    // As the program does: above all, no bus daemon launched for the
    // accessibility bridge when the session has no bus.
    mekkoro::qt::PrepareApplication();
    QApplication app(argc, argv);
    // Tests close windows; the application must outlive them.
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}

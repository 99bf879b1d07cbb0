#pragma once

#include <optional>
#include <string>

namespace mekkoro::qt {

// What the process settles before its QApplication exists and before any
// thread: its menu bar stays inside the window, accessibility goes through
// the session bus only when the desktop has one, all threads share one
// allocator arena, and a moved widget is repainted rather than copied.
void PrepareApplication();

// What PrepareApplication learnt of a Wayland compositor: whether the
// window must draw its own frame (the compositor draws none and Qt is to
// draw none, since it could only with EGL), and whether the compositor has
// a window menu to show for that frame. False on every other platform.
bool WindowDrawsOwnFrame();
bool CompositorHasWindowMenu();

// The session bus address the accessibility bridge may use, given the
// values of DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR (either may be
// null): the address that is set; else the desktop's bus socket in the
// runtime folder, if `busSocketExists` says it is there; else nothing,
// and then no bus is used at all (nor one started).
std::optional<std::string> SessionBusAddress(const char* address, const char* runtimeDir,
                                             bool (*busSocketExists)(const std::string& path));

}  // namespace mekkoro::qt

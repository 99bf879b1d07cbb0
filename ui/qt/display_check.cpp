#include "ui/qt/display_check.h"

#include <cstdlib>

#ifdef MEKKORO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace mekkoro::qt {

namespace {
bool Set(const char* value) { return value != nullptr && *value != '\0'; }
}  // namespace

std::optional<std::string> DisplayProblem(const char* qtQpaPlatform, const char* display,
                                          const char* waylandDisplay) {
    if (Set(qtQpaPlatform) || Set(display) || Set(waylandDisplay)) return std::nullopt;
    return std::string(
        "mekkoro: no display found (DISPLAY is not set); run it in a desktop session "
        "or under a virtual one, e.g. xvfb-run build-run/ui/qt/mekkoro");
}

std::optional<std::string> DisplayProblem() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (auto problem = DisplayProblem(platform, display, wayland)) return problem;
#ifdef MEKKORO_HAVE_XCB
    if (!Set(platform) && !Set(wayland)) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const bool failed = xcb_connection_has_error(connection) != 0;
        xcb_disconnect(connection);
        if (failed) {
            return "mekkoro: cannot open display " + std::string(display) +
                   "; is the X server running and may this user connect to it?";
        }
    }
#endif
    return std::nullopt;
}

}  // namespace mekkoro::qt

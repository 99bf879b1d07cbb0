/*
 * Decides, before Qt starts, which display platform can open the window, and puts the reason into
 * one line when none can. The environment gives an ordered list of candidates, and each Wayland or
 * X candidate is tried through a probe until one raises no problem. Callers may pass their own
 * environment and probes; the overload without arguments uses the real ones, may also rewrite
 * QT_QPA_PLATFORM, and remembers the screen size for ScreenSeenByCheck. It therefore has to run
 * before the application object is made and before that size is asked for.
 */
#include "ui/qt/display_check.h"

#include "ui/qt/call_within.h"
#include "ui/qt/wayland/output_size.h"
#include "ui/qt/wayland/wayland_decoration.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include <unistd.h>

#ifdef MEKKORO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace mekkoro::qt {

namespace {

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

std::string Text(const char* value) { return Set(value) ? value : ""; }

// Without a colon, find gives npos and substr returns the whole entry.
std::string NameOf(const std::string& platform) {
    return platform.substr(0, platform.find(':'));  // "xcb:arguments"
}

// The platforms Qt tries, in its order: those QT_QPA_PLATFORM lists, or
// Wayland first in a Wayland session and then X11, the default.
std::vector<std::string> Platforms(const DisplayEnvironment& env) {
    std::vector<std::string> names;
    if (Set(env.QtQpaPlatform)) {
        std::stringstream list(env.QtQpaPlatform);
        for (std::string name; std::getline(list, name, ';');) {
            // Entries keep their arguments, because the chosen one may go back into
            // QT_QPA_PLATFORM. Empty ones are skipped: "xcb;;wayland" gives two names.
            if (!NameOf(name).empty()) names.push_back(name);
        }
        // A list of nothing but separators falls through to the defaults, so the result is never
        // empty and callers may take front() unchecked.
        if (!names.empty()) return names;
    }
    if (Set(env.WaylandDisplay) || Text(env.SessionType) == "wayland") names.emplace_back("wayland");
    names.emplace_back("xcb");
    return names;
}

// Where libwayland connects; nothing without a runtime folder.
std::optional<std::string> WaylandSocketPath(const DisplayEnvironment& env) {
    // With the display unset and a runtime folder of /run/user/1000 the result is
    // /run/user/1000/wayland-0. An absolute name needs no runtime folder, so it is returned before
    // that is looked at.
    const std::string name = Set(env.WaylandDisplay) ? env.WaylandDisplay : "wayland-0";
    if (name.front() == '/') return name;
    if (!Set(env.RuntimeDir)) return std::nullopt;
    return std::string(env.RuntimeDir) + "/" + name;
}

std::optional<std::string> WaylandProblem(const DisplayEnvironment& env,
                                          const DisplayProbes& probes) {
    if (Set(env.WaylandSocket)) return std::nullopt;  // a connection handed over
    const std::optional<std::string> socket = WaylandSocketPath(env);
    if (!socket)
        return std::string("mekkoro: cannot reach the Wayland compositor: XDG_RUNTIME_DIR is not set");
    const std::string& path = *socket;
    switch (probes.WaylandAnswers(path)) {
        case WaylandAnswer::Answers:
            return std::nullopt;
        case WaylandAnswer::Silent:
            // Whole seconds by integer division: 3000 ms reads as "3 s", while a limit under a
            // second would read as 0.
            return "mekkoro: the Wayland compositor at " + path + " does not answer (waited " +
                   std::to_string(AnswerTime.count() / 1000) + " s)";
        case WaylandAnswer::Unreachable:
            break;
    }
    return "mekkoro: cannot connect to the Wayland compositor at " + path +
           "; is it running?";
}

// Writes `screen` only when no problem is found, so a caller never gets the size of a screen that
// was turned down.
std::optional<std::string> XProblem(const DisplayEnvironment& env, const DisplayProbes& probes,
                                    std::optional<ScreenPixels>* screen) {
    if (!Set(env.Display)) {
        return std::string(
            "mekkoro: no display found (DISPLAY is not set); run it in a desktop session "
            "or under a virtual one, e.g. xvfb-run build-run/ui/qt/mekkoro");
    }
    const XAnswer answer = probes.ConnectX(env.Display);
    // Has to come before the Connected test: a silent answer also has Connected false and would
    // otherwise be reported as a server that cannot be opened.
    if (answer.Silent) {
        return "mekkoro: display " + std::string(env.Display) + " does not answer (waited " +
               std::to_string(AnswerTime.count() / 1000) + " s)";
    }
    if (!answer.Connected) {
        return "mekkoro: cannot open display " + std::string(env.Display) +
               "; is the X server running and may this user connect to it?";
    }
    // Checked before the colours, since for a screen the server lacks Depth and DirectColours
    // still hold their defaults.
    if (answer.Screen < 0 || answer.Screen >= answer.ScreenCount) {
        return "mekkoro: display " + std::string(env.Display) + " names screen " +
               std::to_string(answer.Screen) + ", but its X server has " +
               std::to_string(answer.ScreenCount) + " screen(s)";
    }
    if (!answer.DirectColours) {
        return "mekkoro: display " + std::string(env.Display) + " has " +
               std::to_string(answer.Depth) +
               "-bit colour from a palette, which cannot be drawn on; it needs 15 bits or more";
    }
    if (answer.Size.Width > 0 && answer.Size.Height > 0) *screen = answer.Size;
    return std::nullopt;
}

WaylandAnswer WaylandAnswers(const std::string& path) {
    const std::optional<Announced> announced = AskAnnouncements(path, AnswerTime);
    // No result means the socket could not be asked at all; an incomplete one means that it was
    // reached but did not finish within AnswerTime.
    if (!announced) return WaylandAnswer::Unreachable;
    return announced->Complete ? WaylandAnswer::Answers : WaylandAnswer::Silent;
}

#ifdef MEKKORO_HAVE_XCB
// The depth and class of the screen's default visual.
void ReadVisual(xcb_connection_t* connection, int screenNumber, XAnswer* answer) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // xcb offers the screens only through an iterator, so the wanted one is reached by stepping;
    // rem falls to 0 when the number is too high, and the answer then keeps its defaults.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return;
    const xcb_screen_t* screen = screens.data;
    answer->Depth = screen->root_depth;
    answer->Size = {screen->width_in_pixels, screen->height_in_pixels};
    for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0;
         xcb_depth_next(&depths)) {
        for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data);
             visuals.rem > 0; xcb_visualtype_next(&visuals)) {
            // The root visual is known only by its id; its class is found by searching the visuals
            // of each depth.
            if (visuals.data->visual_id != screen->root_visual) continue;
            answer->DirectColours = visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                                    visuals.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR;
            return;
        }
    }
}
#endif

XAnswer ConnectXUnbounded(const char* display) {
    XAnswer answer;
#ifdef MEKKORO_HAVE_XCB
    xcb_connection_t* connection = xcb_connect(display, &answer.Screen);
    const int error = xcb_connection_has_error(connection);
    answer.Connected = error == 0;
    if (answer.Connected) {
        answer.ScreenCount = xcb_setup_roots_length(xcb_get_setup(connection));
        ReadVisual(connection, answer.Screen, &answer);
    }
    // xcb_connect returns an object even on failure, and that too must be disconnected, hence no
    // test of `error` here.
    xcb_disconnect(connection);
    // A screen the server lacks fails the connection itself; the same
    // display without the screen tells how many it has.
    char* host = nullptr;
    int number = 0;
    if (error == XCB_CONN_CLOSED_INVALID_SCREEN &&
        xcb_parse_display(display, &host, &number, nullptr) != 0) {
        // For ":0.3" this makes ":0". Screen keeps the 3 from the first attempt, so with one
        // screen on the server XProblem can say that screen 3 was named but only 1 exists.
        const std::string bare = std::string(host) + ":" + std::to_string(number);
        connection = xcb_connect(bare.c_str(), nullptr);
        answer.Connected = xcb_connection_has_error(connection) == 0;
        if (answer.Connected)
            answer.ScreenCount = xcb_setup_roots_length(xcb_get_setup(connection));
        xcb_disconnect(connection);
    }
    std::free(host);
#else
    // Without the headers Qt's own check has to do.
    (void)display;
    answer.Connected = true;
    answer.ScreenCount = 1;
#endif
    return answer;
}

// A server that takes the connection and never finishes its greeting (or
// sends garbage that promises more) holds xcb_connect for ever.
XAnswer ConnectX(const char* display) {
    // The call gets its own copy of the name, so it does not depend on the caller's pointer while
    // it runs on past the time limit.
    const std::string name = display;
    if (const std::optional<XAnswer> answer =
            CallWithin(AnswerTime, [name] { return ConnectXUnbounded(name.c_str()); }))
        return *answer;
    XAnswer silent;
    silent.Silent = true;
    return silent;
}

}  // namespace

namespace {

// The first platform that works, or the first one's problem.
struct Choice {
    // Exactly one of Platform and Problem is set, because there is at least one candidate to try.
    std::optional<std::string> Platform;
    std::optional<std::string> Problem;
    std::optional<ScreenPixels> Screen;
};

Choice Choose(const DisplayEnvironment& env, const DisplayProbes& probes) {
    std::optional<std::string> first;
    for (const std::string& platform : Platforms(env)) {
        const std::string name = NameOf(platform);
        std::optional<std::string> problem;
        std::optional<ScreenPixels> screen;
        // A prefix test, so that variants such as "wayland-egl" are probed as well.
        if (name.rfind("wayland", 0) == 0) {
            problem = WaylandProblem(env, probes);
        } else if (name == "xcb") {
            problem = XProblem(env, probes, &screen);
        }
        // Any other platform (offscreen, vnc, ...) is the user's choice.
        if (!problem) return {platform, std::nullopt, screen};
        // Only the first failure is kept: if Wayland and then X fail, the user reads about
        // Wayland, the platform preferred.
        if (!first) first = problem;
    }
    return {std::nullopt, first, std::nullopt};
}

// Empty until DisplayProblem() has run; each run replaces it, also when no platform works.
std::optional<ScreenPixels> checkedScreen;

}  // namespace

std::optional<std::string> DisplayProblem(const DisplayEnvironment& env,
                                          const DisplayProbes& probes) {
    return Choose(env, probes).Problem;
}

std::optional<std::string> WorkingPlatform(const DisplayEnvironment& env,
                                           const DisplayProbes& probes) {
    return Choose(env, probes).Platform;
}

std::optional<std::string> WaylandSocketFirst(const DisplayEnvironment& env) {
    const std::vector<std::string> platforms = Platforms(env);
    // A connection handed over has no path to give, so it counts as nothing here.
    if (Set(env.WaylandSocket) || platforms.front().rfind("wayland", 0) != 0) return std::nullopt;
    return WaylandSocketPath(env);
}

// The pointers lead into the process's environment and are not copies; changing a variable may
// invalidate its pointer.
DisplayEnvironment CurrentDisplayEnvironment() {
    DisplayEnvironment env;
    env.QtQpaPlatform = std::getenv("QT_QPA_PLATFORM");
    env.Display = std::getenv("DISPLAY");
    env.WaylandDisplay = std::getenv("WAYLAND_DISPLAY");
    env.WaylandSocket = std::getenv("WAYLAND_SOCKET");
    env.SessionType = std::getenv("XDG_SESSION_TYPE");
    env.RuntimeDir = std::getenv("XDG_RUNTIME_DIR");
    return env;
}

std::optional<std::string> DisplayProblem() {
    const DisplayEnvironment env = CurrentDisplayEnvironment();
    const Choice choice = Choose(env, DisplayProbes{WaylandAnswers, ConnectX});
    // The variable is left alone when the first candidate works. After this call env.QtQpaPlatform
    // may be stale, and nothing below reads it.
    if (choice.Platform && *choice.Platform != Platforms(env).front())
        ::setenv("QT_QPA_PLATFORM", choice.Platform->c_str(), 1);
    checkedScreen = choice.Screen;
    // Choose learns a size only from an X server, so for Wayland the compositor is asked
    // separately. With a connection handed over the size stays unknown.
    if (choice.Platform && NameOf(*choice.Platform).rfind("wayland", 0) == 0 &&
        !Set(env.WaylandSocket)) {
        if (const std::optional<std::string> socket = WaylandSocketPath(env))
            checkedScreen = AskLargestOutput(*socket, AnswerTime);
    }
    return choice.Problem;
}

std::optional<ScreenPixels> ScreenSeenByCheck() { return checkedScreen; }

}  // namespace mekkoro::qt

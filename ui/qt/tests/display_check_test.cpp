// The check made before Qt starts: one line, only when no platform can
// open the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/qt/display_check.h"

namespace mekkoro::testing {
namespace {

// The servers a case has: the Wayland sockets that answer and, for X, the
// screens of the server behind every display name (none: no server).
struct Servers {
    // Full paths, since the probe compares whole strings: a bare "wayland-0" here would match
    // nothing.
    std::vector<std::string> wayland;
    int xScreens = 0;
    int depth = 24;
    bool palette = false;  // the X screens' colours come from a palette
    // Sockets that take a connection and never answer, and whether the X
    // server behind every display name is such a one.
    std::vector<std::string> silentWayland = {};
    // Overrides the X fields above: the answer then says only that the server is silent, whatever
    // screen count the set gives.
    bool xSilent = false;
};

// One row of the table. A row with a problem expects that no platform is found; a row without one
// expects a platform, whose name is compared only when the row gives it.
struct DisplayCase {
    const char* name;
    qt::DisplayEnvironment env;
    Servers servers;
    // The start of the one line, or null when the window can open.
    const char* problem;
    // Where it can, the platform it opens on; null when Qt's first choice.
    const char* platform = nullptr;
};

class DisplayCheck : public ::testing::TestWithParam<DisplayCase> {};

// GoogleTest builds the test's name from this, so each row needs a name of its own made of letters
// and digits.
std::string DisplayCaseName(const ::testing::TestParamInfo<DisplayCase>& param) {
    return param.param.name;
}

// Builds probes that answer from `servers` alone, so that no case depends on the machine's real
// sockets or displays. Each lambda holds its own copy of the set and stays valid after the
// argument is gone.
qt::DisplayProbes ProbesFor(const Servers& servers) {
    const auto has = [](const std::vector<std::string>& paths, const std::string& path) {
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    return {[servers, has](const std::string& path) {
                // The answering sockets are searched first, then the silent ones; a path in
                // neither list is unreachable, as /run/user/7/wayland-9 is with WaylandOnly.
                if (has(servers.wayland, path)) return qt::WaylandAnswer::Answers;
                if (has(servers.silentWayland, path)) return qt::WaylandAnswer::Silent;
                return qt::WaylandAnswer::Unreachable;
            },
            [servers](const char* display) {
                qt::XAnswer answer;
                if (servers.xSilent) {
                    // Returned at once, so the other fields keep their defaults.
                    answer.Silent = true;
                    return answer;
                }
                answer.Connected = servers.xScreens > 0;
                answer.ScreenCount = servers.xScreens;
                answer.Depth = servers.depth;
                answer.DirectColours = !servers.palette;
                const std::string name(display);
                const auto dot = name.rfind('.');
                // Only a dot after the last colon starts a screen number: ":0.2" has its colon at
                // 0 and its dot at 2, so Screen becomes 2, while ":0" leaves the field at its
                // default. In "a.b:0" the dot belongs to the host and is passed over. stoi throws
                // on text without a number, so a case's display name needs digits after that dot.
                if (dot != std::string::npos && dot > name.rfind(':'))
                    answer.Screen = std::stoi(name.substr(dot + 1));
                return answer;
            }};
}

TEST_P(DisplayCheck, ComplainsInOneLineOnlyWhenNoPlatformCanOpenTheWindow) {
    const DisplayCase& c = GetParam();
    const auto problem = qt::DisplayProblem(c.env, ProbesFor(c.servers));
    // Has to be an ASSERT: the checks below hand c.problem to rfind, which must not get a null
    // pointer.
    ASSERT_EQ(problem.has_value(), c.problem != nullptr) << problem.value_or("");
    if (problem) {
        // rfind from position 0 can match only at the start, so this tests a prefix and leaves the
        // rest of the line free, such as what follows "cannot open display :0;".
        EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
        EXPECT_EQ(problem->find('\n'), std::string::npos) << "one line";
    }
    // Asked with the same environment and servers, the two functions must agree: there is a
    // platform exactly where there is no problem.
    const auto platform = qt::WorkingPlatform(c.env, ProbesFor(c.servers));
    EXPECT_EQ(platform.has_value(), c.problem == nullptr);
    if (platform && c.platform != nullptr) {
        EXPECT_EQ(*platform, c.platform);
    }
}

// A null argument means the variable is unset, "" that it is set but empty; NothingSet and
// AllEmpty expect the same line for both. The runtime folder is the same throughout, so a bare
// "wayland-1" has to be looked up as /run/user/7/wayland-1, the form the server sets list.
qt::DisplayEnvironment Env(const char* platform, const char* display, const char* wayland,
                           const char* session = nullptr) {
    qt::DisplayEnvironment env;
    env.QtQpaPlatform = platform;
    env.Display = display;
    env.WaylandDisplay = wayland;
    env.SessionType = session;
    env.RuntimeDir = "/run/user/7";
    return env;
}

// The sets are filled by position: answering sockets, X screens, depth, palette, silent sockets,
// silent X. A field added in the middle of Servers would shift the values here.
const Servers NoServers{};
const Servers XOnly{{}, 1};
const Servers WaylandOnly{{"/run/user/7/wayland-0", "/run/user/7/wayland-1"}, 0};
// Screens count from 0, so with two of them ":0.1" is the last that exists and ":0.2" the first
// that must be refused.
const Servers Both{{"/run/user/7/wayland-0"}, 2};
const Servers XPalette{{}, 1, 8, true};
// Fewer than 24 bits without a palette must still be accepted: it is the palette that rules a
// screen out.
const Servers XSixteenBits{{}, 1, 16, false};
const Servers WaylandAndXPalette{{"/run/user/7/wayland-0"}, 1, 8, true};
const Servers SilentWaylandOnly{{}, 0, 24, false, {"/run/user/7/wayland-0"}};
// Used twice: with no platform chosen the window must move on to X, but with "wayland" chosen the
// silence is a problem although X would answer.
const Servers SilentWaylandAndX{{}, 1, 24, false, {"/run/user/7/wayland-0"}};
const Servers SilentX{{}, 1, 24, false, {}, true};
const Servers SilentXAndWayland{{"/run/user/7/wayland-0"}, 1, 24, false, {}, true};

// NothingSet and AllEmpty run with servers that do answer, which shows that a display must be
// named, or the session type be "wayland", before one is tried. A list such as "wayland;xcb" may
// fall through to its next entry, and when nothing in it answers the line is about the first, as
// ListNothingAnswers expects. A single chosen platform has no such way out.
INSTANTIATE_TEST_SUITE_P(
    Environments, DisplayCheck,
    ::testing::Values(
        DisplayCase{"NothingSet", Env(nullptr, nullptr, nullptr), Both,
                    "mekkoro: no display found (DISPLAY is not set)"},
        DisplayCase{"AllEmpty", Env("", "", ""), Both,
                    "mekkoro: no display found (DISPLAY is not set)"},
        DisplayCase{"X11", Env(nullptr, ":0", nullptr), XOnly, nullptr},
        DisplayCase{"X11Dead", Env(nullptr, ":0", nullptr), NoServers,
                    "mekkoro: cannot open display :0;"},
        DisplayCase{"X11SecondScreen", Env(nullptr, ":0.1", nullptr), Both, nullptr},
        DisplayCase{"X11NoThirdScreen", Env(nullptr, ":0.2", nullptr), Both,
                    "mekkoro: display :0.2 names screen 2, but its X server has 2 screen(s)"},
        DisplayCase{"X11PaletteColours", Env(nullptr, ":0", nullptr), XPalette,
                    "mekkoro: display :0 has 8-bit colour from a palette, which cannot be drawn on"},
        DisplayCase{"X11SixteenBitColours", Env(nullptr, ":0", nullptr), XSixteenBits, nullptr},
        DisplayCase{"X11PaletteButWaylandFirst", Env("wayland;xcb", ":0", nullptr),
                    WaylandAndXPalette, nullptr},
        DisplayCase{"Wayland", Env(nullptr, nullptr, "wayland-1"), WaylandOnly, nullptr},
        DisplayCase{"WaylandDeadNoX", Env(nullptr, nullptr, "wayland-9"), WaylandOnly,
                    "mekkoro: cannot connect to the Wayland compositor at /run/user/7/wayland-9"},
        DisplayCase{"WaylandDeadXAlive", Env(nullptr, ":0", "wayland-9"), XOnly, nullptr},
        DisplayCase{"WaylandAbsolutePath", Env(nullptr, nullptr, "/run/user/7/wayland-0"),
                    WaylandOnly, nullptr},
        DisplayCase{"WaylandSessionDefaultSocket", Env(nullptr, nullptr, nullptr, "wayland"),
                    WaylandOnly, nullptr},
        DisplayCase{"WaylandChosenNoCompositor", Env("wayland", ":0", nullptr), XOnly,
                    "mekkoro: cannot connect to the Wayland compositor at /run/user/7/wayland-0"},
        DisplayCase{"WaylandChosenWithArguments", Env("wayland-egl:x", nullptr, "wayland-1"),
                    WaylandOnly, nullptr},
        DisplayCase{"ListFallsBackToX11", Env("wayland;xcb", ":0", nullptr), XOnly, nullptr},
        DisplayCase{"ListNothingAnswers", Env("wayland;xcb", ":0", nullptr), NoServers,
                    "mekkoro: cannot connect to the Wayland compositor"},
        DisplayCase{"XcbChosenNoDisplay", Env("xcb", nullptr, "wayland-0"), WaylandOnly,
                    "mekkoro: no display found (DISPLAY is not set)"},
        DisplayCase{"WaylandSilentNoX", Env(nullptr, nullptr, "wayland-0"), SilentWaylandOnly,
                    "mekkoro: the Wayland compositor at /run/user/7/wayland-0 does not answer"},
        // Qt would hang on the compositor: the window opens on X instead.
        DisplayCase{"WaylandSilentXAlive", Env(nullptr, ":0", "wayland-0"), SilentWaylandAndX,
                    nullptr, "xcb"},
        DisplayCase{"WaylandChosenSilent", Env("wayland", ":0", nullptr), SilentWaylandAndX,
                    "mekkoro: the Wayland compositor at /run/user/7/wayland-0 does not answer"},
        DisplayCase{"X11Silent", Env(nullptr, ":0", nullptr), SilentX,
                    "mekkoro: display :0 does not answer"},
        DisplayCase{"X11SilentWaylandLater", Env("xcb;wayland", ":0", "wayland-0"),
                    SilentXAndWayland, nullptr, "wayland"},
        DisplayCase{"ListKeepsArguments", Env("wayland;xcb:a=1", ":0", nullptr), XOnly, nullptr,
                    "xcb:a=1"},
        DisplayCase{"Offscreen", Env("offscreen", nullptr, nullptr), NoServers, nullptr},
        DisplayCase{"OffscreenOnly", Env("offscreen", "", ""), NoServers, nullptr}),
    DisplayCaseName);

// Stands outside the table because Env fills in RuntimeDir for each environment. The compositor's
// sockets do answer in this set, so the complaint has to come from the missing folder, and the
// line must name the variable to set.
TEST(DisplayCheckRuntimeDir, WaylandWithoutRuntimeFolderSaysWhy) {
    qt::DisplayEnvironment env = Env("wayland", nullptr, "wayland-0");
    env.RuntimeDir = nullptr;
    const auto problem = qt::DisplayProblem(env, ProbesFor(WaylandOnly));
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("XDG_RUNTIME_DIR"), std::string::npos) << *problem;
}

// WAYLAND_SOCKET holds the descriptor of a connection that is already open, so there is no path to
// try. With NoServers the probes reach nothing, and the check must pass all the same.
TEST(DisplayCheckRuntimeDir, HandedOverWaylandSocketNeedsNoCheck) {
    qt::DisplayEnvironment env = Env("wayland", nullptr, nullptr);
    env.WaylandSocket = "5";
    EXPECT_FALSE(qt::DisplayProblem(env, ProbesFor(NoServers)).has_value());
}

}  // namespace
}  // namespace mekkoro::testing

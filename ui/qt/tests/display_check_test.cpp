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
    // Full socket paths, compared as whole strings with what the check asks for, so a bare name
    // such as wayland-0 would not match.
    std::vector<std::string> wayland;
    // Zero stands for no X server. With a positive count the fake connects for whatever display
    // name it is given, so the number after the colon plays no part.
    int xScreens = 0;
    // Handed on to the check as the screens' colour depth; cases that don't care about colour keep
    // this value.
    int depth = 24;
    bool palette = false;  // the X screens' colours come from a palette
};

struct DisplayCase {
    const char* name;
    qt::DisplayEnvironment env;
    Servers servers;
    // The start of the one line, or null when the window can open.
    const char* problem;
};

class DisplayCheck : public ::testing::TestWithParam<DisplayCase> {};

std::string DisplayCaseName(const ::testing::TestParamInfo<DisplayCase>& param) {
    return param.param.name;
}

// Builds the two fake probes the check calls in place of real connections: one looks a socket path
// up in the list, the other describes the X server. Both lambdas copy the servers, so the probes
// stay valid after the argument has gone.
qt::DisplayProbes ProbesFor(const Servers& servers) {
    return {[servers](const std::string& path) {
                return std::find(servers.wayland.begin(), servers.wayland.end(), path) !=
                       servers.wayland.end();
            },
            [servers](const char* display) {
                qt::XAnswer answer;
                // Connected and ScreenCount come from one number, so a case cannot have a server
                // that answers but has no screens.
                answer.Connected = servers.xScreens > 0;
                answer.ScreenCount = servers.xScreens;
                answer.Depth = servers.depth;
                // The case states the palette and the answer states the opposite, hence the
                // negation.
                answer.DirectColours = !servers.palette;
                const std::string name(display);
                const auto dot = name.rfind('.');
                // A dot names a screen only when it comes after the last colon. In ":0.2" the dot
                // is at 2 and the colon at 0, so Screen becomes 2; in "some.host:0" the dot comes
                // first and belongs to the host, so Screen keeps its default. A name without a
                // colon also keeps it, because rfind then returns npos, which no position exceeds.
                if (dot != std::string::npos && dot > name.rfind(':'))
                    answer.Screen = std::stoi(name.substr(dot + 1));
                return answer;
            }};
}

TEST_P(DisplayCheck, ComplainsInOneLineOnlyWhenNoPlatformCanOpenTheWindow) {
    const DisplayCase& c = GetParam();
    const auto problem = qt::DisplayProblem(c.env, ProbesFor(c.servers));
    // Stops the test on a mismatch. Past this line a reported problem means c.problem is not null,
    // so it can be handed to rfind below.
    ASSERT_EQ(problem.has_value(), c.problem != nullptr) << problem.value_or("");
    if (problem) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The tables can leave out the rest of the message.
        EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
        EXPECT_EQ(problem->find('\n'), std::string::npos) << "one line";
    }
}

// A null argument stands for a variable that is not set and "" for one set to nothing, and the
// tables use both. The runtime folder is fixed so that a relative socket name such as wayland-1
// becomes /run/user/7/wayland-1, the form the server lists use.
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

const Servers NoServers{};
const Servers XOnly{{}, 1};
const Servers WaylandOnly{{"/run/user/7/wayland-0", "/run/user/7/wayland-1"}, 0};
// Two screens, numbered 0 and 1: display :0.1 opens and :0.2 is one past the end.
const Servers Both{{"/run/user/7/wayland-0"}, 2};
const Servers XPalette{{}, 1, 8, true};
const Servers XSixteenBits{{}, 1, 16, false};
// The X screen here cannot be drawn on, so a case that passes with these servers shows that the
// Wayland entry was enough by itself.
const Servers WaylandAndXPalette{{"/run/user/7/wayland-0"}, 1, 8, true};

// Rows that differ in one setting belong together. The socket wayland-9 is in no list, so it is
// dead: with no DISPLAY that is reported, with a live X server it is not. A platform list fails
// only when none of its entries can open, and the Wayland line is then the one expected.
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
        DisplayCase{"Offscreen", Env("offscreen", nullptr, nullptr), NoServers, nullptr},
        DisplayCase{"OffscreenOnly", Env("offscreen", "", ""), NoServers, nullptr}),
    DisplayCaseName);

// The socket name is relative, so without a runtime folder there is no path to try, even though
// the servers include wayland-0. The message must name the variable, wherever in the line it
// stands.
TEST(DisplayCheckRuntimeDir, WaylandWithoutRuntimeFolderSaysWhy) {
    qt::DisplayEnvironment env = Env("wayland", nullptr, "wayland-0");
    env.RuntimeDir = nullptr;
    const auto problem = qt::DisplayProblem(env, ProbesFor(WaylandOnly));
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("XDG_RUNTIME_DIR"), std::string::npos) << *problem;
}

// WaylandSocket alone must satisfy the check: neither probe finds a server here, and still no
// problem may be reported.
TEST(DisplayCheckRuntimeDir, HandedOverWaylandSocketNeedsNoCheck) {
    qt::DisplayEnvironment env = Env("wayland", nullptr, nullptr);
    env.WaylandSocket = "5";
    EXPECT_FALSE(qt::DisplayProblem(env, ProbesFor(NoServers)).has_value());
}

}  // namespace
}  // namespace mekkoro::testing

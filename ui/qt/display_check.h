#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace mekkoro::qt {

// The environment variables that decide where Qt opens the window; each is
// the variable's value, or null.
struct DisplayEnvironment {
    const char* QtQpaPlatform = nullptr;
    const char* Display = nullptr;
    const char* WaylandDisplay = nullptr;
    const char* WaylandSocket = nullptr;
    const char* SessionType = nullptr;  // XDG_SESSION_TYPE
    const char* RuntimeDir = nullptr;   // XDG_RUNTIME_DIR
};

// A screen's size in device pixels.
struct ScreenPixels {
    int Width = 0;
    int Height = 0;
};

// What an X server says to a client that connects.
struct XAnswer {
    bool Connected = false;
    // Something took the connection but sent no whole answer in time.
    bool Silent = false;
    int Screen = 0;       // the screen the display name asks for
    int ScreenCount = 0;  // the screens the server has
    // The colour depth of that screen's default visual, and whether its
    // pixels are colours themselves (TrueColor or DirectColor) rather than
    // entries of a palette, which Qt cannot paint on.
    int Depth = 24;
    bool DirectColours = true;
    // That screen's size.
    ScreenPixels Size;
};

// What a Wayland socket does with a client that asks for the globals.
enum class WaylandAnswer { Unreachable, Silent, Answers };

// How the check reaches the display servers; tests hand in fakes.
struct DisplayProbes {
    std::function<WaylandAnswer(const std::string& socketPath)> WaylandAnswers;
    std::function<XAnswer(const char* display)> ConnectX;
};

// How long a display server may take to answer the check: Qt would wait
// for ever.
inline constexpr std::chrono::milliseconds AnswerTime{3000};

// Why the program cannot open its window, as one line for the terminal,
// or nothing when one of the platforms Qt is going to try will work. Qt
// itself would abort with a core dump instead, or hang.
std::optional<std::string> DisplayProblem(const DisplayEnvironment& env,
                                          const DisplayProbes& probes);

// The platform Qt should open the window on: the first of those it would
// try that works (as given, with its arguments), or nothing when none does.
std::optional<std::string> WorkingPlatform(const DisplayEnvironment& env,
                                           const DisplayProbes& probes);

// The same for this process's environment and the real servers. Where a
// platform Qt would try first does not answer and a later one works, Qt
// is sent to that one (QT_QPA_PLATFORM): it would hang on the first.
std::optional<std::string> DisplayProblem();

// The size of the screen the window opens on, where that check saw it
// (the X screen, or the compositor's largest output), else nothing.
std::optional<ScreenPixels> ScreenSeenByCheck();

// This process's environment.
DisplayEnvironment CurrentDisplayEnvironment();

// The socket of the Wayland compositor when Wayland is the platform Qt
// tries first, else nothing.
std::optional<std::string> WaylandSocketFirst(const DisplayEnvironment& env);

}  // namespace mekkoro::qt

#pragma once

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

// What an X server says to a client that connects.
struct XAnswer {
    bool Connected = false;
    int Screen = 0;       // the screen the display name asks for
    int ScreenCount = 0;  // the screens the server has
    // The colour depth of that screen's default visual, and whether its
    // pixels are colours themselves (TrueColor or DirectColor) rather than
    // entries of a palette, which Qt cannot paint on.
    int Depth = 24;
    bool DirectColours = true;
};

// How the check reaches the display servers; tests hand in fakes.
struct DisplayProbes {
    std::function<bool(const std::string& socketPath)> WaylandAnswers;
    std::function<XAnswer(const char* display)> ConnectX;
};

// Why the program cannot open its window, as one line for the terminal,
// or nothing when one of the platforms Qt is going to try will work. Qt
// itself would abort with a core dump instead.
std::optional<std::string> DisplayProblem(const DisplayEnvironment& env,
                                          const DisplayProbes& probes);

// The same for this process's environment and the real servers.
std::optional<std::string> DisplayProblem();

// This process's environment.
DisplayEnvironment CurrentDisplayEnvironment();

// The socket of the Wayland compositor when Wayland is the platform Qt
// tries first, else nothing.
std::optional<std::string> WaylandSocketFirst(const DisplayEnvironment& env);

}  // namespace mekkoro::qt

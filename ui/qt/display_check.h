#pragma once

#include <optional>
#include <string>

namespace mekkoro::qt {

// Why the program cannot open its window, as one line for the terminal,
// or nothing when a display (or an explicitly chosen Qt platform) is
// there. Each argument is the value of that environment variable, or null.
std::optional<std::string> DisplayProblem(const char* qtQpaPlatform, const char* display,
                                          const char* waylandDisplay);

// The same for this process's environment; with DISPLAY set it also tries
// to connect, so that a dead X server gets a clear line rather than Qt's
// abort.
std::optional<std::string> DisplayProblem();

}  // namespace mekkoro::qt

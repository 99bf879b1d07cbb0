#pragma once

namespace mekkoro::qt {

// Where Qt's messages go. The program prints nothing in normal use: only
// Qt's critical messages reach the terminal, unless QT_LOGGING_RULES is set,
// which lets every message through so that a broken session can be looked
// into. A fatal one ends the process with one line and status 1 instead of
// an abort and its core dump.
void InstallMessageHandler();

// Says, once for the whole run, that the display connection was lost.
// Qt's main thread and its Wayland event thread may both find it out and
// end the process right after; a second caller waits until the line is out.
void SayConnectionLost(const char* display);

}  // namespace mekkoro::qt

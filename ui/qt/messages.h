#pragma once

namespace mekkoro::qt {

// Where Qt's messages go. The program prints nothing in normal use: only
// Qt's critical messages reach the terminal, unless QT_LOGGING_RULES is set,
// which lets every message through so that a broken session can be looked
// into. A fatal one ends the process with one line and status 1 instead of
// an abort and its core dump.
void InstallMessageHandler();

}  // namespace mekkoro::qt

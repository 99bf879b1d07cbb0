#pragma once

class QWidget;

namespace mekkoro::qt {

// Closes the window, and so runs its shutdown, when the desktop session
// ends: on the session manager's request and on SIGTERM or SIGHUP, which
// a logout sends to the programs it leaves running.
void CloseOnSessionEnd(QWidget& window);

// Runs the application's event loop; when the display connection breaks
// under it (the X server or the Wayland compositor died, or the session
// with it) the process says so in one line as Qt ends it.
int RunEventLoop();

}  // namespace mekkoro::qt

#pragma once

class QWidget;

namespace mekkoro::qt {

// Closes the window, and so runs its shutdown, when the desktop session
// ends: on the session manager's request and on SIGTERM or SIGHUP, which
// a logout sends to the programs it leaves running.
void CloseOnSessionEnd(QWidget& window);

}  // namespace mekkoro::qt

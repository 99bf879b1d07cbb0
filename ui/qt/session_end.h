#pragma once

class QWidget;

namespace mekkoro::qt {

// Closes the window, and so runs its shutdown, when the desktop session
// ends: on the session manager's request and on SIGTERM or SIGHUP, which
// a logout sends to the programs it leaves running.
void CloseOnSessionEnd(QWidget& window);

// Has the process say so in one line when it ends because its display
// connection broke (the X server died, or the user's session with it).
void ReportLostDisplay();

}  // namespace mekkoro::qt

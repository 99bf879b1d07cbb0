#pragma once

namespace mekkoro::qt {

// What the process settles before its QApplication exists: it talks to
// nothing but its display, and its menu bar stays inside the window.
void PrepareApplication();

}  // namespace mekkoro::qt

#pragma once

class QWidget;

namespace mekkoro::qt {

// Ends the program with one line where the desktop's scale is one at which
// not one frame of the robot fits on the screen, now or when it changes
// while `window` is open: Qt would lay the window out at that scale and ask
// for more memory than the screen could ever show (and, past 2 GB of
// pixels, write beyond what it got).
void EndWhereScaleCannotBeShown(QWidget& window);

}  // namespace mekkoro::qt

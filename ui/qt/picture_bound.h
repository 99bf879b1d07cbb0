#pragma once

#include <QtGlobal>

class QScreen;

namespace mekkoro::qt {

// The largest scale the robot's pictures are made at on `screen`: where a
// frame at the box's scale would not fit on the screen, the pictures are
// made only as large as the screen can show, and the rest of the box is
// black. Without a screen, no bound.
qreal PictureScaleShown(const QScreen* screen, qreal scale);

}  // namespace mekkoro::qt

#pragma once

// A device scene's rectangles as Qt's, and back: a DeviceRect's right and
// bottom lie just outside, a QRect's inside.

#include <QRect>

#include "ui/device_scene.h"

namespace mekkoro::qt {

inline QRect QRectOf(const DeviceRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

inline DeviceRect DeviceRectOf(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace mekkoro::qt

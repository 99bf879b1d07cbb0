#include "ui/qt/picture_bound.h"

#include "ui/qt/start_conditions.h"

#include <QScreen>

#include <algorithm>
#include <cmath>

namespace mekkoro::qt {

qreal PictureScaleShown(const QScreen* screen, qreal scale) {
    if (screen == nullptr) return scale;
    const qreal ratio = screen->devicePixelRatio();
    const QSize size = screen->geometry().size();
    const ScreenPixels device{static_cast<int>(std::floor(size.width() * ratio)),
                              static_cast<int>(std::floor(size.height() * ratio))};
    if (device.Width <= 0 || device.Height <= 0) return scale;
    // At least 1: a frame at its own size is always to be had.
    return std::min(scale, std::max<qreal>(1, LargestScaleShown(device)));
}

}  // namespace mekkoro::qt

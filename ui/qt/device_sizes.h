#pragma once

// The window's sizes in device pixels, as the stage's painters take them.

#include <QSize>
#include <QWidget>
#include <QWindow>

#include <cmath>

#include "ui/device_scene.h"

namespace mekkoro::qt {

// Device pixels per pixel of Qt's in the window's buffers: the window's
// own. On Wayland, when an output's scale changes, Qt 6.4 tells the
// widgets the output's new ratio but keeps drawing the window's buffers at
// the old one, which the compositor then scales.
inline qreal DeviceRatioOf(const QWidget& window) {
    if (const QWindow* handle = window.windowHandle()) return handle->devicePixelRatio();
    return window.devicePixelRatioF();
}

// Enough device pixels to cover a client area of `size`.
inline QSize DeviceSizeOf(const QSize& size, qreal ratio) {
    return QSize(static_cast<int>(std::ceil(size.width() * ratio)),
                 static_cast<int>(std::ceil(size.height() * ratio)));
}

// The sprite box in device pixels at `ratio`, as the painters' frames are
// made. One pixel to spare: a box whose edges round outwards shows black
// there.
inline QSize SpriteDeviceSizeOf(const QWidget& sprite, qreal ratio) {
    return {ToDevice(sprite.width(), ratio) + 1, ToDevice(sprite.height(), ratio) + 1};
}

}  // namespace mekkoro::qt

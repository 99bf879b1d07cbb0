#pragma once

// What the window tests see of a Wayland compositor behind the window,
// where there is one (a weston started with --debug, which lets any
// client take screenshots; see wayland/on_wayland.py).

#include <QImage>
#include <QRect>
#include <QSize>

namespace mekkoro::testing {

bool OnWayland();
// The compositor's whole output as it shows it now, or a null image when
// no screenshot could be taken.
QImage CompositorShot();
// Where a client area of `size` device pixels lies in `shot`: found by
// the clock panel's blue, which ends in its bottom-right corner; empty
// when no such corner is in the picture.
QRect FindClientArea(const QImage& shot, QSize size, int panelWidth);

}  // namespace mekkoro::testing

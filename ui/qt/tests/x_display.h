#pragma once

// What the window tests do to the X server behind the window, where there
// is one (the xcb platform); nothing on the offscreen platform.

#include <QRect>

class QWidget;

namespace mekkoro::testing {

bool OnX();
// Lets the server answer everything sent so far and Qt deal with the
// events that came back.
void SettleX();
// Has the server clear the stage window of `client` and expose it whole.
void ExposeAll(QWidget& client);
// Maps a window of another client over `rect` (root coordinates, device
// pixels), then takes it away again.
void CoverAndUncover(const QRect& rect);
// The X window ids of `client`'s children, bottom to top.
QList<unsigned long> ChildWindows(QWidget& client);

}  // namespace mekkoro::testing

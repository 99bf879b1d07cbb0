#pragma once

// Qt on X11 takes a new device pixel ratio from the desktop's settings
// (XSETTINGS' Xft/DPI) but leaves the window, its native children and its
// backing store at their old sizes in device pixels, drawn at the old
// ratio. This brings them up to the new one.

#include <QSize>

#include <initializer_list>

class QWidget;

namespace mekkoro::qt {

// The window keeps its size in Qt's pixels, `sizeAtOldRatio`, its native
// `children` their places, and all is drawn anew.
void RedrawAtNewRatio(QWidget& window, QSize sizeAtOldRatio,
                      std::initializer_list<QWidget*> children);

}  // namespace mekkoro::qt

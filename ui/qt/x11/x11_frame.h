#pragma once

#include <QMargins>

#include <optional>

class QWidget;

namespace mekkoro::qt {

// The frame the window manager will put around this top-level window,
// asked for before the window is first shown (_NET_REQUEST_FRAME_EXTENTS),
// so that start-up can read the window's outer size as the user will see
// it. Nothing on other platforms, or with a window manager that does not
// answer.
std::optional<QMargins> AskFrameExtents(QWidget& window);

// Whether the X11 window manager publishes the frames it draws
// (_NET_FRAME_EXTENTS among what it supports), from which Qt learns them.
bool PublishesFrameExtents();

}  // namespace mekkoro::qt

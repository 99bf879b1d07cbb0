#pragma once

#include <QIcon>

namespace mekkoro::qt {

// The window icon: the 16-pixel design icon for title bars at their usual
// size, and the rendered face at 32 to 256 pixels for high-dpi title bars,
// task switchers and docks.
QIcon WindowIcon();

// The sizes beyond 16 that the program carries.
inline constexpr int DesktopIconSizes[] = {32, 48, 64, 128, 256};

}  // namespace mekkoro::qt

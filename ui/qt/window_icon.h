#pragma once

#include <QIcon>

#include <cstddef>
#include <optional>

namespace mekkoro::qt {

// The window icon: the 16-pixel design icon for title bars at their usual
// size, and the rendered face at 32 to 256 pixels for high-dpi title bars,
// task switchers and docks.
QIcon WindowIcon();

// The icon to hand to the window: every size where memory is plentiful;
// under a limit on address space the 16-pixel one alone, since Qt copies
// every size it is given into one buffer whose allocation it never checks;
// nothing where not even that buffer can be had (the window goes without).
std::optional<QIcon> WindowIconToBeHad(bool addressSpaceLimited);

// The bytes the window system's copy of `icon` takes: a width, a height
// and 32 bits a pixel for each of its sizes.
std::size_t IconCopyBytes(const QIcon& icon);

// The sizes beyond 16 that the program carries.
inline constexpr int DesktopIconSizes[] = {32, 48, 64, 128, 256};

}  // namespace mekkoro::qt

#pragma once

// What sway's layout tree says of one floating window: its box with sway's
// frame, the size of what the window draws inside it, and the usable area
// of its workspace (the output less any bars). A Wayland client cannot
// learn any of this from the protocol.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>

namespace mekkoro::qt {

struct SwayWindow {
    std::int64_t Id = 0;
    QRect Outer;   // frame and title bar included, in layout coordinates
    QSize Inner;   // the window's own surface
    QRect Area;    // its workspace

    // sway's frame around the window's own surface.
    QSize Frame() const { return Outer.size() - Inner; }
};

// The floating window of process `pid` in a GET_TREE answer, or nothing
// (not floating, not sway's tree, not found).
std::optional<SwayWindow> FindFloatingWindow(const QByteArray& treeJson, std::int64_t pid);

// Where an outer box of `size` goes so that it lies in `area`, as sway
// places a new floating window: centred; one larger than the area keeps
// its top and left edges on the area's. Nothing when the box at `at`
// already lies in the area.
std::optional<QPoint> PlaceWithin(QPoint at, QSize size, const QRect& area);

}  // namespace mekkoro::qt

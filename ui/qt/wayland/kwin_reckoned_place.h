#pragma once

// Where the window is taken to be under KWin, which tells a client nothing
// of where its window is: where KWin put it when it was first shown (the
// usable area's centre, as KWin places a new window), until it is moved
// from here. A move by the user is not seen.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace mekkoro::qt {

class KwinReckonedPlace {
public:
    // `shown`: the window's outer size when it was first shown.
    explicit KwinReckonedPlace(QSize shown) : shown_(shown) {}

    // Where a window of outer size `outer` goes so that it lies within
    // `area`, centred as KWin places a new window; nothing where it already
    // lies there. The start place is reckoned on the first area asked
    // about, since the window's output is known only once it shows.
    std::optional<QPoint> Wanted(QSize outer, const QRect& area);
    // The window has been moved there.
    void MovedTo(QPoint place) { place_ = place; }

private:
    QSize shown_;
    std::optional<QPoint> place_;
};

}  // namespace mekkoro::qt

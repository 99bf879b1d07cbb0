#pragma once

// One way of showing the sprite box, wherever the frames cannot be shown
// as they are: the box drawn into one of two buffers of its own on a
// surface of its own, rounded out to whole pixels of the compositor's
// scale and clear where it leaves the client area (subsurfaces are not cut
// to their parent: beyond the window nothing would hide it). Each tick
// attaches a buffer, which the compositor gives back with a release.

#include <QImage>
#include <QPoint>
#include <QSize>

#include <functional>

#include "ui/qt/wayland/stage_surface.h"

namespace mekkoro::qt {

class CompositorGlobals;
class FrameStore;

class ComposedSprite {
public:
    ComposedSprite(const CompositorGlobals& globals, wl_surface* ground, int scale);

    void SetScale(int scale) { wl_surface_set_buffer_scale(surface_.Surface(), scale); }
    // Draws with `paint` (the picture, whose top-left lies at the point
    // given in the client area) into composed buffer `k` of `store`, at
    // `at` rounded down to the scale, `size` large; shown with the next
    // commit of the sprite's surface.
    void Show(int k, QPoint at, QSize size, FrameStore& store,
              const std::function<void(QImage&, QPoint)>& paint, int scale);
    // Nothing of the box shows: no buffer from the next commit of the
    // sprite's surface on.
    void Clear();
    // Commits the sprite's surface.
    void Commit() { wl_surface_commit(surface_.Surface()); }
    // Clear and Commit, where another way shows the box.
    void Unmap();

private:
    StageSurface surface_;
    bool mapped_ = false;
    QPoint at_;
};

}  // namespace mekkoro::qt

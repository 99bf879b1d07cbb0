/*
 * Holds the latest picture of one clock box and shows it on a subsurface over the stage. Take only
 * stores the picture and sets waiting_; Send copies it into a free shared-memory buffer, attaches
 * that, and commits the surface and then the ground. Where no buffer can be had, Send leaves
 * waiting_ set, so a later call sends whatever picture is the latest by then.
 */
#include "ui/qt/wayland/clock_box_surfaces.h"

#include <climits>
#include <cstring>

#include "ui/qt/wayland/compositor_globals.h"

namespace mekkoro::qt {

ClockBoxSurface::ClockBoxSurface(const CompositorGlobals& globals, wl_surface* ground)
    : globals_(globals), surface_(globals, ground, false) {
    wl_region* all = wl_compositor_create_region(globals.Compositor);
    wl_region_add(all, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_set_opaque_region(surface_.Surface(), all);
    wl_region_destroy(all);
}

void ClockBoxSurface::Take(const QImage& picture, QPoint at, int scale) {
    picture_ = picture;
    at_ = at;
    scale_ = scale;
    waiting_ = true;
}

void ClockBoxSurface::Send(wl_surface* ground) {
    wl_surface* surface = surface_.Surface();
    if (picture_.isNull()) {
        if (mapped_) {
            wl_surface_attach(surface, nullptr, 0, 0);
            wl_surface_commit(surface);
            wl_surface_commit(ground);
            mapped_ = false;
        }
        waiting_ = false;
        return;
    }
    const QSize size = picture_.size();
    if (size != buffers_.Size() && !buffers_.Make(globals_.Shm, size, retired_)) return;
    const int free = buffers_.FreeIndex();
    if (free < 0) return;
    QImage pixels = buffers_.Pixels(free);
    const int bytes = size.width() * 4;
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(pixels.scanLine(y), picture_.constScanLine(y), static_cast<std::size_t>(bytes));
    ShmBuffer& buffer = buffers_.At(free);
    buffer.MarkBusy();
    if (scale_ != sentScale_) {
        wl_surface_set_buffer_scale(surface, scale_);
        sentScale_ = scale_;
    }
    wl_surface_attach(surface, buffer.Get(), 0, 0);
    wl_surface_damage_buffer(surface, 0, 0, size.width(), size.height());
    // Positions count in surface units, so device pixel 30 at scale 2 becomes 15. A subsurface's
    // new position takes effect only with its parent's commit, hence the ground's commit after
    // this one.
    wl_subsurface_set_position(surface_.Subsurface(), at_.x() / scale_, at_.y() / scale_);
    wl_surface_commit(surface);
    wl_surface_commit(ground);
    mapped_ = true;
    retired_.clear();
    waiting_ = false;
}

}  // namespace mekkoro::qt

/*
 * Shows the sprite box as one picture painted straight into shared memory. Show paints, marks the
 * buffer busy and attaches it, but leaves the commit to the caller. Clear likewise waits for a
 * commit, while Unmap makes its own.
 */
#include "ui/qt/wayland/composed_sprite.h"

#include "ui/qt/wayland/frame_store.h"

namespace mekkoro::qt {

ComposedSprite::ComposedSprite(const CompositorGlobals& globals, wl_surface* ground, int scale)
    : surface_(globals, ground, false) {
    SetScale(scale);
}

void ComposedSprite::Show(int k, QPoint at, QSize size, FrameStore& store,
                          const std::function<void(QImage&, QPoint)>& paint, int scale) {
    QImage image = store.ComposedPixels(k, size);
    paint(image, at);
    ShmBuffer& buffer = store.ComposedBuffer(k, size);
    buffer.MarkBusy();
    wl_surface_attach(surface_.Surface(), buffer.Get(), 0, 0);
    wl_surface_damage_buffer(surface_.Surface(), 0, 0, size.width(), size.height());
    // The compositor keeps the last position, so it is sent again only after a move or when the
    // surface was unmapped.
    if (!mapped_ || at != at_) {
        at_ = at;
        wl_subsurface_set_position(surface_.Subsurface(), at.x() / scale, at.y() / scale);
    }
    mapped_ = true;
}

void ComposedSprite::Clear() {
    if (mapped_) wl_surface_attach(surface_.Surface(), nullptr, 0, 0);
    mapped_ = false;
}

void ComposedSprite::Unmap() {
    if (!mapped_) return;
    Clear();
    Commit();
}

}  // namespace mekkoro::qt

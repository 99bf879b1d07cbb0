#pragma once

// The glow at one size of its oval, on a surface of its own, drawn once
// into a buffer the surface holds for good, as the other painters draw
// it: an aliased oval in the fill colour, clear around it. The buffer
// starts on a whole pixel of the compositor's scale, so the oval lies
// `Offset` into it. Shown, it stands above the frame, cut to what of the
// oval lies in the sprite box and the client area.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

#include "ui/qt/wayland/shm_pool.h"
#include "ui/qt/wayland/stage_surface.h"

namespace mekkoro::qt {

class CompositorGlobals;

class GlowSurface {
public:
    // On `parent`, at buffer scale `scale`; not committed: its first
    // commit is its first cut.
    GlowSurface(const CompositorGlobals& globals, wl_surface* parent, QRect oval, int scale,
                const QColor& fill);
    GlowSurface(const GlowSurface&) = delete;
    GlowSurface& operator=(const GlowSurface&) = delete;

    // False where its memory could not be had.
    bool Ok() const { return surface_ != nullptr; }
    StageSurface& Surface() { return *surface_; }

    const QSize Oval;
    const QPoint Offset;
    const QSize Size;  // the buffer's: the oval rounded out to the scale

private:
    ShmPool memory_;
    std::unique_ptr<ShmBuffer> buffer_;
    std::unique_ptr<StageSurface> surface_;
};

// Where in a glow's buffer an oval at `oval` lies.
QPoint GlowOffsetOf(const QRect& oval, int scale);

}  // namespace mekkoro::qt

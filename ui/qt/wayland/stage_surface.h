#pragma once

// One surface of the stage's: a wl_surface, its wl_subsurface on a parent,
// and its viewport where the compositor has them. All three go with this
// object, whatever the path that made it.

#include <QPoint>
#include <QRect>

#include <climits>

#include <wayland-client.h>

struct wp_viewport;

namespace mekkoro::qt {

class CompositorGlobals;

// Whether `pixels` of a buffer at `scale` lie on a step of wl_fixed (1/256
// of a surface pixel): halves and quarters do, thirds do not.
inline bool FixedExactly(int pixels, int scale) { return pixels * 256 % scale == 0; }

class StageSurface {
public:
    // Takes no input: clicks and keys stay the window's.
    StageSurface(const CompositorGlobals& globals, wl_surface* parent, bool withViewport);
    ~StageSurface();
    StageSurface(const StageSurface&) = delete;
    StageSurface& operator=(const StageSurface&) = delete;

    wl_surface* Surface() const { return surface_; }
    wl_subsurface* Subsurface() const { return subsurface_; }
    bool HasViewport() const { return viewport_ != nullptr; }
    // Shows `source` of the buffer, in its pixels, unscaled, at buffer
    // scale `scale`: its size whole pixels of the scale, its place any
    // that the protocol's fixed point holds exactly (FixedExactly).
    void CutTo(const QRect& source, int scale);

    // Where it stands on its parent, and the part of its buffer it shows,
    // in device pixels, as last sent.
    QPoint At{INT_MIN, INT_MIN};
    QRect Cut;

private:
    wl_surface* surface_;
    wl_subsurface* subsurface_;
    wp_viewport* viewport_ = nullptr;
};

}  // namespace mekkoro::qt

#pragma once

// One way of showing the sprite box, where the compositor has no
// viewports: the ten frames stand on surfaces of their own, each holding
// its buffer for good; a tick moves them all to the sprite box and puts
// the one it shows on top of the others, which it hides exactly. The
// compositor gives back a buffer each time one is attached; this way a
// walking tick attaches none, and nothing comes back to wake the program.
// Only where the box lies wholly inside the client area with no glow
// over it (subsurfaces are not cut to their parent).

#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <memory>

#include "ui/design.h"
#include "ui/qt/wayland/stage_surface.h"

namespace mekkoro::qt {

class CompositorGlobals;
class FrameStore;

class FramesMovedWhole {
public:
    // The ten surfaces on `ground`, opaque, at buffer scale `scale`.
    FramesMovedWhole(const CompositorGlobals& globals, wl_surface* ground, int scale);

    void SetScale(int scale);
    // Frame k at `box` (device pixels of the ground), from `store`.
    void Show(int k, const QRect& box, FrameStore& store, wl_surface* ground, int scale);
    // The surfaces go empty, where the box is composed instead.
    void Detach();
    // The next Show attaches every frame again and restacks them all.
    void Restack() { restack_ = true; }
    // The store's buffers were made anew: the next Show attaches them.
    void BuffersReplaced() { size_ = QSize(); }

private:
    StageSurface& At(int k) { return *surfaces_[static_cast<std::size_t>(k)]; }

    std::array<std::unique_ptr<StageSurface>, design::FrameCount> surfaces_;
    bool attached_ = false;  // the surfaces hold buffers of size_
    QSize size_;
    QPoint at_;
    int top_ = design::FrameCount - 1;  // each new subsurface goes on top
    bool restack_ = false;
};

}  // namespace mekkoro::qt

#pragma once

// One way of showing the sprite box, where the compositor has viewports:
// every frame holds its buffer whatever the box shows. The one shown
// stands just above the ground, cut to the part of the box inside the
// client area; the others wait beneath the opaque ground, cut to one pixel
// at its corner, so that none of them shows or reaches past it. The glow
// has surfaces of its own (GlowSurface), shown above the frame the same
// way. Then a tick moves and cuts at most the frame it leaves and the one
// it shows, and attaches nothing. The buffers are the whole slots, black
// around the frame, so that a box a pixel larger where it is rounded still
// fits, and a box on a fraction of a pixel of the compositor's scale is cut
// from the whole pixel before it: what black the cut takes in lies on the
// black ground. A surface is committed once per tick: weston checks a cut against
// the buffer the surface shows, not one waiting for the ground's commit.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <memory>
#include <vector>

#include "ui/design.h"
#include "ui/qt/wayland/glow_surface.h"
#include "ui/qt/wayland/stage_surface.h"

namespace mekkoro::qt {

class CompositorGlobals;
class FrameStore;

class FramesCut {
public:
    // The ten surfaces on `ground`, opaque, with viewports, at `scale`.
    FramesCut(const CompositorGlobals& globals, wl_surface* ground, int scale, const QColor& glowFill);

    // Cuts are in surface coordinates: the frames are cut afresh, and the
    // glows drawn again at their new sizes.
    void SetScale(int scale);
    // The store's buffers were made anew: the next frame attaches them.
    void BuffersReplaced() { size_ = QSize(); }

    // The glow's surface for an oval of this size, made when first asked
    // for; none where it cannot be had (or too many sizes are kept).
    GlowSurface* GlowFor(const QRect& oval);
    // Frame k of a box at `box`, cut to `cut` (on whole pixels of the
    // scale: where the box lies on a fraction of one, the cut takes in the
    // black around the frame); then the glow (none: hidden) whose oval is
    // `oval`, of which `glowShown` shows.
    void Show(int k, const QRect& box, const QRect& cut, GlowSurface* glow, const QRect& oval,
              const QRect& glowShown, FrameStore& store);
    // Where the box is composed instead: the glow and the shown frame
    // beneath the ground.
    void TuckAll();

private:
    StageSurface& At(int k) { return *surfaces_[static_cast<std::size_t>(k)]; }
    void AttachWholeSlots(int shown, FrameStore& store);
    // Beneath the ground, cut to one pixel at its corner.
    void Tuck(StageSurface& surface);
    void Move(StageSurface& surface, QPoint at, const QRect& cut, bool raised = false);
    void ShowGlow(GlowSurface& glow, const QRect& oval, const QRect& visible);
    void TuckGlow();

    const CompositorGlobals& globals_;
    wl_surface* ground_;
    int scale_;
    QColor glowFill_;
    std::array<std::unique_ptr<StageSurface>, design::FrameCount> surfaces_;
    QSize size_;     // the buffers' the surfaces hold
    int shown_ = -1;  // the frame above the ground
    std::vector<std::unique_ptr<GlowSurface>> glows_;
    GlowSurface* shownGlow_ = nullptr;
};

}  // namespace mekkoro::qt

#pragma once

// The stage shown by the compositor: on the wayland platform the black
// client area with the beam is a surface of our own, a subsurface placed
// in front of the window's own surface over the client area, and the
// sprite box with its glow lies on subsurfaces of that one. The window
// stays opaque, so that the compositor blends nothing over the stage. Qt
// still paints the clock boxes into the window, where they stay real text
// boxes with focus and typing; what shows of them is a copy of their
// pixels on surfaces of ours in front of the stage. The ten frames are
// shared-memory buffers made once, each held by a surface of its own; a
// tick only moves them and shows one, cut to the client area by the
// compositor's viewports where it has them, and the glow has surfaces of
// its own too, so that a tick attaches no buffer. Qt knows nothing of
// these surfaces; their events come to a queue of our own, so that Qt's
// dispatching is left alone.

#include <QImage>
#include <QSize>

#include <array>
#include <memory>

#include "ui/design.h"
#include "ui/device_scene.h"
#include "ui/qt/stage_colours.h"
#include "ui/qt/stage_painter.h"

class QWidget;

namespace mekkoro::qt {

class WaylandStage : public StagePainter {
public:
    // The compositor's parts the stage needs (subsurfaces and shared
    // memory), bound on a queue of our own; nothing where the platform is
    // not wayland or the compositor lacks one of them, or where
    // MEKKORO_QT_PAINTS_STAGE forces Qt's painting (above). Made before
    // the window is first shown.
    static std::unique_ptr<WaylandStage> Create(const StageColours& colours);

    // In device pixels of the client area.
    double SceneScale(double deviceRatio) const override { return deviceRatio; }

    // Puts the stage in front of the surface of `client`'s window, once that
    // is shown, with a sprite box of `sprite` device pixels; false where
    // the window has no surface or its scale cannot be met exactly.
    virtual bool Place(QWidget& client, QSize sprite) = 0;

    // Resize also follows the client area's place in the window, and the
    // window's buffer scale.

    // A copy of a clock box in front of the stage: `picture` in device
    // pixels, or null to hide it, its top-left at `at` in the client area.
    virtual void ShowClockBox(design::ClockBox box, const QImage& picture, QPoint at) = 0;
    // Redraw sends everything again with the sprite box composed whole,
    // whatever the compositor could do; that picture stays until the next
    // Show or Resize.
    // For tests: waits until the compositor has dealt with every request
    // sent so far, Qt's included.
    virtual void Settle() = 0;
};

}  // namespace mekkoro::qt

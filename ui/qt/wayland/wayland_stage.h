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
#include "ui/qt/x11/x11_stage.h"

class QWidget;

namespace mekkoro::qt {

class WaylandStage {
public:
    // The compositor's parts the stage needs (subsurfaces and shared
    // memory), bound on a queue of our own; nothing where the platform is
    // not wayland or the compositor lacks one of them, and nothing when
    // the environment has MEKKORO_QT_PAINTS_STAGE set to anything but
    // empty (a test's way to see Qt's painting on a compositor that could
    // do the rest). MEKKORO_STAGE_COMPOSES set likewise leaves the
    // compositor's viewports unused, as where it has none. Made before the
    // window is first shown.
    static std::unique_ptr<WaylandStage> Create(const StageColours& colours);
    virtual ~WaylandStage() = default;

    // Puts the stage in front of the surface of `client`'s window, once that
    // is shown, with a sprite box of `sprite` device pixels; false where
    // the window has no surface or its scale cannot be met exactly.
    virtual bool Place(QWidget& client, QSize sprite) = 0;

    // The frames, drawn unscaled at the top-left of buffers `sprite`
    // device pixels large, black where the box is larger; they may be
    // freed afterwards. Until then the sprite box is black. Called again
    // with another set (the device pixel ratio changed), it replaces them.
    virtual void Upload(const std::array<QImage, design::FrameCount>& frames, QSize sprite) = 0;

    // The client area's size in device pixels; it also follows the client
    // area's place in the window.
    virtual void Resize(QSize device) = 0;
    // Brings the surfaces up to date with `scene`, in device pixels of the
    // client area; sends nothing when nothing changed.
    virtual void Show(const DeviceScene& scene) = 0;
    // A copy of a clock box in front of the stage: `picture` in device
    // pixels, or null to hide it, its top-left at `at` in the client area.
    virtual void ShowClockBox(design::ClockBox box, const QImage& picture, QPoint at) = 0;
    // Sends everything again, the sprite box composed whole whatever the
    // compositor could do: the picture a full repaint draws, which stays
    // until the next Show or Resize.
    virtual void Redraw() = 0;

    // For tests: waits until the compositor has dealt with every request
    // sent so far, Qt's included.
    virtual void Settle() = 0;
};

}  // namespace mekkoro::qt

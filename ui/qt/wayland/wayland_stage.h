#pragma once

// The stage shown by the compositor.
//
// Where: on the wayland platform, surfaces of the program's own, reached
// through Qt's native interface, their events on a queue of their own
// (CompositorGlobals). The ground (the client area: black with the beam,
// two shared-memory buffers taken in turn) is a subsurface in front of the
// window's own surface, which stays opaque, so that the compositor blends
// nothing over the stage. On the ground stand the ten frames' surfaces,
// each holding one frame's buffer from one pool (FrameStore), moved whole
// (FramesMovedWhole) or cut by viewports with the glow's surfaces over
// them (FramesCut); a surface for the sprite box composed whole
// (ComposedSprite), where neither can show it; and in front of all of them
// the clock-box copies (ClockBoxSurface; their Qt half is ClockBoxCopies):
// Qt still paints the real text boxes into the window, beneath the stage.
// Qt knows nothing of these surfaces.
//
// One ordinary tick, with viewports (weston, mutter, kwin): the shown
// frame's surface moved and cut, the one left tucked beneath the ground,
// the ground damaged where the box was and is and committed once; no
// buffer is attached, so nothing comes back. Where the beam changed the
// ground's other buffer is painted and attached, and comes back with a
// release. A box on half pixels of the compositor's scale is cut from the
// whole pixel before it, with the frame's black around it. Without
// viewports the ten frames move together, one on top; where the box
// leaves the client area, shows the glow or lies on a fraction of a pixel
// of the compositor's scale (and with viewports, where a cut could not
// show it exactly), it is composed into one of two buffers of its own,
// attached each tick, each answered by a release.
//
// Why it does not paint what RepaintBetween names: it repaints no pixels
// of the sprite box at all, but moves, cuts and restacks whole surfaces,
// so it compares the scene by surface (the ground changes only with the
// beam, the sprite with its box, frame and glow) and rounds the cuts and
// the composed box out to whole pixels of the compositor's buffer scale,
// which only surfaces have.
//
// Fallbacks: Qt's painting where the platform is not wayland, the
// compositor lacks subsurfaces or shared memory, the window has no
// surface yet or Qt's scale is not a whole multiple of the buffer scale;
// MEKKORO_QT_PAINTS_STAGE set to anything but empty forces it. The
// composed box where viewports are missing or wlroots' compositors
// (sway) are found; MEKKORO_STAGE_COMPOSES forces that.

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

    // The output's ratio, as Qt's widgets know it, even where Qt keeps its
    // own buffers at an older one (Qt 6.4 after the output's scale
    // changed in place): the stage's surfaces follow the output.
    qreal DeviceRatio(const QWidget& window) const override;

    // In device pixels of the client area.
    double SceneScale(double deviceRatio) const override { return deviceRatio; }

    // Puts the stage in front of the surface of `client`'s window, once that
    // is shown, with a sprite box of `sprite` device pixels; false where
    // the window has no surface or its scale cannot be met exactly.
    virtual bool Place(QWidget& client, QSize sprite) = 0;

    // Resize also follows the client area's place in the window, and the
    // output's scale (DeviceRatio).

    // A copy of a clock box in front of the stage: `picture` in device
    // pixels, or null to hide it, its top-left at `at` in the client area.
    virtual void ShowClockBox(design::ClockBox box, const QImage& picture, QPoint at) = 0;
    // Redraw sends everything again with the sprite box composed whole,
    // whatever the compositor could do; that picture stays until the next
    // Show or Resize.
    // For tests: waits until the compositor has dealt with every request
    // sent so far, Qt's included.
    virtual void Settle() = 0;
    // For tests: whether the sprite box was last shown composed into a
    // buffer of its own (each such tick is answered by a release).
    virtual bool Composed() const = 0;
};

}  // namespace mekkoro::qt

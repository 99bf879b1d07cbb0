#pragma once

// What puts the stage on screen: the black client area with the beam, and
// the sprite box with its frame and glow. Three painters do it: the X
// server from a window of the program's own (X11Stage), the compositor
// from surfaces of the program's own (WaylandStage), and Qt's own painting
// (QtPaintedStage). The window holds one, chosen once as it is first shown
// (ShowWithChosenPainter), and talks to it only through this.

#include <QImage>
#include <QSize>

#include <array>

#include "ui/design.h"
#include "ui/device_scene.h"
#include "ui/qt/device_sizes.h"

namespace mekkoro::qt {

class StagePainter {
public:
    virtual ~StagePainter() = default;

    // Device pixels per pixel of Qt's in the painter's own buffers: the
    // window's, unless the painter follows the output where Qt does not.
    virtual qreal DeviceRatio(const QWidget& window) const { return DeviceRatioOf(window); }

    // Device pixels per stage pixel of the scenes Show takes, in a window
    // whose buffers hold `deviceRatio` device pixels per pixel of Qt's.
    virtual double SceneScale(double deviceRatio) const = 0;

    // The frames for the sprite box, drawn unscaled at its top-left
    // corner, black where the box (`sprite` device pixels) is larger; they
    // may be freed afterwards. Until the first call the box is black.
    // Called again (the picture scale changed), the new set replaces the
    // old one from then on.
    virtual void Upload(std::array<QImage, design::FrameCount> frames, QSize sprite) = 0;

    // The client area's size in device pixels.
    virtual void Resize(QSize device) = 0;

    // Brings the screen up to date with `scene`, at SceneScale: what
    // changed is drawn again, and nothing is sent when nothing changed.
    virtual void Show(const DeviceScene& scene) = 0;

    // Draws everything again: the picture a full repaint gives.
    virtual void Redraw() = 0;
};

}  // namespace mekkoro::qt

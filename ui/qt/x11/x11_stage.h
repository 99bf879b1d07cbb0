#pragma once

// The stage drawn by the X server: on the xcb platform the black client
// area, the beam, the sprite box and its glow are one X window of our own,
// a child of the client area stacked beneath the (native) clock boxes.
// The ten frames live in the server as pixmaps, uploaded once; a tick
// sends only the requests that bring the window up to date, and the
// window redraws itself on Expose. Qt knows nothing of that window.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

#include <array>
#include <memory>

#include "ui/design.h"

class QWidget;

namespace mekkoro::qt {

// What the stage shows, in device pixels of the client area. Empty
// rectangles are hidden shapes; a frame outside 0..9 shows black.
struct DeviceStage {
    int Frame = -1;
    QRect Sprite;  // the sprite box
    QRect Glow;    // the glow's oval, cut to the sprite box when drawn
    QRect Beam;    // may run far past the client area
    bool operator==(const DeviceStage&) const = default;
};

struct StageColours {
    QColor Fill;    // the shapes' fill: the window background colour
    QColor Border;  // the beam's border: the window text colour
    int BorderWidth = 1;  // device pixels
};

class X11Stage {
public:
    // The stage window for `client`, or nothing where the platform is not
    // xcb or the client area's visual is not a 24- or 32-bit TrueColor one
    // whose pixels the frames can be sent in as they are.
    static std::unique_ptr<X11Stage> Create(QWidget& client, const StageColours& colours);
    virtual ~X11Stage() = default;

    // Sends the frames to the server, drawn unscaled at the top-left of
    // pixmaps `sprite` device pixels large, black where the box is larger;
    // they may be freed afterwards. Until then the sprite box is black.
    virtual void Upload(const std::array<QImage, design::FrameCount>& frames, QSize sprite) = 0;

    // The client area's size in device pixels.
    virtual void Resize(QSize device) = 0;
    // Brings the window up to date with `stage`; sends nothing when nothing
    // changed.
    virtual void Show(const DeviceStage& stage) = 0;
    // Redraws everything, as an Expose of the whole window would.
    virtual void Redraw() = 0;
    virtual unsigned long WindowId() const = 0;
};

}  // namespace mekkoro::qt

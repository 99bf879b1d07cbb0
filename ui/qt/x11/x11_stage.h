#pragma once

// The stage drawn by the X server: on the xcb platform the black client
// area, the beam, the sprite box and its glow are one X window of our own,
// a child of the client area stacked beneath the (native) clock boxes.
// The ten frames live in the server as pixmaps, uploaded once; a tick
// sends only the requests that bring the window up to date, and the
// window redraws itself on Expose. Qt knows nothing of that window.

#include <QColor>
#include <QImage>
#include <QSize>

#include <array>
#include <memory>

#include "ui/design.h"
#include "ui/device_scene.h"

class QWidget;

namespace mekkoro::qt {

struct StageColours {
    QColor Fill;    // the shapes' fill: the window background colour
    QColor Border;  // the beam's border: the window text colour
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
    // Called again (a new device pixel ratio) it frees the frames it had
    // and shows the new ones from then on.
    virtual void Upload(const std::array<QImage, design::FrameCount>& frames, QSize sprite) = 0;

    // The client area's size in device pixels.
    virtual void Resize(QSize device) = 0;
    // Brings the window up to date with `scene`, in device pixels of the
    // client area: only what RepaintBetween names is drawn again, and
    // nothing is sent when nothing changed.
    virtual void Show(const DeviceScene& scene) = 0;
    // Redraws everything, as an Expose of the whole window would.
    virtual void Redraw() = 0;
};

}  // namespace mekkoro::qt

#pragma once

// The stage drawn by the X server.
//
// Where: on the xcb platform the black client area, the beam, the sprite
// box and its glow are one X window of the program's own, a child of the
// client area stacked beneath the clock boxes (which become X windows of
// their own to stay in front). Qt knows nothing of that window. The ten
// frames live in the server as pixmaps, sent once per picture scale.
//
// One ordinary tick: what RepaintBetween names, as CopyArea from the
// frame's pixmap, filled rectangles for the black and the beam and one
// filled arc for the glow, then a flush; no request has a reply, and
// nothing comes back but an Expose where the window was uncovered, which
// draws that part again.
//
// Fallback: Qt's painting where the platform is not xcb or the window's
// visual is not a 24- or 32-bit TrueColor one whose pixels the frames can
// be sent in as they lie in memory. No environment switch forces it.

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

class X11Stage : public StagePainter {
public:
    // The stage window for `client`, or nothing where the server cannot
    // take the frames as they are (above).
    static std::unique_ptr<X11Stage> Create(QWidget& client, const StageColours& colours);

    // In device pixels of the client area.
    double SceneScale(double deviceRatio) const override { return deviceRatio; }
};

}  // namespace mekkoro::qt

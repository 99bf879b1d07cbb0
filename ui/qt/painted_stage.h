#pragma once

// Qt's own painting of the stage, where neither the X server nor the
// compositor shows it from surfaces of the program's own: the client area
// with the beam, and the sprite box with its frame and glow. Both paint the
// device scene they were last given; the window places the sprite box and
// asks for the repaints.

#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <functional>

#include "ui/design.h"
#include "ui/device_scene.h"

namespace mekkoro::qt {

// The window's client area (Form1): black, with the beam on its own
// surface beneath every child.
class ClientArea final : public QWidget {
public:
    // `resized` runs on every change of the area's size.
    ClientArea(std::function<void()> resized, QWidget* parent);

    void Show(const DeviceScene& scene) { scene_ = scene; }
    // From now on the X server or the compositor draws everything here;
    // Qt neither paints nor keeps pixels of it.
    void LeaveToServer() { server_ = true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent*) override { resized_(); }

private:
    std::function<void()> resized_;
    bool server_ = false;
    DeviceScene scene_;
    QColor beamFill_;
    QColor beamBorder_;
};

// The sprite box (Mekkoro): the current frame unscaled at its top-left
// corner, black wherever the frame leaves it uncovered, and the glow over
// the frame. It takes the keyboard focus.
class SpriteBox final : public QWidget {
public:
    SpriteBox(const std::array<QPixmap, design::FrameCount>& frames, QWidget* parent);

    void LeaveToServer() { server_ = true; }
    // What it shows from the next paint on, in the client area's pixels;
    // the caller places the box there and asks for the repaint.
    void Show(const DeviceScene& scene) { scene_ = scene; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const std::array<QPixmap, design::FrameCount>& frames_;
    bool server_ = false;
    DeviceScene scene_;
    QColor glowFill_;
};

}  // namespace mekkoro::qt

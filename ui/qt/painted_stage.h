#pragma once

// Qt's own painting of the stage.
//
// Where: the client area's widget paints the black and the beam, the
// sprite box's widget, an opaque child, its frame and glow; Qt puts both
// into the window's one backing store and on screen in one go, so that
// each picture is one tick's.
//
// One ordinary tick: the sprite box is moved, and the widgets are asked to
// repaint what RepaintBetween names, each its own part; Qt then paints and
// flushes the backing store (on Wayland: attaches and commits the window's
// buffer, which the compositor gives back).
//
// It is the fallback of both other painters: wherever the X server or the
// compositor cannot show the stage, and wherever MEKKORO_QT_PAINTS_STAGE
// is set on Wayland.

#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "ui/qt/stage_painter.h"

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
    explicit SpriteBox(QWidget* parent);

    // The pictures of the frames it shows, from now on.
    void UseFrames(const std::array<QPixmap, design::FrameCount>& frames) { frames_ = &frames; }

    void LeaveToServer() { server_ = true; }
    // What it shows from the next paint on, in the client area's pixels;
    // the caller places the box there and asks for the repaint.
    void Show(const DeviceScene& scene) { scene_ = scene; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const std::array<QPixmap, design::FrameCount>* frames_ = nullptr;
    bool server_ = false;
    DeviceScene scene_;
    QColor glowFill_;
};

// The two widgets as the window's painter: it keeps the frames as pixmaps
// and the scene last shown.
class QtPaintedStage final : public StagePainter {
public:
    // `deviceRatio` tells the window's device pixels per pixel of Qt's.
    QtPaintedStage(ClientArea& client, SpriteBox& sprite, std::function<qreal()> deviceRatio);

    // Widgets stand on whole device-independent pixels and Qt multiplies
    // by the device pixel ratio as it paints: the scene is taken at 1.
    double SceneScale(double) const override { return 1; }
    // Drawn unscaled: one picture pixel a device pixel. `sprite` plays no
    // part; the box paints black beyond the frame itself.
    void Upload(std::array<QImage, design::FrameCount> frames, QSize sprite) override;
    // Qt follows the client area's size itself.
    void Resize(QSize) override {}
    void Show(const DeviceScene& scene) override;
    void Redraw() override;

private:
    ClientArea& client_;
    SpriteBox& sprite_;
    std::function<qreal()> deviceRatio_;
    std::array<QPixmap, design::FrameCount> frames_;
    std::optional<DeviceScene> shown_;  // none before the first scene
};

}  // namespace mekkoro::qt

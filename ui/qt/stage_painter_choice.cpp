#include "ui/qt/stage_painter_choice.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <utility>

#include "ui/qt/clock_box_edit.h"
#include "ui/qt/device_sizes.h"
#include "ui/qt/freed_memory.h"
#include "ui/qt/painted_stage.h"
#include "ui/qt/stage_colours.h"
#include "ui/qt/wayland/clock_box_copies.h"
#include "ui/qt/wayland/wayland_stage.h"
#include "ui/qt/x11/x11_stage.h"

namespace mekkoro::qt {

namespace {

// Sending the frames takes a while; the window is shown first, and the
// first tick is a whole interval after start-up. Bound to the window,
// which goes after the painter: never called without it.
void UploadOnceShown(QMainWindow& window, StagePainter& painter,
                     std::array<QImage, design::FrameCount> frames, QSize sprite) {
    QTimer::singleShot(0, &window, [&painter, frames = std::move(frames), sprite]() mutable {
        painter.Upload(std::exchange(frames, {}), sprite);
        ReturnFreedMemory();
    });
}

std::unique_ptr<StagePainter> QtPainting(const StageWidgets& widgets,
                                         std::array<QImage, design::FrameCount> frames) {
    QWidget& window = widgets.Window;
    auto painter = std::make_unique<QtPaintedStage>(widgets.Client, widgets.Sprite,
                                                    [&window] { return DeviceRatioOf(window); });
    painter->Upload(std::move(frames), QSize());
    return painter;
}

}  // namespace

ChosenPainter ShowWithChosenPainter(const StageWidgets& widgets,
                                    std::array<QImage, design::FrameCount> frames) {
    QMainWindow& window = widgets.Window;
    const qreal ratio = DeviceRatioOf(window);
    const QSize sprite = SpriteDeviceSizeOf(widgets.Sprite, ratio);
    const StageColours colours = StageColoursOf(QApplication::palette());

    if (std::unique_ptr<X11Stage> stage = X11Stage::Create(widgets.Client, colours)) {
        UploadOnceShown(window, *stage, std::move(frames), sprite);
        widgets.Client.LeaveToServer();
        widgets.Sprite.LeaveToServer();
        // The clock boxes become X windows of their own so that they stay
        // in front of the stage.
        widgets.Date.setAttribute(Qt::WA_NativeWindow);
        widgets.Time.setAttribute(Qt::WA_NativeWindow);
        stage->Resize(DeviceSizeOf(widgets.Client.size(), ratio));
        window.show();
        // Showing lays the window out: the client area has its size now.
        stage->Resize(DeviceSizeOf(widgets.Client.size(), DeviceRatioOf(window)));
        return {std::move(stage), nullptr};
    }

    std::unique_ptr<WaylandStage> stage = WaylandStage::Create(colours);
    if (stage == nullptr) {
        ChosenPainter chosen{QtPainting(widgets, std::move(frames)), nullptr};
        window.show();
        return chosen;
    }
    window.show();
    if (!stage->Place(widgets.Client, SpriteDeviceSizeOf(widgets.Sprite, stage->DeviceRatio(window))))
        return {QtPainting(widgets, std::move(frames)), nullptr};
    widgets.Client.LeaveToServer();
    widgets.Sprite.LeaveToServer();
    stage->Resize(DeviceSizeOf(widgets.Client.size(), stage->DeviceRatio(window)));
    // The stage lies in front of the clock boxes Qt paints: copies of them
    // lie in front of it.
    WaylandStage& shown = *stage;
    auto copies = std::make_unique<ClockBoxCopies>(
        window, widgets.Client, widgets.Date, widgets.Time,
        [&shown](design::ClockBox box, const QImage& picture, QPoint at) {
            shown.ShowClockBox(box, picture, at);
        });
    // Each repaint of a box is copied once it has reached the backing store.
    widgets.Date.update();
    widgets.Time.update();
    // As on X11: the window is shown before the frames are sent.
    UploadOnceShown(window, shown, std::move(frames), sprite);
    return {std::move(stage), std::move(copies)};
}

}  // namespace mekkoro::qt

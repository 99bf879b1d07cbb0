#include "ui/qt/window_sizing.h"

#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "ui/device_scene.h"
#include "ui/qt/screen_metrics.h"

namespace mekkoro::qt {

namespace {

// Calls back when the platform reports a new window state: on Wayland
// that is the compositor's answer, which the widget's own change event
// comes before.
class StateWatch final : public QObject {
public:
    StateWatch(QObject* parent, std::function<void()> changed)
        : QObject(parent), changed_(std::move(changed)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && event->spontaneous()) changed_();
        return false;
    }

private:
    std::function<void()> changed_;
};

int Pixels(double value) { return ToDevice(value, 1); }

}  // namespace

WindowSizing::WindowSizing(QMainWindow& window, bool onWayland)
    : window_(&window), heldSize_(onWayland), onWayland_(onWayland) {
    heldFallback_.setSingleShot(true);
    heldFallback_.setInterval(std::chrono::milliseconds(1000));
    QObject::connect(&heldFallback_, &QTimer::timeout, window_, [this] { ApplyHeldSize(); });
}

void WindowSizing::WatchState() {
    if (stateWatch_ == nullptr && window_->windowHandle() != nullptr) {
        stateWatch_ = new StateWatch(window_, [this] { OnStateReported(); });
        window_->windowHandle()->installEventFilter(stateWatch_);
        if (onWayland_) sway_ = SwayPlacement::Connect(*window_->windowHandle());
        // Elsewhere KWin's way, which does nothing where KWin's shell global is not offered.
        if (onWayland_ && !sway_) kwin_ = KwinPlacement::Connect(*window_->windowHandle());
    }
}

Stage::ScreenMetrics WindowSizing::Screen() const { return ScreenMetricsOf(window_->screen()); }

void WindowSizing::FitIntoScreen() {
    // A screen too small for the design size (a large scale factor on a
    // small screen) gets the window its usable area holds, frame and all,
    // as a window manager would make it; the clock panel then stays on
    // the screen.
    const QScreen* screen = window_->screen();
    if (screen == nullptr) return;
    const QMargins frame = frame_.Announced().value_or(QMargins());
    const QSize room = screen->availableGeometry().size().shrunkBy(frame);
    const QSize fitted = window_->size().boundedTo(room);
    if (fitted != window_->size() && !fitted.isEmpty()) window_->resize(fitted);
}

QMargins WindowSizing::FrameSeen() const {
    const QRect outer = window_->frameGeometry();
    const QRect inner = window_->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

OuterTwips WindowSizing::OuterSize() const {
    const Stage::ScreenMetrics metrics = Screen();
    const QSize outer =
        frame_.Outer(window_->frameGeometry().size(), window_->size(), window_->isVisible());
    return {outer.width() * metrics.TwipsPerPixelX, outer.height() * metrics.TwipsPerPixelY};
}

void WindowSizing::SetState(WindowState state) {
    Qt::WindowStates states = window_->windowState();
    const bool wasMaximised = (states & Qt::WindowMaximized) != 0;
    states &= ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen);
    if (state == WindowState::Maximized) states |= Qt::WindowMaximized;
    ++asked_;
    Follow(heldSize_.Ask(state == WindowState::Normal, wasMaximised));
    maximiseAsked_ = state == WindowState::Maximized && !wasMaximised && onWayland_;
    window_->setWindowState(states);
}

void WindowSizing::FillScreen() {
    if (sway_) {
        // sway's frame is drawn around the window, and on the workspace too.
        auto answered = std::make_shared<bool>(false);
        sway_->AskRoom([this, asked = asked_, answered](QSize room) {
            *answered = true;
            if (asked != asked_ || room.isEmpty()) return;
            window_->resize(room);
            KeepWithinScreen();
        });
        // A socket that does not answer as sway does leaves the window as
        // large as the screen.
        QTimer::singleShot(std::chrono::milliseconds(500), window_,
                           [this, asked = asked_, answered] {
                               if (!*answered && asked == asked_) FillOutput();
                           });
        return;
    }
    FillOutput();
}

void WindowSizing::FillOutput() {
    // The screen's usable area as Qt knows it, and never smaller than the
    // window is now.
    const QRect area = window_->screen()->availableGeometry();
    const QSize outer = window_->frameGeometry().size();
    const Stage::ScreenMetrics metrics = Screen();
    ResizeOuter(std::max(area.width(), outer.width()) * metrics.TwipsPerPixelX,
                std::max(area.height(), outer.height()) * metrics.TwipsPerPixelY);
}

void WindowSizing::Follow(HeldSize::Fallback fallback) {
    switch (fallback) {
        case HeldSize::Fallback::Start: heldFallback_.start(); break;
        case HeldSize::Fallback::Stop: heldFallback_.stop(); break;
        case HeldSize::Fallback::Keep: break;
    }
}

void WindowSizing::OnStateReported() {
    // The widget learns the new state only after this report.
    const HeldSize::Reported step =
        heldSize_.Report((window_->windowHandle()->windowStates() & Qt::WindowMaximized) != 0);
    Follow(step.Timer);
    if (step.RestoreAgain) {
        QTimer::singleShot(0, window_, [this] {
            if (heldSize_.Waiting())
                window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
        });
    }
    if (step.Release) ApplyHeldSize();
    // A compositor may keep a window normal when asked to maximise it
    // (sway, a floating one); Qt then puts back the size the window was
    // first shown at. The window fills the screen itself instead, once
    // Qt is done with the answer.
    if (std::exchange(maximiseAsked_, false) &&
        (window_->windowHandle()->windowStates() & Qt::WindowMaximized) == 0)
        QTimer::singleShot(0, window_, [this] { FillScreen(); });
}

void WindowSizing::SetOuterWidth(double twips) {
    ++asked_;
    if (!heldSize_.HoldWidth(twips)) ResizeOuter(twips, std::nullopt);
}

void WindowSizing::SetOuterHeight(double twips) {
    ++asked_;
    if (!heldSize_.HoldHeight(twips)) ResizeOuter(std::nullopt, twips);
}

void WindowSizing::ResizeOuter(std::optional<double> widthTwips,
                               std::optional<double> heightTwips) {
    const QMargins frame = frame_.Normal(FrameSeen(), window_->isVisible());
    const Stage::ScreenMetrics metrics = Screen();
    int width = window_->width();
    int height = window_->height();
    if (widthTwips) {
        width = frame_.InnerWidth(Pixels(*widthTwips / metrics.TwipsPerPixelX), frame,
                                  window_->menuBar()->sizeHint().width());
    }
    if (heightTwips)
        height = OuterFrame::InnerHeight(Pixels(*heightTwips / metrics.TwipsPerPixelY), frame);
    window_->resize(width, height);
    KeepWithinScreen();
}

void WindowSizing::KeepWithinScreen() {
    // On X11 the window manager keeps a window that grows on the screen
    // (openbox does). On Wayland xdg-shell lets no client place its
    // toplevel, and sway and KWin leave a grown window where it was; each
    // is asked in its own way (a re-map, which KWin would place anew,
    // loses the stage's own surfaces).
    if (sway_) sway_->KeepWithin();
    if (kwin_) kwin_->KeepWithin();
}

void WindowSizing::ApplyHeldSize() {
    const std::optional<HeldSize::Sizes> sizes = heldSize_.Release();
    if (!sizes) return;
    heldFallback_.stop();
    if (sizes->Width) ResizeOuter(sizes->Width, std::nullopt);
    if (sizes->Height) ResizeOuter(std::nullopt, sizes->Height);
}

}  // namespace mekkoro::qt

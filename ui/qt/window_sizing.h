#pragma once

// The window's state and outer size as Form1 sets and reads them: the
// frame reckoned in as OuterFrame says, the screen's usable area kept, and
// on Wayland the size held while the compositor confirms a restore from
// maximised (HeldSize), with a timer that gives up waiting.

#include <QMargins>
#include <QTimer>

#include <memory>
#include <optional>

#include "ui/form_window.h"
#include "ui/qt/outer_frame.h"
#include "ui/qt/wayland/held_size.h"
#include "ui/qt/wayland/kwin_placement.h"
#include "ui/qt/wayland/sway_placement.h"

class QMainWindow;
class QObject;

namespace mekkoro::qt {

class WindowSizing {
public:
    WindowSizing(QMainWindow& window, bool onWayland);
    WindowSizing(const WindowSizing&) = delete;
    WindowSizing& operator=(const WindowSizing&) = delete;

    // The frame the outer sizes are reckoned with.
    void SetFrame(OuterFrame frame) { frame_ = std::move(frame); }
    // The design size, or what of it the screen's usable area holds.
    void FitIntoScreen();
    // Once the window is shown: listens for the states the platform reports.
    void WatchState();

    OuterTwips OuterSize() const;
    void SetState(WindowState state);
    void SetOuterWidth(double twips);
    void SetOuterHeight(double twips);

private:
    Stage::ScreenMetrics Screen() const;
    // The frame Qt sees now, beyond its geometry.
    QMargins FrameSeen() const;
    void ResizeOuter(std::optional<double> widthTwips, std::optional<double> heightTwips);
    // The platform reports the window's state (on Wayland: the compositor
    // has confirmed it).
    void OnStateReported();
    // The state has left maximised, or was not confirmed in time.
    void ApplyHeldSize();
    // The compositor would not maximise: as near to it as the window can.
    void FillScreen();
    // The screen's usable area as Qt knows it.
    void FillOutput();
    void Follow(HeldSize::Fallback fallback);
    // A window grown past the usable area's edge is brought back into it.
    void KeepWithinScreen();

    QMainWindow* window_;
    OuterFrame frame_;
    // The size asked for while a restore from maximised awaits the
    // compositor, and the timer that gives up waiting.
    HeldSize heldSize_;
    QTimer heldFallback_;
    QObject* stateWatch_ = nullptr;
    bool onWayland_;
    // A maximise asked of the compositor, until it answers.
    bool maximiseAsked_ = false;
    // Under sway: where the window is, and a way to move it.
    std::unique_ptr<SwayPlacement> sway_;
    // Under KWin: a way to put the window somewhere.
    std::unique_ptr<KwinPlacement> kwin_;
    // Counts the sizes and states asked for, so that an answer that comes
    // after a later one is dropped.
    unsigned asked_ = 0;
};

}  // namespace mekkoro::qt

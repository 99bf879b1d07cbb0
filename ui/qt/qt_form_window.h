#pragma once

// The Qt Widgets backend of Form1: one top-level window with a menu bar,
// a black client area that carries the beam, the sprite box with its glow,
// and the two clock boxes. It translates Qt's events into Form1's handlers
// and hands the device scene to the stage's painter; it decides nothing
// itself. Form1 decides what happens, DeviceSceneOf and RepaintBetween
// what is painted where, ShowWithChosenPainter who paints the stage, and
// WindowSizing how the state and outer sizes reach the window.

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QTimer>

#include <array>
#include <future>
#include <memory>
#include <optional>
#include <string_view>

#include "ui/device_scene.h"
#include "ui/form1.h"
#include "ui/form_window.h"
#include "ui/qt/window_sizing.h"

class QAction;
class QLineEdit;
class QMainWindow;
class QWidget;

namespace mekkoro::qt {

class ClientArea;
class ClockBoxCopies;
class ClockBoxEdit;
class ClientFrame;
class SpriteBox;
class StagePainter;
class WaylandStage;

class QtFormWindow : public FormWindow {
public:
    // Creates the window and all its controls hidden, as designed, and
    // starts Timer2. Needs a QApplication.
    QtFormWindow();
    ~QtFormWindow() override;
    QtFormWindow(const QtFormWindow&) = delete;
    QtFormWindow& operator=(const QtFormWindow&) = delete;

    // From now on the window's events go to this form's handlers.
    void Attach(Form1& form);
    // Shows the window where the system places new ones, at its design size.
    void Show();

    QMainWindow& Window();
    // Whether the X server draws the stage (the xcb platform on a TrueColor
    // visual) rather than Qt.
    bool ServerDrawsStage() const;
    // Whether the Wayland compositor shows the stage from surfaces of our
    // own rather than Qt painting it; the stage, for tests.
    WaylandStage* CompositorStage() const;

    // FormWindow
    PixelSize ClientSize() const override;
    OuterTwips OuterSize() const override;
    Stage::ScreenMetrics Screen() const override;
    PixelSize ClockBoxSize(design::ClockBox box) const override;
    void SetState(WindowState state) override;
    void SetOuterWidth(double twips) override;
    void SetOuterHeight(double twips) override;
    void SetMenuEnabled(design::MenuItem item, bool enabled) override;
    void MoveClockBox(design::ClockBox box, double left, double top) override;
    void FocusSprite() override;
    void StartTimer1() override;
    void ShowScene(const Scene& scene) override;
    void ClearAndHide() override;
    void EndProgram() override;
    void SetDateText(std::string_view utf8) override;
    void SetTimeText(std::string_view utf8) override;

    class MainWindow;

protected:
    // The timers' slots.
    void OnTimer1();
    void OnTimer2();
    QTimer& Timer1() { return timer1_; }
    QTimer& Timer2() { return timer2_; }

private:
    friend class MainWindow;

    // The parts of the window, made in this order.
    void CreateMenu();
    void CreateClockBoxes(const Stage::ScreenMetrics& metrics);
    void StackAndOrder();
    void CreateTimers();
    QWidget& WidgetOf(design::Control control) const;

    // Decodes the frames again and hands them to whatever draws the stage
    // when the sprite box's scale on the screen has changed.
    void FollowPictureScale();
    // Brings the window up to a device pixel ratio that has just changed.
    void FollowDevicePixelRatio();
    void OnResize();
    void OnClose();
    void OnMenu(design::MenuItem item);
    QLineEdit& BoxWidget(design::ClockBox box) const;

    Form1* form_ = nullptr;
    MainWindow* window_;
    ClientArea* client_;
    SpriteBox* sprite_;
    ClockBoxEdit* date_;
    ClockBoxEdit* time_;
    std::array<QAction*, design::Menu.size()> actions_{};
    QTimer timer1_;
    QTimer timer2_;

    qreal framesScale_ = 1;  // the picture scale the frames were decoded for
    qreal ratio_ = 1;        // the device pixel ratio last seen
    QSize sizeAtRatio_;      // the window's size at it
    // The frames being decoded, until the window is first shown.
    std::future<std::array<QImage, design::FrameCount>> pendingFrames_;
    std::optional<Scene> waitingScene_;  // shown before then
    // What paints the stage; none until the window is first shown.
    std::unique_ptr<StagePainter> painter_;
    // Copies of the clock boxes in front of the Wayland stage.
    std::unique_ptr<ClockBoxCopies> boxCopies_;
    ClientFrame* ownFrame_ = nullptr;  // the window's own, where it draws one
    // Set up before the constructor's body: it sizes the window.
    WindowSizing sizing_;
};

}  // namespace mekkoro::qt

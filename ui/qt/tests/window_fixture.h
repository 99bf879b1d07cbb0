#pragma once

#include <QAction>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "clock/tests/clock_fakes.h"
#include "ui/form1.h"
#include "ui/qt/tests/test_window.h"
#include "ui/qt/tests/wayland_display.h"
#include "ui/qt/tests/x_display.h"
#include "ui/qt/wayland/wayland_stage.h"
#include "walker/tests/walker_fakes.h"

namespace mekkoro::testing {

// Counts the paint events of the widgets it is installed on.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The program as main() builds it, shown on the offscreen platform, with
// Timer1 held still so that each test makes its own ticks.
class QtWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TestWindow>();
        timer2ActiveBeforeLoad = window->Timer2().isActive();
        timer1ActiveBeforeLoad = window->Timer1().isActive();
        form = std::make_unique<Form1>(*window, random, clock);
        window->Attach(*form);
        form->Load();
        timer1ActiveAfterLoad = window->Timer1().isActive();
        window->Timer1().stop();
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    }

    void TearDown() override {
        form.reset();
        window.reset();
    }

    QMainWindow& Main() { return window->Window(); }
    QWidget& Client() { return *Main().findChild<QWidget*>(QStringLiteral("Form1")); }
    QWidget& Sprite() { return *Main().findChild<QWidget*>(QStringLiteral("Mekkoro")); }
    QLineEdit& Date() { return *Main().findChild<QLineEdit*>(QStringLiteral("txt_Date")); }
    QLineEdit& Time() { return *Main().findChild<QLineEdit*>(QStringLiteral("txt_Time")); }
    QMenuBar& Bar() { return *Main().menuBar(); }
    QAction& Action(design::MenuItem item) {
        return *Bar().actions().at(static_cast<int>(item));
    }

    // A stage with all of it on show: the sprite box inside the client
    // area in the charge frame, the glow cut by the box's right edge and the
    // beam running far past the window.
    Stage Busy() {
        Stage stage = form->stage();
        stage.Mekkoro.Left = 60;
        stage.Mekkoro.Top = 40;
        stage.Mekkoro.Frame = 8;
        stage.Cannon1 = {126, 80, true};
        stage.Cannon2 = {260, 40 + 168, 28000, 106, true};
        return stage;
    }

    // What a tick would show of this stage.
    void ShowStage(const Stage& stage) { window->ShowScene(form->SceneOf(stage)); }

    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) window->OnTimer1();
    }
    // What the client area shows now, in its own pixels (device pixels on
    // a high-dpi screen). Where the X server draws the stage, that is what
    // the server holds; elsewhere what Qt paints.
    QImage Picture() {
        if (StageOfOurOwn()) return OnScreen();
        QCoreApplication::processEvents();
        return Client().grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // What the display shows of the client area, once every request and
    // event before has been dealt with.
    QImage OnScreen() {
        if (OnWayland()) return OnCompositor();
        SettleX();
        const QPoint at = Client().mapTo(&Main(), QPoint(0, 0));
        const QImage shot = Main().screen()->grabWindow(Main().winId()).toImage()
                                .convertToFormat(QImage::Format_RGB32);
        const qreal ratio = Main().devicePixelRatioF();
        if (ratio == 1.0) return shot.copy(QRect(at, Client().size()));
        return shot.copy(QRect(at * ratio, Client().size() * ratio));
    }
    // What a full repaint draws: the stage window cleared and exposed
    // whole by the server, or Qt's own rendering.
    QImage FullRepaint() {
        if (window->CompositorStage() != nullptr) {
            window->CompositorStage()->Redraw();
            return OnCompositor();
        }
        if (!window->ServerDrawsStage()) return Picture();
        ExposeAll(Client());
        return OnScreen();
    }

    // Whether the X server or the compositor shows the stage from a
    // window or surfaces of the program's own, rather than Qt painting it.
    bool StageOfOurOwn() { return window->ServerDrawsStage() || window->CompositorStage() != nullptr; }

    // What the compositor shows of the client area, once it has dealt
    // with everything Qt and the stage sent.
    QImage OnCompositor() {
        // Qt paints when the compositor's frame callback lets it; twice
        // round covers a repaint that a first one brought about.
        for (int i = 0; i < 2; ++i) {
            QTest::qWait(25);
            if (window->CompositorStage() != nullptr) window->CompositorStage()->Settle();
            else QTest::qWait(25);
        }
        const QImage shot = CompositorShot();
        const qreal ratio = Main().devicePixelRatioF();
        const QRect client = FindClientArea(shot, Client().size() * ratio, int(Date().width() * ratio));
        EXPECT_FALSE(client.isEmpty()) << "the client area in the compositor's screenshot";
        return client.isEmpty() ? QImage() : shot.copy(client);
    }

    SteadyRandom random;
    StoppedClock clock{{3, 3, 5, 9, 5, 7}};  // Wednesday 5 March, 09:05:07
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Form1> form;
    bool timer2ActiveBeforeLoad = false;
    bool timer1ActiveBeforeLoad = true;
    bool timer1ActiveAfterLoad = false;
};

}  // namespace mekkoro::testing

// The window on a real X server: what it shows after other windows came
// and went, which of its parts are X windows, and that a server whose
// visual the stage cannot use gets Qt's painting instead.

#include <QScreen>
#include <QWindow>

#include "ui/qt/frame_pictures.h"
#include "ui/qt/tests/window_fixture.h"
#include "ui/qt/x11/x11_stage.h"

namespace mekkoro::testing {
namespace {

class XPictureTest : public QtWindowTest {
protected:
    void SetUp() override {
        QtWindowTest::SetUp();
        if (!OnX()) GTEST_SKIP() << "needs an X server (see on_x.py)";
    }

    // The client area in root coordinates, device pixels.
    QRect ClientOnRoot() {
        const qreal ratio = Main().devicePixelRatioF();
        return QRect(Client().mapToGlobal(QPoint(0, 0)) * ratio, Client().size() * ratio);
    }

    static int Depth() { return QGuiApplication::primaryScreen()->depth(); }

    // The colour as the display shows it: exactly at 24 and 32 bits, as
    // near as 16 bits come otherwise.
    static bool Shows(QRgb shown, QRgb colour) {
        const int tolerance = Depth() >= 24 ? 0 : 8;
        return std::abs(qRed(shown) - qRed(colour)) <= tolerance &&
               std::abs(qGreen(shown) - qGreen(colour)) <= tolerance &&
               std::abs(qBlue(shown) - qBlue(colour)) <= tolerance;
    }
};

TEST_F(XPictureTest, StageComesBackAfterAnotherWindowCoveredIt) {
    ShowStage(Busy());
    const QImage before = OnScreen();
    const QRect client = ClientOnRoot();
    struct Case {
        const char* name;
        QRect cover;
    };
    const Case cases[] = {
        {"the whole client area", client.adjusted(-10, -10, 10, 10)},
        {"the sprite box's right half and the beam", QRect(client.topLeft() + QPoint(150, 100), QSize(300, 250))},
        {"the clock panel", QRect(client.bottomRight() - QPoint(100, 60), QSize(120, 80))},
        {"a strip across the middle", QRect(client.left() - 5, client.top() + 230, client.width() + 10, 7)},
    };
    for (const Case& c : cases) {
        CoverAndUncover(c.cover);
        EXPECT_EQ(OnScreen(), before) << c.name;
    }
}

// The frames reach the server only once the window is up; a stage shown
// before then gets its frame as soon as they arrive, not at the next change.
TEST_F(XPictureTest, StageShownBeforeItsFramesGetsThemWhenTheyArrive) {
    if (!window->ServerDrawsStage()) GTEST_SKIP() << "Qt paints the stage on this server";
    QWidget top;
    top.resize(372, 473);
    QWidget client(&top);
    client.setAttribute(Qt::WA_NativeWindow);
    client.resize(top.size());
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    std::unique_ptr<qt::X11Stage> stage = qt::X11Stage::Create(client, {Qt::white, Qt::white});
    ASSERT_NE(stage, nullptr);
    stage->Resize(client.size());
    SettleX();  // the stage window is up and exposed
    DeviceScene shown;
    shown.Frame = 3;
    shown.Sprite = {60, 40, 291, 391};
    shown.Picture = {60, 40, 290, 390};
    stage->Show(shown);
    const auto frames = qt::LoadFrameImages(1.0);
    stage->Upload(frames, QSize(231, 351));
    SettleX();
    const auto grab = [&] {
        return top.screen()->grabWindow(client.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage arrived = grab();
    stage->Redraw();
    SettleX();
    EXPECT_EQ(arrived, grab());
    EXPECT_EQ(arrived.pixel(60 + 115, 40 + 175), frames[3].pixel(115, 175)) << "the frame's middle";
}

TEST_F(XPictureTest, OnlyTheClockBoxesJoinTheStageAsXWindows) {
    if (!window->ServerDrawsStage()) GTEST_SKIP() << "Qt paints the stage on this server";
    const QList<unsigned long> children = ChildWindows(Client());
    ASSERT_EQ(children.size(), 3) << "the stage and the two clock boxes";
    const QList<unsigned long> boxes{Date().winId(), Time().winId()};
    EXPECT_FALSE(boxes.contains(children.front())) << "the stage lies beneath both boxes";
    EXPECT_TRUE(boxes.contains(children[1]) && boxes.contains(children[2]));
    EXPECT_EQ(Bar().internalWinId(), 0u) << "the menu bar stays drawn by Qt";
    EXPECT_EQ(Sprite().internalWinId(), 0u);
}

TEST_F(XPictureTest, ServerDrawsTheStageOnlyOnVisualsItCanSendFramesIn) {
    const int depth = Depth();
    EXPECT_EQ(window->ServerDrawsStage(), depth == 24 || depth == 32) << "depth " << depth;
    if (window->ServerDrawsStage()) return;
    // Qt's painting, as the display shows it: each colour as near as the
    // visual comes. (The clock text's anti-aliasing is blended at the
    // display's depth, so only the panel's blue is compared there.)
    ShowStage(Busy());
    const QImage shown = OnScreen();
    const QImage painted = Picture();
    ASSERT_EQ(shown.size(), painted.size());
    const QRect panel = Date().geometry() | Time().geometry();
    int far = 0;
    QRect where;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (!panel.contains(x, y) && !Shows(shown.pixel(x, y), painted.pixel(x, y))) {
                ++far;
                where |= QRect(x, y, 1, 1);
            }
    EXPECT_EQ(far, 0) << "depth " << depth << ", within " << where.x() << "," << where.y() << " "
                      << where.width() << "x" << where.height();
    EXPECT_TRUE(Shows(shown.pixel(panel.right(), panel.bottom()), 0xff0000c0u)) << "the panel's blue";
}

TEST_F(XPictureTest, MaximisedTheStageCoversTheWholeClientArea) {
    form->Click(design::MenuItem::Bigger);
    form->Click(design::MenuItem::Bigger);
    const QSize normal(372, 473);
    for (int i = 0; i < 100 && Client().size().width() <= normal.width() * 2; ++i) QTest::qWait(20);
    if (Client().width() <= normal.width() * 2) GTEST_SKIP() << "no window manager maximised it";
    ShowStage(Busy());
    const QImage shown = OnScreen();
    EXPECT_EQ(shown, FullRepaint());
    const int middle = int((40 + 168 + 53) * Main().devicePixelRatioF());
    EXPECT_TRUE(Shows(shown.pixel(shown.width() - 1, middle),
                      QApplication::palette().color(QPalette::Base).rgb()))
        << "the beam runs to the window's right edge";
    EXPECT_TRUE(Shows(shown.pixel(shown.width() - 1, 5), 0xff000000u));
    EXPECT_TRUE(Shows(shown.pixel(shown.width() - 1, shown.height() - 1), 0xff0000c0u))
        << "the clock panel";
}

}  // namespace
}  // namespace mekkoro::testing

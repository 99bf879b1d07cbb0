// The window on a real Wayland compositor (weston, see wayland/on_wayland.py):
// what the compositor shows of the stage's own surfaces, that Qt paints
// nothing of it per tick, that nothing of the stage shows beyond the
// client area, and Qt's painting where the test asks for it.

#include <QPainter>

#include <cstdlib>

#include "ui/qt/frame_pictures.h"
#include "ui/qt/tests/window_fixture.h"

namespace mekkoro::testing {
namespace {

bool QtAskedToPaint() {
    const char* forced = std::getenv("MEKKORO_QT_PAINTS_STAGE");
    return forced != nullptr && *forced != '\0';
}

class WaylandPictureTest : public QtWindowTest {
protected:
    void SetUp() override {
        QtWindowTest::SetUp();
        if (!OnWayland()) GTEST_SKIP() << "needs a Wayland compositor (see wayland/on_wayland.py)";
    }

    // The whole output once everything sent has been dealt with.
    QImage Output() {
        QCoreApplication::processEvents();
        if (window->CompositorStage() != nullptr) window->CompositorStage()->Settle();
        return CompositorShot();
    }
};

TEST_F(WaylandPictureTest, CompositorShowsTheStageUnlessTheTestLeavesItToQt) {
    EXPECT_EQ(window->CompositorStage() == nullptr, QtAskedToPaint());
    EXPECT_FALSE(window->ServerDrawsStage());
}

TEST_F(WaylandPictureTest, QtPaintsNothingOfTheStageForATick) {
    if (window->CompositorStage() == nullptr) GTEST_SKIP() << "Qt paints the stage here";
    PaintCounter counter;
    for (QWidget* widget : {&Client(), &Sprite(), static_cast<QWidget*>(&Date()),
                            static_cast<QWidget*>(&Time()), static_cast<QWidget*>(&Bar())})
        widget->installEventFilter(&counter);
    QTest::qWait(100);
    counter.paints = 0;
    ShowStage(Busy());
    Tick(20);
    QTest::qWait(100);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(Sprite().pos(), QPoint(-104, 32)) << "the sprite box widget stays where it was designed";
}

// Qt's painting, where the test leaves the stage to it, is what the
// compositor shows too.
TEST_F(WaylandPictureTest, QtsPaintingIsWhatTheCompositorShows) {
    if (window->CompositorStage() != nullptr) GTEST_SKIP() << "the compositor shows the stage here";
    ShowStage(Busy());
    QTest::qWait(200);  // Qt's repaint reaches the compositor
    const QImage shot = Output();
    const qreal ratio = Main().devicePixelRatioF();
    const QRect client = FindClientArea(shot, Client().size() * ratio, int(Date().width() * ratio));
    ASSERT_FALSE(client.isEmpty());
    EXPECT_EQ(shot.copy(client), Picture());
}

// Subsurfaces are not cut to their parent: what of the sprite box lies
// above the client area must not show over the menu bar or the title
// bar, nor anything beyond the window's edges.
TEST_F(WaylandPictureTest, NothingOfTheStageShowsBeyondTheClientArea) {
    if (window->CompositorStage() == nullptr) GTEST_SKIP() << "Qt paints the stage here";
    const QImage before = Output();
    const qreal ratio = Main().devicePixelRatioF();
    const QRect client = FindClientArea(before, Client().size() * ratio, int(Date().width() * ratio));
    ASSERT_FALSE(client.isEmpty());
    struct Case {
        const char* name;
        double left, top;
        bool glow;
    };
    const Case cases[] = {
        {"above the top edge", 50, -200, false},
        {"past the left edge", -150, 50, false},
        {"past the right edge", 300, 50, true},
        {"below the bottom edge", 40, 300, false},
        {"past the top-left corner", -100, -120, true},
    };
    for (const Case& c : cases) {
        Stage stage = form->stage();
        stage.Mekkoro.Left = c.left;
        stage.Mekkoro.Top = c.top;
        stage.Mekkoro.Frame = 9;
        stage.Cannon1 = {126, 80, c.glow};
        ShowStage(stage);
        const QImage shot = Output();
        ASSERT_EQ(shot.size(), before.size());
        int outside = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (!client.contains(x, y) && shot.pixel(x, y) != before.pixel(x, y)) ++outside;
        EXPECT_EQ(outside, 0) << c.name;
        EXPECT_EQ(shot.copy(client), FullRepaint()) << c.name;
    }
}

// A jump ordered at once, while the sprite box still reaches past the
// client area's left edge: the crouch there, then the arc up past the top
// edge, each tick moving from one cut of the box to the next.
TEST_F(WaylandPictureTest, JumpAcrossTheLeftAndTopEdgesShowsWhatAFullRepaintDraws) {
    form->Click(design::MenuItem::Jump);
    bool pastLeft = false, pastTop = false;
    for (int tick = 0; tick < 22; ++tick) {
        Tick();
        pastLeft |= form->stage().Mekkoro.Left < 0;
        pastTop |= form->stage().Mekkoro.Top < 0;
        const QImage shown = OnScreen();
        ASSERT_EQ(shown, FullRepaint()) << "tick " << tick;
    }
    EXPECT_TRUE(pastLeft && pastTop) << "the box reached past both edges";
}

// A window that covers ours while the stage moves on: uncovered, ours
// shows the latest scene at once. (weston gives a client no way to be
// restored once minimised, so covering stands in for it.)
TEST_F(WaylandPictureTest, UncoveredTheWindowShowsTheLatestScene) {
    ShowStage(Busy());
    const QImage busy = OnScreen();
    QWidget cover;
    cover.setAutoFillBackground(true);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, Qt::darkGreen);
    cover.setPalette(palette);
    cover.showFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    QTest::qWait(200);
    Stage later = Busy();
    later.Mekkoro.Left = 120;
    later.Mekkoro.Frame = 3;
    later.Cannon1.Visible = false;
    later.Cannon2.Visible = false;
    ShowStage(later);
    Tick(5);
    ShowStage(later);
    EXPECT_TRUE(FindClientArea(Output(), Client().size() * Main().devicePixelRatioF(),
                               int(Date().width() * Main().devicePixelRatioF()))
                    .isEmpty())
        << "the cover hides the window";
    cover.hide();
    QTest::qWait(200);
    const QImage shown = OnScreen();
    EXPECT_NE(shown, busy);
    EXPECT_EQ(shown, FullRepaint());
}

TEST_F(WaylandPictureTest, MaximisedTheStageCoversTheWholeClientArea) {
    form->Click(design::MenuItem::Bigger);
    form->Click(design::MenuItem::Bigger);
    const QSize normal(372, 473);
    for (int i = 0; i < 100 && Client().size().width() <= normal.width() * 2; ++i) QTest::qWait(20);
    ASSERT_GT(Client().width(), normal.width() * 2) << "weston maximises the window";
    ShowStage(Busy());
    const QImage shown = OnScreen();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown, FullRepaint());
    const int middle = int((40 + 168 + 53) * Main().devicePixelRatioF());
    EXPECT_EQ(shown.pixel(shown.width() - 1, middle), QApplication::palette().color(QPalette::Base).rgb())
        << "the beam runs to the window's right edge";
    EXPECT_EQ(shown.pixel(shown.width() - 1, 5), 0xff000000u);
    EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1), 0xff0000c0u) << "the clock panel";
}

// The frames reach the compositor only once the window is up; a stage
// shown before then gets its frame as soon as they arrive. Sent again for
// another device pixel ratio, the new set replaces the old at once.
TEST_F(WaylandPictureTest, StageShowsItsFramesWhenTheyArriveAndWhenTheyAreReplaced) {
    if (window->CompositorStage() == nullptr) GTEST_SKIP() << "Qt paints the stage here";
    QWidget top;
    top.resize(372, 473);
    top.setAutoFillBackground(true);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    std::unique_ptr<qt::WaylandStage> stage = qt::WaylandStage::Create({Qt::white, Qt::black});
    ASSERT_NE(stage, nullptr);
    const qreal ratio = top.devicePixelRatioF();
    const QSize sprite = (QSizeF(231, 351) * ratio).toSize();
    ASSERT_TRUE(stage->Place(top, sprite));
    stage->Resize(top.size() * ratio);
    Scene scene = form->SceneOf(form->stage());
    scene.Frame = 3;
    scene.Mekkoro = {60, 40, 230, 350};
    scene.Cannon1.reset();
    scene.Cannon2.reset();
    scene.DateBox = scene.TimeBox = {};
    stage->Show(DeviceSceneOf(scene, ratio));
    const auto shot = [&] {
        QCoreApplication::processEvents();
        stage->Settle();
        return CompositorShot();
    };
    constexpr QRgb Mark = 0xff01fe02;
    const auto marks = [](const QImage& image) {
        int marked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) marked += image.pixel(x, y) == Mark;
        return marked;
    };
    const QImage black = shot();
    const auto frames = qt::LoadFrameImages(ratio);
    stage->Upload(frames, sprite);
    const QImage framed = shot();
    EXPECT_NE(framed, black) << "the frame shows once it arrives";
    // Another set, marked with a square of a colour no frame has in
    // each frame's corner.
    std::array<QImage, design::FrameCount> other;
    for (std::size_t k = 0; k < other.size(); ++k) {
        other[k] = frames[k].convertToFormat(QImage::Format_RGB32);
        other[k].setDevicePixelRatio(1);  // the square in the picture's own pixels
        QPainter(&other[k]).fillRect(QRect(0, 0, 20, 20), QColor::fromRgb(Mark));
    }
    ASSERT_EQ(marks(framed), 0);
    stage->Upload(other, sprite);
    EXPECT_EQ(marks(shot()), 400) << "the new frames show at once";
}

}  // namespace
}  // namespace mekkoro::testing

// What the client area shows: grabbed pictures of frames, beam, glow and
// clock panel.

#include <QImageReader>
#include <QScreen>

#include <cstdlib>

#include "ui/qt/frame_pictures.h"
#include "ui/qt/tests/window_fixture.h"

namespace mekkoro::testing {
namespace {

constexpr QRgb Black = 0xff000000;
constexpr QRgb Blue = 0xff0000c0;

QImage FrameImage(int k, qt::FrameSet set = qt::FrameSet::Design) {
    QImageReader reader(qt::FrameResource(set, k));
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

class PictureTest : public QtWindowTest {
protected:
    QRect Panel() { return Date().geometry() | Time().geometry(); }
    QRgb BeamFill() { return QApplication::palette().color(QPalette::Base).rgb(); }
    QRgb BeamBorder() { return QApplication::palette().color(QPalette::Text).rgb(); }

    // Counts the pixels of the frame that the picture does not show where
    // the sprite box stands, leaving out what the panel covers.
    int FrameMismatches(const QImage& picture, int frame, QPoint at) {
        const QImage expected = FrameImage(frame);
        int wrong = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QPoint p = at + QPoint(x, y);
                if (!picture.rect().contains(p) || Panel().contains(p)) continue;
                if (picture.pixel(p) != expected.pixel(x, y)) ++wrong;
            }
        return wrong;
    }

    // A stage with the sprite box at (left, top) showing a frame.
    Stage StageWith(double left, double top, int frame) {
        Stage stage = form->stage();
        stage.Mekkoro.Left = left;
        stage.Mekkoro.Top = top;
        stage.Mekkoro.Frame = frame;
        return stage;
    }
};

TEST_F(PictureTest, BeforeTheFirstTickOnlyBlackAndThePanelShow) {
    const QImage picture = Picture();
    ASSERT_EQ(picture.size(), QSize(372, 473));
    int notBlack = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (!Panel().contains(x, y) && picture.pixel(x, y) != Black) ++notBlack;
    EXPECT_EQ(notBlack, 0);
}

TEST_F(PictureTest, ClockPanelIsBlueWithYellowTextInTheLowerRightCorner) {
    const QImage picture = Picture();
    EXPECT_EQ(Panel(), QRect(291, 427, 81, 46));
    EXPECT_EQ(picture.pixel(371, 472), Blue);
    EXPECT_EQ(picture.pixel(291, 427), Blue);
    EXPECT_EQ(picture.pixel(290, 450), Black) << "the panel must end at its design width";
    for (const QLineEdit* box : {&Date(), &Time()}) {
        int yellow = 0, other = 0;
        const QRect r = box->geometry();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb c = picture.pixel(x, y);
                // Anti-aliased text blends yellow into the blue; nothing
                // else may show.
                if (qRed(c) >= 200 && qGreen(c) >= 200 && qBlue(c) <= 64) ++yellow;
                if (std::abs(qRed(c) - qGreen(c)) > 2 || qBlue(c) > 192) ++other;
            }
        EXPECT_GT(yellow, 10) << box->objectName().toStdString();
        EXPECT_EQ(other, 0) << box->objectName().toStdString();
    }
}

TEST_F(PictureTest, TicksDrawTheFrameAtTheSpriteBox) {
    Tick(3);  // walking: frames 1, 2, 1 from PosX 10, 20, 30
    const Stage& stage = form->stage();
    ASSERT_EQ(stage.Mekkoro.Frame, 1);
    const QPoint at(30, qRound(stage.Mekkoro.Top));
    // Where the server draws the stage, the sprite box widget stays put and
    // only keeps the focus.
    if (!StageOfOurOwn()) {
        ASSERT_EQ(Sprite().pos(), at);
    }
    const QImage picture = Picture();
    EXPECT_EQ(FrameMismatches(picture, 1, at), 0);
    // Where the box was before, only black is left.
    for (int x = 0; x < 30; ++x) EXPECT_EQ(picture.pixel(x, at.y() + 175), Black) << x;
}

TEST_F(PictureTest, RobotWalksBehindTheClockPanel) {
    ShowStage(StageWith(200, 200, 4));
    const QImage picture = Picture();
    EXPECT_EQ(FrameMismatches(picture, 4, QPoint(200, 200)), 0);
    EXPECT_EQ(picture.pixel(300, 440), Blue);
    EXPECT_EQ(picture.pixel(371, 472), Blue);
}

TEST_F(PictureTest, BeamLiesBeneathTheSpriteBoxAndTheClockBoxes) {
    Stage stage = StageWith(0, 100, 9);
    // Under the box from x 200 on, then past the window's right edge,
    // through the height of the clock panel.
    stage.Cannon2 = {200, 420, 28000, 40, true};
    ShowStage(stage);
    const QImage picture = Picture();
    EXPECT_EQ(FrameMismatches(picture, 9, QPoint(0, 100)), 0) << "the beam shows through the box";
    EXPECT_EQ(picture.pixel(250, 440), BeamFill());
    EXPECT_EQ(picture.pixel(250, 420), BeamBorder()) << "the 1-px border on its top edge";
    EXPECT_EQ(picture.pixel(250, 459), BeamBorder()) << "and on its bottom edge";
    EXPECT_EQ(picture.pixel(250, 421), BeamFill());
    EXPECT_EQ(picture.pixel(250, 460), Black);
    EXPECT_EQ(picture.pixel(230, 440), BeamFill()) << "right next to the box";
    EXPECT_EQ(picture.pixel(300, 440), Blue) << "the date box covers the beam";
    EXPECT_EQ(picture.pixel(371, 450), Blue) << "the time box covers the beam";
    EXPECT_EQ(picture.pixel(290, 430), BeamFill());

    stage.Cannon2.Visible = false;
    ShowStage(stage);
    EXPECT_EQ(Picture().pixel(250, 440), Black) << "hiding the beam clears it";
}

TEST_F(PictureTest, GlowIsDrawnOverTheFrameAndCutAtTheBoxsRightEdge) {
    Stage stage = StageWith(20, 50, 8);
    stage.Cannon1 = {126, 80, true};  // points: 168 px down, 106⅔ px high
    ShowStage(stage);
    const QImage picture = Picture();
    const int row = 50 + 168 + 53;  // the glow's middle
    EXPECT_EQ(picture.pixel(20 + 229, row), BeamFill()) << "the glow reaches the box's edge";
    EXPECT_EQ(picture.pixel(20 + 230, row), Black) << "and is cut off there";
    EXPECT_EQ(picture.pixel(20 + 190, row), BeamFill());
    EXPECT_EQ(picture.pixel(20 + 182, row), FrameImage(8).pixel(182, 168 + 53))
        << "the glow starts 184 px into the box";
    EXPECT_EQ(picture.pixel(20 + 210, 50 + 165), FrameImage(8).pixel(210, 165)) << "above the glow";
    EXPECT_EQ(picture.pixel(20 + 210, 50 + 278), FrameImage(8).pixel(210, 278)) << "below the glow";
}

TEST_F(PictureTest, OrderedCannonShowsTheBeamRightOfTheSprite) {
    form->Click(design::MenuItem::Canon);
    int ticks = 0;
    while (!form->stage().Cannon2.Visible && ticks < 20) {
        Tick();
        ++ticks;
    }
    ASSERT_TRUE(form->stage().Cannon2.Visible);
    const Stage& stage = form->stage();
    ASSERT_TRUE(stage.Cannon1.Visible);
    const QImage picture = Picture();
    const int right = qRound(stage.Mekkoro.Left) + 230;
    const int middle = qRound(stage.Cannon2.Top + stage.Cannon2.Height / 2);
    ASSERT_LT(right + 5, 291);
    EXPECT_EQ(picture.pixel(right + 5, middle), BeamFill());
    EXPECT_EQ(picture.pixel(right - 1, middle), BeamFill()) << "the glow at the box's edge";
    EXPECT_EQ(picture.pixel(right + 5, qRound(stage.Cannon2.Top) - 2), Black);
}

TEST_F(PictureTest, RepaintsTheSpriteBoxOnlyWhenItsPictureChanges) {
    if (StageOfOurOwn()) GTEST_SKIP() << "Qt paints no sprite box here";
    PaintCounter counter;
    Sprite().installEventFilter(&counter);
    Stage stage = StageWith(40, 60, 3);
    ShowStage(stage);
    QCoreApplication::processEvents();
    ASSERT_GT(counter.paints, 0);
    counter.paints = 0;
    ShowStage(stage);
    ShowStage(stage);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "nothing changed";
    stage.Cannon2 = {240, 200, 28000, 50, true};  // the beam alone changes, beside the box
    ShowStage(stage);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "a beam beside the box does not repaint it";
    stage.Mekkoro.Frame = 4;
    ShowStage(stage);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    Sprite().removeEventFilter(&counter);
}

TEST_F(PictureTest, BeamBorderEndsWithTheBeamInsideTheWindow) {
    // A short beam ending inside the client area shows its right border.
    Stage stage = StageWith(-300, 0, 0);
    stage.Cannon2 = {100, 100, 150, 40, true};
    ShowStage(stage);
    const QImage picture = Picture();
    EXPECT_EQ(picture.pixel(249, 120), BeamBorder());
    EXPECT_EQ(picture.pixel(248, 120), BeamFill());
    EXPECT_EQ(picture.pixel(250, 120), Black);
    EXPECT_EQ(picture.pixel(100, 120), BeamBorder()) << "left border";
    // One running past the right edge shows none there.
    stage.Cannon2 = {100, 100, 28000, 40, true};
    ShowStage(stage);
    EXPECT_EQ(Picture().pixel(371, 120), BeamFill());
}

// The clock boxes keep a picture of themselves while they have no focus;
// what they show must never go stale.
TEST_F(PictureTest, ClockPanelLooksTheSameWhileTheRobotWalksBehindIt) {
    const QRect panel = Panel();
    const QImage before = Picture().copy(panel);
    for (int left = 120; left <= 300; left += 30) {
        ShowStage(StageWith(left, 200, left / 30 % 10));
        EXPECT_EQ(Picture().copy(panel), before) << left;
    }
}

TEST_F(PictureTest, ClockBoxesShowEveryNewTextAndWhatTheUserTyped) {
    const QRect panel = Panel();
    const QImage start = Picture().copy(panel);
    clock.reading.Second = 8;
    window->OnTimer2();
    ShowStage(StageWith(200, 200, 3));  // a repaint from beneath
    const QImage ticked = Picture().copy(panel);
    EXPECT_NE(ticked, start) << "the new second must show";

    Date().setFocus();
    QTest::keyClicks(&Date(), QStringLiteral("x"));
    ASSERT_EQ(Date().text(), QStringLiteral("3月5日(水)x"));
    Main().resize(Main().size() + QSize(0, 1));  // Resize takes the focus back
    QCoreApplication::processEvents();
    ASSERT_EQ(Main().focusWidget(), &Sprite());
    QTest::qWait(20);
    ShowStage(StageWith(210, 200, 4));
    const QImage typed = Picture().copy(Panel());
    // The date box now shows the typed text, unfocused: the same as a
    // plain line edit of its settings draws.
    QLineEdit plain;
    plain.setFrame(false);
    plain.setTextMargins(0, 0, 0, 0);
    plain.setPalette(Date().palette());
    plain.setFont(Date().font());
    plain.setAlignment(Date().alignment());
    plain.resize(Date().size());
    plain.setText(Date().text());
    plain.setCursorPosition(Date().cursorPosition());
    const QImage fresh = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(typed.copy(QRect(QPoint(0, 0), Date().size())), fresh);
    EXPECT_NE(typed.copy(QRect(QPoint(0, 0), Date().size())), ticked.copy(QRect(QPoint(0, 0), Date().size())));
}

// What a plain line edit of the box's settings draws for `text`, unfocused.
QImage PlainBox(const QLineEdit& box, const QString& text) {
    QLineEdit plain;
    plain.setFrame(false);
    plain.setTextMargins(0, 0, 0, 0);
    plain.setPalette(box.palette());
    plain.setFont(box.font());
    plain.setAlignment(box.alignment());
    plain.resize(box.size());
    plain.setText(text);
    return plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The time box puts most seconds' pictures together from earlier ones;
// each must be what the box would draw.
TEST_F(PictureTest, TimeBoxShowsEverySecondAsItsOwnDrawingWould) {
    struct Case {
        const char* name;
        std::uint16_t hour, minute, second;
    };
    // Most rows show a second already seen in an earlier minute: those the
    // box puts together.
    const Case cases[] = {
        {"the next second", 9, 5, 8},        {"and the next", 9, 5, 9},
        {"ten seconds on", 9, 5, 10},        {"eleven", 9, 5, 11},
        {"the next minute", 9, 6, 0},        {"a second seen before", 9, 6, 8},
        {"and the next", 9, 6, 9},           {"and the next", 9, 6, 10},
        {"and the next", 9, 6, 11},          {"a second new to it", 9, 6, 12},
        {"the next hour", 10, 0, 0},         {"seen in the first minute", 10, 0, 9},
        {"and after", 10, 0, 10},            {"and after", 10, 0, 11},
        {"back to the first minute", 9, 5, 8}, {"and on", 9, 5, 9},
        {"before midnight", 23, 59, 59},     {"midnight", 0, 0, 0},
        {"seen at the start", 0, 0, 8},      {"ones", 11, 11, 11},
        {"seen ones", 11, 11, 9},            {"and tens", 11, 11, 10},
    };
    for (const Case& c : cases) {
        clock.reading.Hour = c.hour;
        clock.reading.Minute = c.minute;
        clock.reading.Second = c.second;
        window->OnTimer2();
        const QString text = QString::asprintf("  %02d:%02d:%02d", c.hour, c.minute, c.second);
        ASSERT_EQ(Time().text(), text) << c.name;
        const QImage shown = Picture().copy(Time().geometry());
        EXPECT_EQ(shown, PlainBox(Time(), text)) << c.name << ": " << text.toStdString();
    }
}

// The sprite box paints only what has changed since its last paint into
// the window; what the window shows must be what a full repaint draws.
// The picture is taken before the full repaint replaces it.
TEST_F(PictureTest, WindowShowsWhatAFullRepaintDraws) {
    const auto onScreen = [this] { return OnScreen(); };
    const QImage first = onScreen();
    ASSERT_EQ(first, FullRepaint());
    std::srand(7);
    const auto pick = [](int from, int to) { return from + std::rand() % (to - from + 1); };
    for (int step = 0; step < 120; ++step) {
        Stage stage = form->stage();
        switch (step % 6) {
            case 0:  // a jump anywhere, the panel and the window's edges included
                stage = StageWith(pick(-240, 380), pick(-40, 480), pick(0, 9));
                break;
            case 1:
                stage.Cannon1 = {static_cast<double>(pick(60, 200)), static_cast<double>(pick(20, 90)),
                                 pick(0, 1) == 1};
                break;
            case 2:
                stage.Cannon2 = {static_cast<double>(pick(-50, 300)), static_cast<double>(pick(0, 460)),
                                 28000, 40, pick(0, 2) > 0};
                break;
            case 3:
                if (step % 24 == 3) Main().resize(Main().size() + QSize(pick(-30, 30), pick(-30, 30)));
                break;
            default:  // walking steps, up, down and back
                stage.Mekkoro.Left += pick(-12, 12);
                stage.Mekkoro.Top += pick(-6, 6);
                stage.Mekkoro.Frame = pick(0, 9);
        }
        ShowStage(stage);
        const QImage shown = onScreen();
        ASSERT_EQ(shown, FullRepaint()) << "step " << step;
        if (step % 10 == 9) Tick(5);
    }
}

// Run with QT_SCALE_FACTOR=2 and 1.5 (CTest entries of their own);
// skipped otherwise.
class HighDpiPicture : public PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        ratio = Main().devicePixelRatioF();
        if (ratio != 2.0 && ratio != 1.5) GTEST_SKIP() << "needs device pixel ratio 1.5 or 2";
    }
    qreal ratio = 1;
};

TEST_F(HighDpiPicture, FrameComesFromTheDoubleSetAndCoversTheSpriteBoxExactly) {
    const QSize device = QSize(230, 350) * ratio;
    EXPECT_EQ(Sprite().size(), QSize(230, 350)) << "the box keeps its stage size";
    for (int k : {0, 4, 8, 9}) {
        SCOPED_TRACE(k);
        ShowStage(StageWith(20, 30, k));
        const QImage picture = Picture();
        ASSERT_EQ(picture.size(), QSize(372, 473) * ratio);
        QImage expected = FrameImage(k, qt::FrameSet::Double);
        if (ratio == 2.0) {
            EXPECT_EQ(expected.size(), device) << "shown unscaled";
        } else {
            expected = expected.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        const QPoint at = QPoint(20, 30) * ratio;
        EXPECT_EQ(picture.copy(QRect(at, device)), expected);
        // Nothing of it beyond the box.
        int outside = 0;
        for (int y = at.y() - 1; y <= at.y() + device.height(); ++y)
            outside += (picture.pixel(at.x() - 1, y) != Black) + (picture.pixel(at.x() + device.width(), y) != Black);
        for (int x = at.x(); x < at.x() + device.width(); ++x)
            outside += (picture.pixel(x, at.y() - 1) != Black) + (picture.pixel(x, at.y() + device.height()) != Black);
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(HighDpiPicture, StagePixelsAreDeviceIndependent) {
    if (ratio != 2.0) GTEST_SKIP() << "samples device pixels at ratio 2";
    EXPECT_EQ(Client().size(), QSize(372, 473));
    EXPECT_DOUBLE_EQ(window->Screen().TwipsPerPixelX, 15);
    ShowStage(StageWith(20, 30, 3));
    const QImage picture = Picture();
    ASSERT_EQ(picture.size(), QSize(372, 473) * ratio);
    // The frame fills the box at twice the pixels, smoothly scaled: each
    // device pixel is close to the frame pixel it comes from.
    const QImage frame = FrameImage(3);
    int far = 0, compared = 0;
    for (int y = 0; y < 350; y += 7)
        for (int x = 0; x < 230; x += 5) {
            const QRgb want = frame.pixel(x, y);
            const QRgb got = picture.pixel(int(ratio * (20 + x) + ratio / 2),
                                           int(ratio * (30 + y) + ratio / 2));
            ++compared;
            if (std::abs(qRed(want) - qRed(got)) + std::abs(qGreen(want) - qGreen(got)) +
                    std::abs(qBlue(want) - qBlue(got)) > 120)
                ++far;
        }
    EXPECT_LT(far, compared / 20) << far << " of " << compared;
    EXPECT_EQ(picture.pixel(int(ratio * 19), int(ratio * 200)), Black) << "left of the box";
}

TEST_F(HighDpiPicture, WindowShowsWhatAFullRepaintDraws) {
    Stage stage = StageWith(100, 60, 8);
    stage.Cannon1 = {136, 65, true};
    stage.Cannon2 = {300, 60 + 181.5, 28000, 86, true};
    ShowStage(stage);
    const QImage shown = Picture();
    if (StageOfOurOwn()) {
        EXPECT_EQ(shown, FullRepaint());
    }
    const int row = int((60 + 181.5 + 43) * ratio);
    EXPECT_EQ(shown.pixel(int(ratio * 340), row), BeamFill()) << "the beam right of the box";
    EXPECT_EQ(shown.pixel(int(ratio * 329), row), BeamFill()) << "the glow at the box's edge";
    EXPECT_EQ(shown.pixel(int(ratio * 340), int(ratio * (60 + 181.5)) - 2), Black) << "above the beam";
}

// At ratio 2 a box whose place is a half pixel lies between two device
// pixels of the compositor's scale. It still shows exactly what a full
// repaint draws, and where the compositor cuts the frames it is cut from
// them, not composed into a buffer answered by a release each tick,
// unless the black the cut takes in beside it would cover the beam.
TEST_F(HighDpiPicture, BoxOnAHalfPixelShowsWhatAFullRepaintDraws) {
    if (ratio != 2.0) GTEST_SKIP() << "half pixels of a scale-2 output";
    // Qt's painting moves the sprite box widget, which stands on whole
    // pixels of the window's own.
    if (!StageOfOurOwn()) GTEST_SKIP() << "Qt paints the stage here";
    const char* composes = std::getenv("MEKKORO_STAGE_COMPOSES");
    const bool cuts = composes == nullptr || *composes == '\0';
    struct Case {
        double Left, Top;
        bool BeamBeside;  // starting on the device pixel right of the box
    };
    for (const Case& c : {Case{20.5, 30, false}, Case{20, 30.5, false}, Case{20.5, 30.5, false},
                          Case{100.5, 60.5, true}}) {
        SCOPED_TRACE(::testing::Message() << c.Left << "," << c.Top);
        Stage stage = StageWith(c.Left, c.Top, 6);
        if (c.BeamBeside) stage.Cannon2 = {c.Left + 230, c.Top + 100, 28000, 40, true};
        ShowStage(stage);
        const QImage shown = Picture();
        if (qt::WaylandStage* own = window->CompositorStage(); own != nullptr && cuts) {
            EXPECT_EQ(own->Composed(), c.BeamBeside);
        }
        const QPoint at = (QPointF(c.Left, c.Top) * ratio).toPoint();
        EXPECT_EQ(shown.copy(QRect(at, QSize(460, 700))), FrameImage(6, qt::FrameSet::Double));
        if (c.BeamBeside) {
            EXPECT_EQ(shown.pixel(at.x() + 460, at.y() + 260), BeamBorder());
        }
        EXPECT_EQ(shown, FullRepaint());
    }
}

}  // namespace
}  // namespace mekkoro::testing

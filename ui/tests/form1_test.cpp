/*
 * Drives Form1 through its event methods against a fake window, a random source that counts its
 * draws and a clock set to one moment, then compares the window's log, the walker's state and the
 * last scene shown. Load comes first in each test, as the other events work on what it sets up.
 * Tests that compare the log of a later step empty it beforehand with TakeLog, so that lines from
 * start-up do not mix with the expected ones.
 */
#include <gtest/gtest.h>

#include "clock/tests/clock_fakes.h"
#include "ui/form1.h"
#include "ui/tests/fake_window.h"
#include "walker/tests/walker_fakes.h"

namespace mekkoro::testing {
namespace {

using design::MenuItem;
using Log = std::vector<std::string>;

// form is declared last so that the three objects given to its constructor are already built, and
// so that it is destroyed before them.
class Form1Test : public ::testing::Test {
protected:
    Form1Test() : form(window, random, clock) {}

    // Returns the log and leaves it empty, so the next call gives just what was logged in between.
    Log TakeLog() { return std::exchange(window.log, {}); }

    FakeWindow window;
    SteadyRandom random;
    StoppedClock clock{{12, 0, 20, 13, 45, 7}};  // Sunday 20 December 2026, 13:45:07
    Form1 form;
};

TEST_F(Form1Test, StartUpRunsInItsOrderWithoutResizingTheWindow) {
    form.Load();
    // The three blanks after "time" are the log's own one and the two that Form1 puts before the
    // hour.
    EXPECT_EQ(TakeLog(), (Log{"show scene", "date 12月20日(日)", "time   13:45:07", "start Timer1",
                              "mnu_Smaller disabled"}));
    EXPECT_EQ(random.draws, 1) << "the sprite's start height is the run's first draw";
    const Walker& w = form.walker();
    EXPECT_EQ(w.Gait, 0);
    EXPECT_EQ(w.Speed, 10);
    // The walker's area comes from the outer size, not the client: 5700 / 15 = 380, while the
    // client is 372 wide.
    EXPECT_EQ(w.AreaWidth, 380);
    EXPECT_FLOAT_EQ(w.AreaHeight, 7600 / 15.0f);
    // Half of the height that the 350-pixel sprite box leaves free: 7600 / 15 is about 506.7, less
    // 350 is 156.7, so Top is about 78.3.
    EXPECT_EQ(form.stage().Mekkoro.Top, 0.5 * (7600 / 15.0 - 350));
    EXPECT_EQ(form.stage().Mekkoro.Left, -104);
    EXPECT_EQ(form.stage().Mekkoro.Frame, NoFrame);
    EXPECT_EQ(window.lastScene.Mekkoro.Top, form.stage().Mekkoro.Top);
    EXPECT_EQ(form.SizeLevel(), 0);
    EXPECT_EQ(w.PosX, 0);
    EXPECT_EQ(w.Mode, ModeWalk);
    EXPECT_FALSE(w.CannonRequest || w.JumpRequest || w.FallRequest);
    // Starting at level 0 does not apply level 0's own size, 5865 by 7800; that happens when
    // Smaller leads back to it.
    EXPECT_EQ(window.outer.Width, 5700);
    EXPECT_EQ(window.outer.Height, 7600);
}

TEST_F(Form1Test, ResizePutsTheClockPanelInTheLowerRightAndFocusesTheSprite) {
    // The places are the client size less the panel, which is 81 wide and 14 + 32 = 46 high: 372
    // by 473 gives left 291, date top 427 and time top 427 + 14 = 441. A client smaller than the
    // panel gives negative places, as they are not held at 0.
    const struct {
        const char* name;
        double width, height;
        std::string date, time;
    } cases[] = {
        {"design size", 372, 473, "txt_Date at 291,427", "txt_Time at 291,441"},
        {"level 1", 704, 543, "txt_Date at 623,497", "txt_Time at 623,511"},
        {"minimised", 0, 0, "txt_Date at -81,-46", "txt_Time at -81,-32"},
        {"smaller than the panel", 50, 30, "txt_Date at -31,-16", "txt_Time at -31,-2"},
    };
    form.Load();
    TakeLog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.client = {c.width, c.height};
        form.Resize();
        EXPECT_EQ(TakeLog(), (Log{c.date, c.time, "focus sprite"}));
    }
    EXPECT_EQ(form.walker().AreaWidth, 380) << "a resize tells the walker nothing";
}

TEST_F(Form1Test, SizeLevelsStepThroughTheirChain) {
    form.Load();
    TakeLog();
    form.Click(MenuItem::Smaller);  // greyed at the start
    EXPECT_EQ(TakeLog(), Log{});
    EXPECT_EQ(form.SizeLevel(), 0);

    form.Click(MenuItem::Bigger);
    EXPECT_EQ(TakeLog(), (Log{"state normal", "width 10560", "height 8790", "mnu_Smaller enabled",
                              "mnu_Bigger enabled"}));
    // Level 2 maximises and sets no outer size. Smaller is already enabled from level 1, so Bigger
    // alone gets a menu line.
    form.Click(MenuItem::Bigger);
    EXPECT_EQ(TakeLog(), (Log{"state maximized", "mnu_Bigger disabled"}));
    EXPECT_EQ(form.SizeLevel(), 2);
    form.Click(MenuItem::Bigger);
    EXPECT_EQ(TakeLog(), Log{});

    form.Click(MenuItem::Smaller);
    EXPECT_EQ(TakeLog(), (Log{"state normal", "width 10560", "height 8790", "mnu_Smaller enabled",
                              "mnu_Bigger enabled"}));
    form.Click(MenuItem::Smaller);
    EXPECT_EQ(TakeLog(), (Log{"state normal", "width 5865", "height 7800", "mnu_Smaller disabled"}));
    EXPECT_EQ(form.SizeLevel(), 0);
}

TEST_F(Form1Test, SizeChangesMadeByTheUserLeaveTheLevelAlone) {
    form.Load();
    // The level is Form1's own count and is not read from the window's state: Bigger goes from 0
    // to 1 and so puts the maximised window back to normal.
    window.state = WindowState::Maximized;  // by the caption button at level 0
    form.Click(MenuItem::Bigger);
    EXPECT_EQ(form.SizeLevel(), 1);
    EXPECT_EQ(window.state, WindowState::Normal);
    EXPECT_EQ(window.outer.Width, 10560);
    EXPECT_EQ(window.outer.Height, 8790);

    form.Click(MenuItem::Bigger);
    window.state = WindowState::Normal;  // restored by the user at level 2
    EXPECT_FALSE(window.enabled.at(MenuItem::Bigger));
    form.Click(MenuItem::Bigger);
    EXPECT_EQ(form.SizeLevel(), 2);
}

TEST_F(Form1Test, AnOrderClickedThreeTimesGivesOneJump) {
    form.Load();
    for (int i = 0; i < 3; ++i) form.Click(MenuItem::Jump);
    int crouches = 0;
    Mode previous = form.walker().Mode;
    // Counts entries into ModeCrouch, not ticks spent in it, by comparing with the mode after the
    // tick before. Had the three clicks been queued as three jumps, more than one entry could turn
    // up.
    for (int tick = 0; tick < 80; ++tick) {
        form.Timer1Tick();
        if (form.walker().Mode == ModeCrouch && previous != ModeCrouch) ++crouches;
        previous = form.walker().Mode;
    }
    EXPECT_EQ(crouches, 1);
    EXPECT_FALSE(form.walker().JumpRequest);
}

TEST_F(Form1Test, OrdersOnlySetTheirFlags) {
    form.Load();
    TakeLog();
    form.Click(MenuItem::Canon);
    form.Click(MenuItem::Fall);
    EXPECT_TRUE(form.walker().CannonRequest);
    EXPECT_TRUE(form.walker().FallRequest);
    EXPECT_FALSE(form.walker().JumpRequest);
    EXPECT_EQ(TakeLog(), Log{});
}

TEST_F(Form1Test, EachTickReadsTheWindowStepsAndShowsTheStage) {
    form.Load();
    window.outer = {9000, 6000};
    window.screen = {12, 12, 23040};
    const int shown = window.scenesShown;
    form.Timer1Tick();
    EXPECT_EQ(window.scenesShown, shown + 1);
    // 9000 twips at the new 12 twips per pixel are 750 pixels, so the tick used the new outer size
    // and the new screen together.
    EXPECT_EQ(form.walker().AreaWidth, 750);
    EXPECT_EQ(form.stage().Screen.Width, 23040);
    EXPECT_EQ(window.lastScene.Mekkoro.Left, 10);
    EXPECT_EQ(window.lastScene.Frame, 1);
}

TEST_F(Form1Test, ClockTimerWritesTheTime) {
    form.Load();
    // The marks show which boxes the tick writes: the clock still gives the same time as at Load,
    // yet the time box is written again.
    window.timeText = "typed";
    window.dateText = "typed";
    form.Timer2Tick();
    EXPECT_EQ(window.timeText, "  13:45:07");
    EXPECT_EQ(window.dateText, "typed") << "the date stays until it changes";
}

// However the toolkit delivers clicks, Form1 never chooses a greyed item,
// so the level stays within its chain.
TEST_F(Form1Test, SizeLevelStaysWithinZeroToTwoWhateverIsClicked) {
    form.Load();
    const MenuItem clicks[] = {MenuItem::Smaller, MenuItem::Smaller, MenuItem::Bigger,
                               MenuItem::Bigger,  MenuItem::Bigger,  MenuItem::Bigger,
                               MenuItem::Smaller, MenuItem::Smaller, MenuItem::Smaller};
    const int levels[] = {0, 0, 1, 2, 2, 2, 1, 0, 0};
    for (std::size_t i = 0; i < std::size(clicks); ++i) {
        SCOPED_TRACE("click " + std::to_string(i + 1));
        // Drops what Load or the click before logged, so the check below sees this click alone.
        TakeLog();
        form.Click(clicks[i]);
        EXPECT_EQ(form.SizeLevel(), levels[i]);
        // A level equal to the one before means that the clicked item was greyed. The first click
        // has no level before it, but it is Smaller at level 0, which is greyed too, so it joins
        // the same check.
        const bool greyedBefore = i > 0 && levels[i] == levels[i - 1];
        if (greyedBefore || i == 0) {
            EXPECT_EQ(TakeLog(), Log{}) << "a greyed item does nothing";
        }
        EXPECT_EQ(window.enabled.at(MenuItem::Smaller), levels[i] > 0);
        EXPECT_EQ(window.enabled.at(MenuItem::Bigger), levels[i] < 2);
    }
}

TEST_F(Form1Test, ClosingHidesTheWindowThenEndsTheProgram) {
    form.Load();
    form.Unload();
    EXPECT_TRUE(window.hidden);
    EXPECT_TRUE(window.ended);
    EXPECT_TRUE(window.hiddenWhenEnded) << "nothing may show once the program has ended";
}

TEST_F(Form1Test, SceneHoldsTheClockPanelWhereTheLastResizePutIt) {
    form.Load();
    EXPECT_EQ(window.lastScene.DateBox, (StageRect{248, 314, 81, 14})) << "designed, at first";
    EXPECT_EQ(window.lastScene.TimeBox, (StageRect{248, 328, 81, 32}));
    window.client = {704, 543};
    form.Resize();
    // Resize moves the boxes without showing a scene, so the new places reach lastScene with the
    // next tick: 704 - 81 = 623 and 543 - 46 = 497.
    form.Timer1Tick();
    EXPECT_EQ(window.lastScene.DateBox, (StageRect{623, 497, 81, 14}));
    EXPECT_EQ(window.lastScene.TimeBox, (StageRect{623, 511, 81, 32}));
}

// Cannon1 is placed in points inside the sprite box and Cannon2 in pixels
// of the window; on screen both cover the same band of the robot.
TEST_F(Form1Test, BeamAndGlowCoverTheSameBandOfTheRobot) {
    form.Load();
    form.Click(MenuItem::Canon);
    int shown = 0;
    for (int tick = 0; tick < 40; ++tick) {
        form.Timer1Tick();
        const Scene& scene = window.lastScene;
        // An assertion that ends the test, because the lines below read Cannon1 on the strength of
        // Cannon2 being present.
        ASSERT_EQ(scene.Cannon1.has_value(), scene.Cannon2.has_value()) << "tick " << tick;
        if (!scene.Cannon2) continue;
        ++shown;
        SCOPED_TRACE("beam shown " + std::to_string(shown));
        // Shown is relative to the sprite box, so the box's own top is added before comparing with
        // Cannon2, which is already in window pixels.
        const double glowTop = scene.Mekkoro.Top + scene.Cannon1->Shown.Top;
        const double glowBottom = glowTop + scene.Cannon1->Shown.Height;
        EXPECT_NEAR(scene.Cannon2->Top, glowTop, 2.0 / 3 + 1e-9);
        EXPECT_NEAR(scene.Cannon2->Bottom(), glowBottom, 2.0 / 3 + 1e-9);
        EXPECT_DOUBLE_EQ(scene.Mekkoro.Left + scene.Cannon1->Shown.Right(), scene.Mekkoro.Right())
            << "the glow shows up to the box's right edge";
        EXPECT_LT(scene.Cannon2->Left, scene.Mekkoro.Right()) << "the beam starts under the box";
    }
    EXPECT_EQ(shown, 4) << "one shot: the beam shows on four ticks";
}

}  // namespace
}  // namespace mekkoro::testing

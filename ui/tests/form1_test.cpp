#include <gtest/gtest.h>

#include "clock/tests/clock_fakes.h"
#include "ui/form1.h"
#include "ui/tests/fake_window.h"
#include "walker/tests/walker_fakes.h"

namespace mekkoro::testing {
namespace {

using design::MenuItem;
using Log = std::vector<std::string>;

// 20 December 2026, a Sunday, 13:45:07 on every read.
class FixedClock final : public LocalClock {
public:
    LocalReading Read() override { return {12, 0, 20, 13, 45, 7}; }
};

class Form1Test : public ::testing::Test {
protected:
    Form1Test() : form(window, random, clock) {}

    // A click as the user makes it: a greyed item cannot be chosen.
    void UserClicks(MenuItem item) {
        if (window.enabled.at(item)) form.Click(item);
    }
    Log TakeLog() { return std::exchange(window.log, {}); }

    FakeWindow window;
    SteadyRandom random;
    FixedClock clock;
    Form1 form;
};

TEST_F(Form1Test, StartUpRunsInItsOrderWithoutResizingTheWindow) {
    form.Load();
    EXPECT_EQ(TakeLog(), (Log{"show scene", "date 12月20日(日)", "time   13:45:07", "start Timer1",
                              "mnu_Smaller disabled"}));
    EXPECT_EQ(random.draws, 1) << "the sprite's start height is the run's first draw";
    const Walker& w = form.walker();
    EXPECT_EQ(w.Gait, 0);
    EXPECT_EQ(w.Speed, 10);
    EXPECT_EQ(w.AreaWidth, 380);
    EXPECT_FLOAT_EQ(w.AreaHeight, 7600 / 15.0f);
    EXPECT_EQ(form.stage().Mekkoro.Top, 0.5 * (7600 / 15.0 - 350));
    EXPECT_EQ(form.stage().Mekkoro.Left, -104);
    EXPECT_EQ(form.stage().Mekkoro.Frame, NoFrame);
    EXPECT_EQ(window.lastScene.Mekkoro.Top, form.stage().Mekkoro.Top);
    EXPECT_EQ(form.SizeLevel(), 0);
    EXPECT_EQ(w.PosX, 0);
    EXPECT_EQ(w.Mode, ModeWalk);
    EXPECT_FALSE(w.CannonRequest || w.JumpRequest || w.FallRequest);
    EXPECT_EQ(window.outer.Width, 5700);
    EXPECT_EQ(window.outer.Height, 7600);
}

TEST_F(Form1Test, ResizePutsTheClockPanelInTheLowerRightAndFocusesTheSprite) {
    const struct {
        double width, height;
        std::string date, time;
    } cases[] = {
        {372, 473, "txt_Date at 291,427", "txt_Time at 291,441"},
        {704, 543, "txt_Date at 623,497", "txt_Time at 623,511"},
        {0, 0, "txt_Date at -81,-46", "txt_Time at -81,-32"},  // minimised
        {50, 30, "txt_Date at -31,-16", "txt_Time at -31,-2"},
    };
    form.Load();
    TakeLog();
    for (const auto& c : cases) {
        window.client = {c.width, c.height};
        form.Resize();
        EXPECT_EQ(TakeLog(), (Log{c.date, c.time, "focus sprite"}));
    }
    EXPECT_EQ(form.walker().AreaWidth, 380) << "a resize tells the walker nothing";
}

TEST_F(Form1Test, SizeLevelsStepThroughTheirChain) {
    form.Load();
    TakeLog();
    UserClicks(MenuItem::Smaller);  // greyed at the start
    EXPECT_EQ(TakeLog(), Log{});

    UserClicks(MenuItem::Bigger);
    EXPECT_EQ(TakeLog(), (Log{"state normal", "width 10560", "height 8790", "mnu_Smaller enabled",
                              "mnu_Bigger enabled"}));
    UserClicks(MenuItem::Bigger);
    EXPECT_EQ(TakeLog(), (Log{"state maximized", "mnu_Bigger disabled"}));
    EXPECT_EQ(form.SizeLevel(), 2);
    UserClicks(MenuItem::Bigger);
    EXPECT_EQ(TakeLog(), Log{});

    UserClicks(MenuItem::Smaller);
    EXPECT_EQ(TakeLog(), (Log{"state normal", "width 10560", "height 8790", "mnu_Smaller enabled",
                              "mnu_Bigger enabled"}));
    UserClicks(MenuItem::Smaller);
    EXPECT_EQ(TakeLog(), (Log{"state normal", "width 5865", "height 7800", "mnu_Smaller disabled"}));
    EXPECT_EQ(form.SizeLevel(), 0);
}

TEST_F(Form1Test, SizeChangesMadeByTheUserLeaveTheLevelAlone) {
    form.Load();
    window.state = WindowState::Maximized;  // by the caption button at level 0
    UserClicks(MenuItem::Bigger);
    EXPECT_EQ(form.SizeLevel(), 1);
    EXPECT_EQ(window.state, WindowState::Normal);
    EXPECT_EQ(window.outer.Width, 10560);
    EXPECT_EQ(window.outer.Height, 8790);

    UserClicks(MenuItem::Bigger);
    window.state = WindowState::Normal;  // restored by the user at level 2
    EXPECT_FALSE(window.enabled.at(MenuItem::Bigger));
    UserClicks(MenuItem::Bigger);
    EXPECT_EQ(form.SizeLevel(), 2);
}

TEST_F(Form1Test, AnOrderClickedThreeTimesGivesOneJump) {
    form.Load();
    for (int i = 0; i < 3; ++i) form.Click(MenuItem::Jump);
    int crouches = 0;
    Mode previous = form.walker().Mode;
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
    EXPECT_EQ(form.walker().AreaWidth, 750);
    EXPECT_EQ(form.stage().Screen.Width, 23040);
    EXPECT_EQ(window.lastScene.Mekkoro.Left, 10);
    EXPECT_EQ(window.lastScene.Frame, 1);
}

TEST_F(Form1Test, ClockTimerWritesTheTime) {
    form.Load();
    window.timeText = "typed";
    window.dateText = "typed";
    form.Timer2Tick();
    EXPECT_EQ(window.timeText, "  13:45:07");
    EXPECT_EQ(window.dateText, "typed") << "the date stays until it changes";
}

TEST_F(Form1Test, ClosingClearsHidesAndEnds) {
    form.Load();
    TakeLog();
    form.Unload();
    EXPECT_EQ(TakeLog(), (Log{"clear and hide", "end program"}));
}

}  // namespace
}  // namespace mekkoro::testing

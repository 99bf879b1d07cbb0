/*
 * Drives the idling mode one tick at a time and checks the frames shown, the orders taken up and
 * the two ways out by chance, to the cannon and to walking. Cases put the walker into ModeIdle
 * with a chosen Phase, script the random draws and let Tick() compare the draws made with those
 * scripted. That count also shows how far a tick got: one draw means it ended at the cannon, two
 * that it went on to the walking test.
 */
#include "walker/tests/walker_fixture.h"

namespace mekkoro::testing {
namespace {

class IdlingStep : public WalkerFixture {
protected:
    void SetUp() override {
        Start();
        walker.PosX = 80;
        walker.Speed = -30;
        Enter(ModeIdle, 0);
    }
};

// Phase moves on before the frame is chosen, so from 0 the ticks pass phases 1, 2, 3, 0 and show
// 4, 5, 4, 3. A cycle counts on coming back to phase 0, here on ticks 4 and 8.
TEST_F(IdlingStep, SwaysInPlaceCountingCycles) {
    const int frames[] = {4, 5, 4, 3, 4, 5, 4, 3};
    const int cycles[] = {0, 0, 0, 1, 1, 1, 1, 2};
    // Start() leaves Left at its design value while PosX is 80, so an idling tick that copied PosX
    // to the sprite would fail the check below.
    const double left = stage.Mekkoro.Left;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("idling tick " + std::to_string(i + 1));
        Tick({NoBranch, NoBranch});
        EXPECT_EQ(stage.Mekkoro.Frame, frames[i]);
        EXPECT_EQ(walker.IdleCycles, cycles[i]);
        EXPECT_EQ(walker.Mode, ModeIdle);
    }
    EXPECT_EQ(stage.Mekkoro.Left, left);
    EXPECT_EQ(walker.PosX, 80);
}

TEST_F(IdlingStep, OrderedFallComesBeforeOrderedJump) {
    walker.FallRequest = walker.JumpRequest = true;
    Tick();
    EXPECT_EQ(walker.Mode, ModeFall);
    EXPECT_EQ(walker.VelY, 0);
    EXPECT_TRUE(walker.JumpRequest);
    // The jump order is still pending from the first tick, so none is set again.
    Enter(ModeIdle, 2);
    Tick();
    EXPECT_EQ(walker.Mode, ModeCrouch);
    EXPECT_EQ(walker.Phase, 1);
    EXPECT_FALSE(walker.JumpRequest);
}

struct CannonCase {
    const char* name;
    std::int16_t phaseBefore;
    bool request;
    float draw;
    bool fires;
};

TEST_F(IdlingStep, CannonStartsByChanceOrOnPhaseZeroWhenOrdered) {
    const CannonCase cases[] = {
        {"by chance", 0, false, 0.029f, true},
        {"a draw at the threshold is not below it", 0, false, 0.03f, false},
        {"ordered, coming to phase 0", 3, true, NoBranch, true},
        {"ordered, leaving phase 0 waits", 0, true, NoBranch, false},
        {"ordered, coming to phase 2 waits", 1, true, NoBranch, false},
        {"ordered and by chance away from phase 0", 1, true, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(ModeIdle, c.phaseBefore);
        walker.IdleCycles = 4;
        walker.CannonRequest = c.request;
        if (c.fires) {
            Tick({c.draw});
            EXPECT_EQ(walker.Mode, ModeCannon);
            EXPECT_EQ(walker.Phase, 0);
            EXPECT_FALSE(walker.CannonRequest) << "cleared whichever half held";
        } else {
            Tick({c.draw, NoBranch});
            EXPECT_EQ(walker.Mode, ModeIdle);
            EXPECT_EQ(walker.CannonRequest, c.request);
        }
    }
}

TEST_F(IdlingStep, OrderedCannonCountsTheCycleEndingOnItsTick) {
    // Phase wraps from 3 to 0, which raises IdleCycles from 2 to 3 and also meets the order's
    // condition, both within one tick.
    Enter(ModeIdle, 3);
    walker.IdleCycles = 2;
    walker.CannonRequest = true;
    Tick({NoBranch});
    EXPECT_EQ(walker.IdleCycles, 3);
    EXPECT_EQ(walker.Mode, ModeCannon);
}

TEST_F(IdlingStep, WalksOnKeepingSpeedAndPhaseWithFreshGait) {
    Enter(ModeIdle, 1);
    walker.IdleCycles = 5;
    // The draws are for cannon, walking on and gait; speed is not drawn. Gait 1 comes from 0.19,
    // while 0.2 in the second half gives gait 0.
    Tick({NoBranch, 0.0099f, 0.19f});
    EXPECT_EQ(walker.Mode, ModeWalk);
    EXPECT_EQ(walker.IdleCycles, 0);
    EXPECT_EQ(walker.Gait, 1);
    EXPECT_EQ(walker.Speed, -30);
    EXPECT_EQ(walker.Phase, 2);
    EXPECT_EQ(walker.PosX, 80);

    Enter(ModeIdle, 1);
    Tick({NoBranch, 0.0f, 0.2f});
    EXPECT_EQ(walker.Gait, 0);
}

TEST_F(IdlingStep, OrderedCannonWhileWalkingIdlesThenFiresWithinFourTicks) {
    walker.Mode = ModeWalk;
    walker.Phase = 1;  // phase 0 comes on the third idling tick
    walker.CannonRequest = true;
    Tick();
    EXPECT_EQ(walker.Mode, ModeIdle);
    Tick({NoBranch, NoBranch});
    Tick({NoBranch, NoBranch});
    Tick({NoBranch});
    EXPECT_EQ(walker.Mode, ModeCannon);
}

}  // namespace
}  // namespace mekkoro::testing

/*
 * Drives the cannon and recovery branches tick by tick from a chosen mode and phase, then compares
 * walker and stage with values worked out by hand. The cannon tests cover how many shots the idle
 * cycles buy, the frames and visibility within a shot, and the geometry of glow and beam. The
 * recovery tests cover the two stance frames and then the decision, where the scripted draws must
 * follow the order in which Recover and PickSpeed consume them.
 */
#include "walker/tests/walker_fixture.h"

namespace mekkoro::testing {
namespace {

class CannonStep : public WalkerFixture {
protected:
    void SetUp() override {
        Start();
        stage.Mekkoro.Left = 60;
        // The quarter pixel is exact in binary, so the sums with 13.5 per step can be compared for
        // equality, and a top rounded to whole pixels would show.
        stage.Mekkoro.Top = 100.25;
        Enter(ModeCannon, 0);
    }
};

TEST_F(CannonStep, ShotsByIdleCyclesEarned) {
    // Each shot takes 2 off and the mode ends below 1, so 3 cycles go to 1, then to -1, which is
    // stored as 0: two shots. Entering with 0 still fires once, because the count is tested only
    // when a shot ends.
    const struct {
        std::int16_t cycles;
        int shots;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {9, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE("IdleCycles " + std::to_string(c.cycles) + " on entry");
        Enter(ModeCannon, 0);
        walker.IdleCycles = c.cycles;
        int ticks = 0;
        // The cap turns a cannon that never ends into a failed expectation instead of a hang.
        while (walker.Mode == ModeCannon && ticks < 1000) {
            Tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, 8 * c.shots) << "eight ticks a shot";
        EXPECT_EQ(walker.Mode, ModeRecover);
        EXPECT_EQ(walker.Phase, 1);
        EXPECT_EQ(walker.IdleCycles, 0);
        EXPECT_FALSE(stage.Cannon1.Visible || stage.Cannon2.Visible);
    }
}

TEST_F(CannonStep, OneShotTickByTick) {
    // Frames mirror around the middle: phase 3 gives 6 + 3 and phase 4 gives 6 + (7 - 4), both 9.
    const struct {
        int phase, frame;
        bool visible;
    } shot[] = {{1, 7, false}, {2, 8, true},  {3, 9, true},  {4, 9, true},
                {5, 8, true},  {6, 7, false}, {7, 6, false}, {0, 6, false}};
    walker.IdleCycles = 4;  // two shots: the first ends back at phase 0
    for (const auto& s : shot) {
        SCOPED_TRACE("shot tick with phase " + std::to_string(s.phase));
        Tick();
        EXPECT_EQ(walker.Phase, s.phase);
        EXPECT_EQ(stage.Mekkoro.Frame, s.frame);
        EXPECT_EQ(stage.Cannon1.Visible, s.visible) << "the glow";
        EXPECT_EQ(stage.Cannon2.Visible, s.visible) << "the beam";
    }
}

TEST_F(CannonStep, GlowAndBeamGeometryByStep) {
    // Beam tops are offsets from the sprite's top, while glow tops are complete values, since the
    // glow is placed inside the box.
    const struct {
        double beamTop, beamHeight, glowTop, glowHeight;
    } steps[] = {{168, 106, 126, 80}, {181.5, 86, 136, 65}, {195, 66, 146, 50},
                 {208.5, 46, 156, 35}};
    Tick();  // phase 1
    int band = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("band step " + std::to_string(band++));
        Tick();
        EXPECT_EQ(stage.Cannon2.Top, 100.25 + s.beamTop);
        EXPECT_EQ(stage.Cannon2.Height, s.beamHeight);
        EXPECT_EQ(stage.Cannon1.Top, s.glowTop);
        EXPECT_EQ(stage.Cannon1.Height, s.glowHeight);
    }
    // The beam's ends are set once, on the tick it appears; the screen's
    // width stays in twips.
    EXPECT_EQ(stage.Cannon2.Left, 260);
    EXPECT_EQ(stage.Cannon2.Width, 28800 - 60 - 230);
}

TEST_F(CannonStep, BandFollowsTheSpritesTopAtEachTick) {
    Tick();
    Tick();
    // Moved between phases 2 and 3, so the next beam top must come from the new value: 0 + 168 +
    // 13.5.
    stage.Mekkoro.Top = 0;
    Tick();
    EXPECT_EQ(stage.Cannon2.Top, 181.5);
}

class RecoveryStep : public WalkerFixture {
protected:
    void SetUp() override {
        Start();
        Enter(ModeRecover, 1);
        walker.Speed = 30;
    }
};

TEST_F(RecoveryStep, TwoStanceFramesThenTheDecisionShowsNothingNew) {
    Tick();
    EXPECT_EQ(stage.Mekkoro.Frame, 4);
    Tick();
    EXPECT_EQ(stage.Mekkoro.Frame, 3);
    EXPECT_EQ(walker.Phase, -1);
    // Six draws are the most one decision can use: fall, crouch, gait, then up to three for the
    // speed.
    Tick({NoBranch, NoBranch, NoBranch, NoBranch, NoBranch, NoBranch});
    EXPECT_EQ(stage.Mekkoro.Frame, 3);
    EXPECT_EQ(walker.Mode, ModeWalk);
}

struct DecisionCase {
    const char* name;
    bool cannon, jump, fall;
    std::initializer_list<float> draws;
    Mode mode;
    std::int16_t gait, speed;
};

TEST_F(RecoveryStep, DecisionDrawsWithAndWithoutPendingOrders) {
    // In the jump order's row the first two draws are consumed without effect, 0.0 picks gait 1,
    // 0.5 passes over -10 and 0.05 picks -30.
    const DecisionCase cases[] = {
        {"falls by chance", false, false, false, {0.05f}, ModeFall, 0, 30},
        {"jumps by chance; a draw at the threshold does not fall", false, false, false,
         {0.1f, 0.05f}, ModeCrouch, 0, 30},
        {"walks on in the wide stance, to the left", false, false, false,
         {0.5f, 0.5f, 0.1f, 0.05f}, ModeWalk, 1, -10},
        {"walks on in the strides, fast to the right", false, false, false,
         {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.29f}, ModeWalk, 0, 30},
        // Any pending order walks on, through the same draws.
        {"a cannon order walks on", true, false, false, {0.0f, 0.0f, 0.5f, 0.05f}, ModeWalk, 0,
         -10},
        {"a jump order walks on", false, true, false, {0.0f, 0.0f, 0.0f, 0.5f, 0.05f}, ModeWalk,
         1, -30},
        {"all three orders walk on", true, true, true, {0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f},
         ModeWalk, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Phase -1 skips the stance frames, so a single tick reaches the decision.
        Enter(ModeRecover, -1);
        walker.Gait = 0;
        walker.Speed = 30;
        // Nonzero beforehand, so the check after a fall proves that the branch resets it.
        walker.VelY = 20;
        walker.CannonRequest = c.cannon;
        walker.JumpRequest = c.jump;
        walker.FallRequest = c.fall;
        Tick(c.draws);
        EXPECT_EQ(walker.Mode, c.mode);
        EXPECT_EQ(walker.Gait, c.gait);
        EXPECT_EQ(walker.Speed, c.speed);
        EXPECT_EQ(walker.CannonRequest, c.cannon) << "no order is cleared here";
        EXPECT_EQ(walker.JumpRequest, c.jump);
        EXPECT_EQ(walker.FallRequest, c.fall);
        if (c.mode == ModeFall) {
            EXPECT_EQ(walker.VelY, 0);
        }
        if (c.mode == ModeCrouch) {
            EXPECT_EQ(walker.Phase, 1);
        }
    }
}

}  // namespace
}  // namespace mekkoro::testing

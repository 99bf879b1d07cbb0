/*
 * Follows one walking tick through its stages: pending orders, the sideways move, a respawn if the
 * sprite has left the window, the stride frame, and the draws for idling, fall and jump. An order
 * ends the tick before anything moves or is drawn. The idling draw is made only when the sprite
 * lies wholly inside the window, while a fall draw comes either way. So the number of draws shows
 * which path a tick took, and many cases rely on it.
 */
#include "walker/tests/walker_fixture.h"

namespace mekkoro::testing {
namespace {

class WalkingStep : public WalkerFixture {
protected:
    void SetUp() override { Start(); }
};

struct RequestCase {
    const char* name;
    bool cannon, fall, jump;
    Mode mode;
    bool cannonAfter, fallAfter, jumpAfter;
};

// The orders are tried as cannon, fall, jump, and one is taken up per tick. Fall and jump clear
// their own flag; the cannon flag stays set because the idling mode still needs it to fire. Orders
// not reached stay pending.
TEST_F(WalkingStep, OrdersAreTakenUpBeforeMovingInTheirOrder) {
    const RequestCase cases[] = {
        {"cannon order stops the walk, flag kept", true, false, false, ModeIdle, true, false,
         false},
        {"cannon order first of all three", true, true, true, ModeIdle, true, true, true},
        {"fall order", false, true, false, ModeFall, false, false, false},
        {"fall order before jump order", false, true, true, ModeFall, false, false, true},
        {"jump order", false, false, true, ModeCrouch, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        walker = {};
        Start();
        walker.PosX = 50;
        walker.Phase = 2;
        walker.VelY = 13;
        walker.CannonRequest = c.cannon;
        walker.FallRequest = c.fall;
        walker.JumpRequest = c.jump;
        // Copied after Start(), which moves the sprite's top, and before the tick under test.
        const Stage before = stage;
        Tick();  // no draw
        EXPECT_EQ(walker.Mode, c.mode);
        EXPECT_EQ(walker.CannonRequest, c.cannonAfter);
        EXPECT_EQ(walker.FallRequest, c.fallAfter);
        EXPECT_EQ(walker.JumpRequest, c.jumpAfter);
        EXPECT_EQ(walker.PosX, 50) << "the sprite does not move";
        EXPECT_EQ(stage.Mekkoro.Left, before.Mekkoro.Left);
        EXPECT_EQ(stage.Mekkoro.Frame, before.Mekkoro.Frame);
        // Phase does not advance on a tick that takes up an order; only crouching sets it, to 1.
        EXPECT_EQ(walker.Phase, c.mode == ModeCrouch ? 1 : 2);
        EXPECT_EQ(walker.VelY, c.mode == ModeFall ? 0 : 13);
    }
}

// Phase advances before the frame is chosen, giving phases 1, 2, 3, 0. Gait 0 shows 1, 2, 1, 0 for
// them, and gait 1 shows the same pattern 3 higher.
TEST_F(WalkingStep, StrideFramesByGait) {
    const int gait0[] = {1, 2, 1, 0, 1, 2, 1, 0};
    const int gait1[] = {4, 5, 4, 3, 4, 5, 4, 3};
    for (int gait = 0; gait < 2; ++gait) {
        SCOPED_TRACE(gait ? "gait 1, the wide stance" : "gait 0, the strides");
        walker.Gait = static_cast<std::int16_t>(gait);
        walker.Phase = 0;
        walker.PosX = 20;
        walker.Speed = 10;
        for (int i = 0; i < 8; ++i) {
            Tick({NoBranch, NoBranch, NoBranch});
            EXPECT_EQ(stage.Mekkoro.Frame, gait ? gait1[i] : gait0[i]) << "tick " << i;
            // Every tick then ends at 30, wholly inside, so the three scripted draws fit each
            // time.
            walker.PosX = 20;
        }
    }
}

struct EdgeCase {
    const char* name;
    // The position before the move; the tests in the tick see posXBefore + speed.
    float posXBefore;
    std::int16_t speed;
    bool respawns;
    bool idleDraw;
};

// Window 391 pixels wide, sprite 230: wholly inside is 0 < PosX < 161.
TEST_F(WalkingStep, LeavingAndLyingWhollyInsideAreStrictTests) {
    const EdgeCase cases[] = {
        {"PosX 0 is not wholly inside", -10, 10, false, false},
        {"PosX 1 is wholly inside", -9, 10, false, true},
        {"PosX 160 is wholly inside", 150, 10, false, true},
        {"PosX 161 is not wholly inside", 151, 10, false, false},
        {"PosX 391, at AreaWidth, is still in", 381, 10, false, false},
        {"PosX 392 is out to the right", 382, 10, true, false},
        {"PosX -230, minus the sprite's width, is still in", -220, -10, false, false},
        {"PosX -231 is out to the left", -221, -10, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        walker.Mode = ModeWalk;
        walker.PosX = c.posXBefore;
        walker.Speed = c.speed;
        // A fresh script per case keeps a wrong number of draws from spilling into the next one.
        random = ScriptedRandom();
        if (c.respawns) random.Then({0.5f, 0.1f, 0.1f});  // gait 1, speed 30
        if (c.idleDraw) random.Then({NoBranch});
        // Fall and jump are drawn after the others, also for a sprite partly outside or just
        // respawned.
        random.Then({NoBranch, NoBranch});
        WalkerTick(walker, stage, random);
        EXPECT_EQ(random.Left(), 0u) << "draws made";
        if (c.respawns) {
            EXPECT_EQ(walker.PosX, -230);
            EXPECT_EQ(walker.Speed, 30);
            // Gait 1 starts at frame 3, and Phase has gone from 0 to 1.
            EXPECT_EQ(stage.Mekkoro.Frame, 3 + 1) << "the tick goes on with the new gait";
            EXPECT_EQ(stage.Mekkoro.Top, 0.5 * 170);
        } else {
            EXPECT_EQ(walker.PosX, c.posXBefore + c.speed);
        }
        EXPECT_EQ(stage.Mekkoro.Left, walker.PosX);
        // The respawn cases expect the frame of phase 1, so each case must start from phase 0.
        walker.Phase = 0;
    }
}

struct DrawCase {
    const char* name;
    std::initializer_list<float> draws;
    Mode mode;
    std::int16_t phase;
};

// The draws come as idling, fall, jump. Idling only sets the mode and lets the tick go on, so a
// later hit replaces it. A fall ends the tick, which is why its cases script no jump draw.
TEST_F(WalkingStep, IdlingFallAndJumpDraws) {
    const DrawCase cases[] = {
        {"no draw below its threshold walks on", {NoBranch, NoBranch, NoBranch}, ModeWalk, 1},
        {"idles", {0.02f, NoBranch, NoBranch}, ModeIdle, 1},
        {"falls", {NoBranch, 0.001f}, ModeFall, 1},
        {"a fall replaces the switch to idling", {0.0f, 0.001f}, ModeFall, 1},
        {"jumps", {NoBranch, NoBranch, 0.005f}, ModeCrouch, 1},
        {"a jump replaces the switch to idling", {0.0f, NoBranch, 0.0f}, ModeCrouch, 1},
        {"a draw at each threshold is not below it", {0.03f, 0.0015f, 0.01f}, ModeWalk, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left another mode, and the walking step would then not run.
        walker.Mode = ModeWalk;
        walker.PosX = 50;
        walker.Phase = 0;
        walker.VelY = 9;
        Tick(c.draws);
        EXPECT_EQ(walker.Mode, c.mode);
        EXPECT_EQ(walker.Phase, c.phase);
        EXPECT_EQ(walker.PosX, 60) << "the walk moved before any draw";
        EXPECT_EQ(walker.VelY, c.mode == ModeFall ? 0 : 9);
    }
}

TEST_F(WalkingStep, FreshlyRespawnedRobotMayFallAtOnce) {
    walker.PosX = 390;
    walker.Speed = 30;
    // 390 + 30 = 420 is past 391. The new place, -230, is not wholly inside, so no idling draw
    // comes between the respawn's three and the fall's.
    Tick({0.f, NoBranch, NoBranch, 0.0f});  // respawn, then the fall draw
    EXPECT_EQ(walker.PosX, -230);
    EXPECT_EQ(walker.Mode, ModeFall);
}

TEST_F(WalkingStep, SidewaysTestUsesWidthFromThePreviousTick) {
    walker.PosX = 300;
    walker.Speed = 10;
    stage.Form1.OuterWidth = 4500;  // narrowed to 300 pixels
    // The tick compares PosX with the stored AreaWidth and only then stores the new one. The next
    // tick reaches 320, finds it past 300 and respawns.
    Tick({NoBranch, NoBranch});
    EXPECT_EQ(walker.PosX, 310) << "391 still held: not out yet";
    EXPECT_EQ(walker.AreaWidth, 300);
    Tick({0.f, NoBranch, NoBranch, NoBranch, NoBranch});
    EXPECT_EQ(walker.PosX, -230);
}

TEST_F(WalkingStep, NarrowWindowNeverIdlesByItself) {
    stage.Form1.OuterWidth = 3000;  // 200 pixels, narrower than the sprite
    // Set by hand because the first tick would otherwise still use 391. With 200 the wholly inside
    // range would be 0 < PosX < -30, which no position meets.
    walker.AreaWidth = 200;
    for (int x = -200; x < 200; x += 10) {
        walker.PosX = static_cast<float>(x);
        walker.Mode = ModeWalk;
        random = ScriptedRandom();
        if (x + 10 > 200) random.Then({0.f, NoBranch, NoBranch});
        random.Then({NoBranch, NoBranch});
        WalkerTick(walker, stage, random);
        EXPECT_EQ(random.Left(), 0u) << "no idling draw at " << x;
    }
}

// Direction changes only the sign of the step: 100 - 30 = 70, with the frame that phase 1 shows
// when walking right.
TEST_F(WalkingStep, NegativeSpeedWalksLeftWithTheSameFrames) {
    walker.PosX = 100;
    walker.Speed = -30;
    Tick({NoBranch, NoBranch, NoBranch});
    EXPECT_EQ(walker.PosX, 70);
    EXPECT_EQ(stage.Mekkoro.Frame, 1);
}

}  // namespace
}  // namespace mekkoro::testing

/*
 * Checks the two modes that move the sprite vertically, falling and the jump from crouch to
 * landing, and how each can end in a respawn. Both use the same motion: a tick adds VelY to Top
 * and then 7 to VelY. Falling ends below the stored AreaHeight, a jump at its LaunchTop or outside
 * the window's sides. The three draws scripted for a respawn are for top, gait and speed, in that
 * order.
 */
#include "walker/tests/walker_fixture.h"

namespace mekkoro::testing {
namespace {

class FallingStep : public WalkerFixture {
protected:
    void SetUp() override {
        Start();
        stage.Mekkoro.Top = 0;
        walker.VelY = 0;
        // Falling advances Phase before it picks the frame, so -1 makes the first tick show phase
        // 0.
        Enter(ModeFall, -1);
    }
};

TEST_F(FallingStep, AcceleratesAndRespawnsOnceBelowTheStoredHeight) {
    // VelY is 0, 7, 14, 21 and so on, so Top runs 0, 7, 21, 42. Tick 13 adds 84 to 462 and gets
    // 546, the first value past 520; VelY has then grown 13 times, to 91.
    const double tops[] = {0, 7, 21, 42, 70, 105, 147, 196, 252, 315, 385, 462};
    const int frames[] = {0, 1, 2, 1};
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE("falling tick " + std::to_string(k + 1));
        Tick();
        EXPECT_EQ(stage.Mekkoro.Top, tops[k]);
        EXPECT_EQ(stage.Mekkoro.Frame, frames[k % 4]);
        EXPECT_EQ(walker.Mode, ModeFall);
    }
    const double left = stage.Mekkoro.Left;
    Tick({0.0f, NoBranch, NoBranch});  // 546 > 520: respawn on tick 13
    EXPECT_EQ(walker.Mode, ModeWalk);
    EXPECT_EQ(walker.PosX, -230);
    EXPECT_EQ(stage.Mekkoro.Top, 0);
    EXPECT_NE(stage.Mekkoro.Left, left);
    EXPECT_EQ(walker.VelY, 91) << "the fall's speed stays";
}

TEST_F(FallingStep, FromWalkingPhaseTwoStartsWithFrameOne) {
    Enter(ModeFall, 2);
    Tick();
    EXPECT_EQ(stage.Mekkoro.Frame, 1);
}

TEST_F(FallingStep, TallerWindowStillEndsAtTheOldHeight) {
    stage.Form1.OuterHeight = 15000;  // 1000 pixels, but AreaHeight stays 520
    stage.Mekkoro.Top = 500;
    // 500 + 21 = 521 is one pixel past the stored 520, yet far inside the new height.
    walker.VelY = 21;
    Tick({0.0f, NoBranch, NoBranch});
    EXPECT_EQ(walker.Mode, ModeWalk);
    EXPECT_EQ(walker.AreaHeight, 1000) << "the respawn reads the new height";
}

class JumpTest : public WalkerFixture {
protected:
    void SetUp() override {
        // The stage is replaced before Start(), which reads the window's size into AreaWidth. In
        // the fixture's 391 pixels, a jump from 300 at speed 30 would leave the window before it
        // landed.
        stage = DesignStage(15000, OuterHeight, 15, 15, 28800);  // 1000 pixels wide
        Start();
        stage.Mekkoro.Top = 120.5;
        walker.PosX = 300;
        Enter(ModeCrouch, 1);
    }
};

TEST_F(JumpTest, CrouchThenTheStandardArcLandingFifteenAbove) {
    Tick();
    EXPECT_EQ(stage.Mekkoro.Frame, 4);
    Tick();
    EXPECT_EQ(stage.Mekkoro.Frame, 3);
    // Wipes the frame left by the crouch, so the 3 expected below must be written by the launch
    // tick itself.
    stage.Mekkoro.Frame = NoFrame;
    Tick({0.5f, 0.5f, 0.1f});  // launch: PickSpeed gives 30
    EXPECT_EQ(walker.Mode, ModeAirborne);
    EXPECT_EQ(walker.VelY, -50);
    EXPECT_EQ(walker.LaunchTop, 120.5f);
    EXPECT_EQ(walker.Speed, 30);
    EXPECT_EQ(stage.Mekkoro.Frame, 3);

    // The climb shrinks by 7 a tick until it peaks at -204 on tick 8. After tick 15 the sprite is
    // 15 above the launch height with VelY 55; another step would end 40 below it, so tick 16
    // lands with Top and VelY unchanged. The sideways move still happens on that tick, hence 16
    // steps of 30.
    const int offsets[] = {-50,  -93,  -129, -158, -180, -195, -203, -204,
                           -198, -185, -165, -138, -104, -63,  -15,  -15};
    const int speeds[] = {-43, -36, -29, -22, -15, -8, -1, 6, 13, 20, 27, 34, 41, 48, 55, 55};
    for (int t = 0; t < 16; ++t) {
        SCOPED_TRACE("airborne tick " + std::to_string(t + 1));
        EXPECT_EQ(walker.Mode, ModeAirborne);
        Tick();
        EXPECT_EQ(stage.Mekkoro.Top - 120.5, offsets[t]);
        EXPECT_EQ(walker.VelY, speeds[t]);
        EXPECT_EQ(stage.Mekkoro.Frame, 3);
    }
    EXPECT_EQ(walker.Mode, ModeRecover);
    EXPECT_EQ(walker.Phase, 1);
    EXPECT_EQ(walker.PosX, 300 + 16 * 30);
    EXPECT_EQ(stage.Mekkoro.Left, walker.PosX);
}

TEST_F(JumpTest, LandingAndLeavingOnTheSameTickRespawns) {
    Enter(ModeAirborne, 1);
    walker.LaunchTop = 100;
    stage.Mekkoro.Top = 85;
    walker.VelY = 55;
    // 990 + 30 = 1020 passes the 1000-pixel width on the very tick that lands, and the respawn's
    // ModeWalk wins over ModeRecover.
    walker.PosX = 990;
    walker.Speed = 30;
    Tick({0.0f, NoBranch, NoBranch});
    EXPECT_EQ(walker.Mode, ModeWalk);
    EXPECT_EQ(walker.PosX, -230);
    EXPECT_EQ(walker.VelY, 55);
    EXPECT_EQ(walker.LaunchTop, 100);
}

TEST_F(JumpTest, JumpToTheLeftRespawnsOnlyBeyondTheSpritesWidth) {
    Enter(ModeAirborne, 1);
    // Puts the landing level far below the sprite, so only the sideways test can end this jump.
    walker.LaunchTop = 1000;
    walker.VelY = -50;
    walker.PosX = -220;
    walker.Speed = -10;
    Tick();
    EXPECT_EQ(walker.PosX, -230);
    EXPECT_EQ(walker.Mode, ModeAirborne);
    Tick({0.0f, NoBranch, NoBranch});
    EXPECT_EQ(walker.Mode, ModeWalk);
}

TEST_F(JumpTest, RepeatedJumpsClimbFifteenPixelsEach) {
    for (int jump = 1; jump <= 3; ++jump) {
        SCOPED_TRACE("jump " + std::to_string(jump));
        walker.PosX = 300;
        Enter(ModeCrouch, 1);
        Tick();
        Tick();
        // These draws give speed 10. Each launch takes the current Top as its new level, so the
        // landings are at 105.5, 90.5 and 75.5.
        Tick({0.5f, 0.5f, 0.5f});
        while (walker.Mode == ModeAirborne) Tick();
        EXPECT_EQ(stage.Mekkoro.Top, 120.5 - 15 * jump);
    }
}

}  // namespace
}  // namespace mekkoro::testing

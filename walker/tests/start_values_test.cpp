/*
 * Checks the state before the first tick: the stage as DesignStage lays it out, and what
 * ApplyStartValues then changes in it and in the walker record. Start-up makes a single draw, for
 * the sprite's top; gait and speed are fixed. The last test runs one tick from there to show that
 * the two steps fit together.
 */
#include "walker/tests/walker_fixture.h"

namespace mekkoro::testing {
namespace {

using StartValues = WalkerFixture;

// Everything else keeps the value it had before start-up, so the first
// tick walks from PosX 0 with nothing ordered.
TEST_F(StartValues, WriteOnlyGaitSpeedAndTheWindowsSize) {
    // Gait and Speed get values that start-up must overwrite, so the comparison of whole records
    // shows both what is written and what is left alone.
    walker.Gait = 1;
    walker.Speed = -30;
    const Walker before = walker;
    Start(0.25f);
    Walker expected = before;
    expected.Gait = 0;
    expected.Speed = 10;
    expected.AreaWidth = 391;
    expected.AreaHeight = 520;
    EXPECT_EQ(walker, expected);
}

TEST_F(StartValues, DesignStageInContainerUnits) {
    EXPECT_EQ(stage.Mekkoro.Left, -104);
    EXPECT_EQ(stage.Mekkoro.Top, 32);
    EXPECT_EQ(stage.Mekkoro.Width, 230);
    EXPECT_EQ(stage.Mekkoro.Height, 350);
    EXPECT_EQ(stage.Mekkoro.Frame, NoFrame);
    EXPECT_EQ(stage.Cannon1.Top, 126);
    EXPECT_EQ(stage.Cannon1.Height, 66.75);
    EXPECT_FALSE(stage.Cannon1.Visible);
    EXPECT_EQ(stage.Cannon2.Left, 120);
    EXPECT_EQ(stage.Cannon2.Top, 200);
    EXPECT_EQ(stage.Cannon2.Width, 361);
    EXPECT_EQ(stage.Cannon2.Height, 89);
    EXPECT_FALSE(stage.Cannon2.Visible);
}

TEST_F(StartValues, SetGaitSpeedAreaAndRandomTop) {
    Start(0.25f);
    EXPECT_EQ(walker.Gait, 0);
    EXPECT_EQ(walker.Speed, 10);
    EXPECT_EQ(walker.AreaWidth, 391);
    EXPECT_EQ(walker.AreaHeight, 520);
    // 0.25 * 170 = 42.5, the draw's share of the height left over by the sprite.
    EXPECT_EQ(stage.Mekkoro.Top, 0.25 * (520 - 350));
    EXPECT_EQ(stage.Mekkoro.Left, -104) << "the left edge keeps its design value";
    EXPECT_EQ(random.Used(), 1u);
    EXPECT_EQ(walker.PosX, 0);
    EXPECT_EQ(walker.Mode, ModeWalk);
}

TEST_F(StartValues, WindowLowerThanSpritePutsItAboveTheClientArea) {
    // Set before Start(), which reads the size: 0.5 * (200 - 350) = -75.
    stage.Form1.OuterHeight = 3000;  // 200 pixels
    Start(0.5f);
    EXPECT_EQ(stage.Mekkoro.Top, -75);
}

TEST_F(StartValues, FirstTickWalksTenPixelsAndShowsFrameOne) {
    Start();
    Tick({NoBranch, NoBranch, NoBranch});  // wholly inside: idling, fall and jump draws
    EXPECT_EQ(walker.PosX, 10);
    // Left and PosX disagree after start-up, at -104 and 0; the first walking tick brings them
    // together.
    EXPECT_EQ(stage.Mekkoro.Left, 10);
    EXPECT_EQ(walker.Phase, 1);
    EXPECT_EQ(stage.Mekkoro.Frame, 1);
    EXPECT_EQ(walker.Mode, ModeWalk);
}

}  // namespace
}  // namespace mekkoro::testing

/*
 * Checks how the walker is put back at the left edge and how gait and speed are drawn, both there
 * and in PickSpeed. Most cases call Respawn or PickSpeed directly with scripted draws and then
 * look at the record and the stage. The edge test adds whole ticks, where the number of draws
 * tells which branches ran. The last test uses the seeded source to measure how often each speed
 * comes up.
 */
#include <map>

#include "walker/tests/walker_fixture.h"

namespace mekkoro::testing {
namespace {

using RespawnTest = WalkerFixture;

TEST_F(RespawnTest, PutsSpriteJustOutsideLeftEdgeAndKeepsTheRest) {
    Start();
    walker.Phase = 2;
    walker.IdleCycles = 3;
    walker.VelY = 41;
    walker.LaunchTop = 77;
    // Differs from the stage's 391 pixels, so the check below shows that Respawn refreshes
    // AreaHeight but leaves AreaWidth alone.
    walker.AreaWidth = 500;
    walker.Mode = ModeAirborne;
    walker.JumpRequest = true;
    stage.Mekkoro.Frame = 9;
    stage.Cannon2.Visible = true;
    stage.Form1.OuterHeight = 9000;  // 600 pixels

    random.Then({0.5f, NoBranch, NoBranch});
    Respawn(walker, stage, random);

    EXPECT_EQ(random.Left(), 0u);
    EXPECT_EQ(walker.PosX, -230);
    EXPECT_EQ(stage.Mekkoro.Left, -230);
    EXPECT_EQ(walker.Mode, ModeWalk);
    EXPECT_EQ(walker.AreaHeight, 600);
    // The top is drawn from the height just read: 0.5 * (600 - 350) = 125, where the stored 520
    // would have given 85.
    EXPECT_EQ(stage.Mekkoro.Top, 0.5 * (600 - 350));
    EXPECT_EQ(walker.Gait, 0);
    EXPECT_EQ(walker.Speed, 10);
    // Untouched.
    EXPECT_EQ(walker.Phase, 2);
    EXPECT_EQ(walker.IdleCycles, 3);
    EXPECT_EQ(walker.VelY, 41);
    EXPECT_EQ(walker.LaunchTop, 77);
    EXPECT_EQ(walker.AreaWidth, 500);
    EXPECT_TRUE(walker.JumpRequest);
    EXPECT_EQ(stage.Mekkoro.Frame, 9);
    EXPECT_TRUE(stage.Cannon2.Visible);
}

struct GaitSpeedCase {
    const char* name;
    float gaitDraw, speedDraw;
    int gait, speed;
};

// A gait draw below 0.3 gives gait 1 and a speed draw below 0.2 gives 30. Both speeds are
// positive, since the sprite starts outside the left edge and has to walk in.
TEST_F(RespawnTest, GaitAndSpeedByDraws) {
    const GaitSpeedCase cases[] = {
        {"lowest draws: wide and fast", 0.0f, 0.0f, 1, 30},
        {"just below both thresholds", 0.29f, 0.19f, 1, 30},
        {"at both thresholds: strides and slow", 0.3f, 0.2f, 0, 10},
        {"above both thresholds", 0.31f, 0.5f, 0, 10},
        {"wide and slow", 0.1f, 0.9f, 1, 10},
        {"strides and fast", 0.9f, 0.1f, 0, 30},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first draw sets the top and has no bearing on gait or speed.
        random.Then({0.f, c.gaitDraw, c.speedDraw});
        Respawn(walker, stage, random);
        EXPECT_EQ(walker.Gait, c.gait);
        EXPECT_EQ(walker.Speed, c.speed);
    }
}

TEST_F(RespawnTest, FractionalSpriteWidthCarriesIntoPosX) {
    // The width is 230 pixels at 15 twips a pixel, so at 12 it is 230 * 15 / 12 = 287.5. A float
    // holds that exactly, which allows the equality checks.
    stage = DesignStage(OuterWidth, OuterHeight, 12, 12, 28800);  // 120 dpi
    Start();
    random.Then({0.f, NoBranch, NoBranch});
    Respawn(walker, stage, random);
    EXPECT_EQ(walker.PosX, -287.5f);
    EXPECT_EQ(stage.Mekkoro.Left, -287.5);
}

// At 9 or 7.5 twips a pixel the sprite's width in pixels is no whole
// number; Respawn's own place must still count as inside, and the right
// edge of "wholly inside" must still be a strict test.
TEST_F(RespawnTest, EdgesHoldAtEveryScreenSetting) {
    for (const double twipsPerPixel : {15.0, 12.0, 10.0, 9.0, 7.5}) {
        SCOPED_TRACE(twipsPerPixel);
        walker = {};
        random = ScriptedRandom();
        stage = DesignStage(OuterWidth, OuterHeight, twipsPerPixel, twipsPerPixel, 28800);
        Start();
        random.Then({0.f, NoBranch, NoBranch});
        Respawn(walker, stage, random);
        const float respawnedAt = walker.PosX;

        // With no speed the tick tests the very place Respawn chose. At 9 twips a pixel the width
        // is 383.33, which PosX can only hold rounded.
        walker.Speed = 0;
        random.Then({NoBranch, NoBranch});  // no idling draw, no Respawn
        WalkerTick(walker, stage, random);
        EXPECT_EQ(random.Left(), 0u);
        EXPECT_EQ(walker.PosX, respawnedAt);

        // Exactly at the window's width minus the sprite's: not wholly inside.
        walker.PosX = walker.AreaWidth - static_cast<float>(stage.Mekkoro.Width);
        // The two draws are for fall and jump. If this place counted as wholly inside, an idling
        // draw would come first and the script would run out.
        random.Then({NoBranch, NoBranch});
        WalkerTick(walker, stage, random);
        EXPECT_EQ(random.Left(), 0u);
    }
}

struct PickCase {
    const char* name;
    // The list does not own its draws, so a case must not outlive the table it is written in.
    std::initializer_list<float> draws;
    int speed;
};

// PickSpeed makes up to three separate draws: below 0.1 gives -10, else a second below 0.1 gives
// -30, else a third below 0.3 gives 30 and the rest 10.
TEST(PickSpeedTest, OutcomeAndDrawsByTable) {
    const PickCase cases[] = {
        {"slow to the left", {0.05f}, -10},
        {"fast to the left", {0.1f, 0.05f}, -30},
        {"fast to the right", {0.5f, 0.5f, 0.29f}, 30},
        {"slow to the right at the last threshold", {0.5f, 0.5f, 0.3f}, 10},
        {"draws at the first two thresholds go on", {0.1f, 0.1f, 0.9f}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRandom random(c.draws);
        Walker walker;
        PickSpeed(walker, random);
        EXPECT_EQ(walker.Speed, c.speed);
        EXPECT_EQ(random.Left(), 0u) << "every scripted draw is made, no more";
    }
}

TEST(PickSpeedTest, SharesOverManyCallsOfTheProgramSource) {
    SeededRandom random;
    Walker walker;
    std::map<int, int> counts;
    constexpr int Calls = 1'000'000;
    for (int i = 0; i < Calls; ++i) {
        PickSpeed(walker, random);
        ++counts[walker.Speed];
    }
    // Comes before the lookups because operator[] would add a missing speed with count 0.
    ASSERT_EQ(counts.size(), 4u);
    // The shares multiply along the draws: 0.1, then 0.9 * 0.1 = 0.09, 0.81 * 0.3 = 0.243 and 0.81
    // * 0.7 = 0.567. The standard deviation at a million calls is at most 0.0005, well within the
    // tolerance.
    EXPECT_NEAR(counts[-10] / double(Calls), 0.100, 0.002);
    EXPECT_NEAR(counts[-30] / double(Calls), 0.090, 0.002);
    EXPECT_NEAR(counts[30] / double(Calls), 0.243, 0.002);
    EXPECT_NEAR(counts[10] / double(Calls), 0.567, 0.002);
}

}  // namespace
}  // namespace mekkoro::testing

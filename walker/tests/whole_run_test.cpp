#include <cmath>
#include <cstring>
#include <random>

#include "walker/tests/walker_fixture.h"

namespace mekkoro::testing {
namespace {

bool SameState(const Walker& a, const Walker& b) {
    return a.PosX == b.PosX && a.Phase == b.Phase && a.AreaWidth == b.AreaWidth &&
           a.Mode == b.Mode && a.IdleCycles == b.IdleCycles && a.Gait == b.Gait &&
           a.Speed == b.Speed && a.AreaHeight == b.AreaHeight && a.VelY == b.VelY &&
           a.LaunchTop == b.LaunchTop && a.CannonRequest == b.CannonRequest &&
           a.JumpRequest == b.JumpRequest && a.FallRequest == b.FallRequest;
}

bool SameStage(const Stage& a, const Stage& b) {
    return a.Mekkoro.Left == b.Mekkoro.Left && a.Mekkoro.Top == b.Mekkoro.Top &&
           a.Mekkoro.Frame == b.Mekkoro.Frame && a.Cannon1.Top == b.Cannon1.Top &&
           a.Cannon1.Height == b.Cannon1.Height && a.Cannon1.Visible == b.Cannon1.Visible &&
           a.Cannon2.Left == b.Cannon2.Left && a.Cannon2.Top == b.Cannon2.Top &&
           a.Cannon2.Width == b.Cannon2.Width && a.Cannon2.Height == b.Cannon2.Height &&
           a.Cannon2.Visible == b.Cannon2.Visible;
}

TEST(Dispatch, AnyModeBeyondCrouchStepsAsAirborne) {
    for (std::int16_t mode : {std::int16_t{7}, std::int16_t{-1}, std::int16_t{1000}}) {
        Walker airborne;
        airborne.Mode = ModeAirborne;
        airborne.PosX = 50;
        airborne.Speed = 10;
        airborne.VelY = -20;
        airborne.LaunchTop = 100;
        Walker odd = airborne;
        odd.Mode = mode;
        Stage stageA = DesignStage(5865, 7800, 15, 15, 28800);
        Stage stageB = stageA;
        ScriptedRandom none;
        WalkerTick(airborne, stageA, none);
        WalkerTick(odd, stageB, none);
        EXPECT_EQ(odd.PosX, airborne.PosX);
        EXPECT_EQ(odd.VelY, airborne.VelY);
        EXPECT_EQ(odd.AreaWidth, airborne.AreaWidth);
        EXPECT_TRUE(SameStage(stageA, stageB)) << "mode " << mode;
        EXPECT_EQ(odd.Mode, mode) << "the odd mode is kept";
    }
}

TEST(RandomSource, StaysBelowOneAndRepeatsAcrossRuns) {
    SeededRandom first;
    SeededRandom second;
    float lowest = 1, highest = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const float r = first.Draw();
        ASSERT_EQ(r, second.Draw());
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LT(highest, 1.0f);
    EXPECT_GT(highest, 0.999f);
    EXPECT_LT(lowest, 0.001f);
    // The largest value the source can make is still below 1.
    EXPECT_LT(static_cast<float>(0xFFFFFFFFu >> 8) * 0x1p-24f, 1.0f);
}

// Drives the walker as the window does: random menu orders and window sizes
// between ticks.
class DrivenRun {
public:
    explicit DrivenRun(std::uint32_t chaosSeed) : chaos_(chaosSeed) {
        stage_ = DesignStage(5865, 7800, 15, 15, 28800);
        ApplyStartValues(walker_, stage_, random_);
    }

    void Step() {
        std::uniform_int_distribution<int> pick(0, 999);
        const int roll = pick(chaos_);
        if (roll == 0) walker_.JumpRequest = true;
        if (roll == 1) walker_.CannonRequest = true;
        if (roll == 2) walker_.FallRequest = true;
        if (roll == 3) {
            std::uniform_real_distribution<double> size(15, 30000);
            stage_.Form1.OuterWidth = size(chaos_);
            stage_.Form1.OuterHeight = size(chaos_);
        }
        WalkerTick(walker_, stage_, random_);
    }

    const Walker& walker() const { return walker_; }
    const Stage& stage() const { return stage_; }

private:
    std::mt19937 chaos_;
    SeededRandom random_;
    Walker walker_;
    Stage stage_;
};

TEST(WholeRun, TwoRunsAreIdenticalTickForTick) {
    DrivenRun a(7), b(7);
    for (int tick = 0; tick < 200'000; ++tick) {
        a.Step();
        b.Step();
        ASSERT_TRUE(SameState(a.walker(), b.walker())) << "tick " << tick;
        ASSERT_TRUE(SameStage(a.stage(), b.stage())) << "tick " << tick;
    }
}

// Thirty days of 60 ms ticks.
TEST(WholeRun, SoakOfThirtyDaysStaysWithinRanges) {
    DrivenRun run(12345);
    long modesSeen[7] = {};
    for (long tick = 0; tick < 30L * 24 * 60 * 60 * 1000 / 60; ++tick) {
        run.Step();
        const Walker& w = run.walker();
        const Stage& s = run.stage();
        ASSERT_GE(w.Mode, 0) << tick;
        ASSERT_LE(w.Mode, 6) << tick;
        ASSERT_GE(w.Phase, -1) << tick;
        ASSERT_LE(w.Phase, 7) << tick;
        ASSERT_GE(s.Mekkoro.Frame, 0) << tick;
        ASSERT_LE(s.Mekkoro.Frame, 9) << tick;
        ASSERT_TRUE(w.Speed == -30 || w.Speed == -10 || w.Speed == 10 || w.Speed == 30)
            << tick;
        ASSERT_GE(w.IdleCycles, 0) << tick;
        ASSERT_TRUE(std::isfinite(w.PosX) && std::isfinite(s.Mekkoro.Top) &&
                    std::isfinite(w.LaunchTop) && std::isfinite(s.Cannon2.Width))
            << tick;
        // Leaving to the left always respawns; a shrunken window may leave
        // an idling robot far beyond its right edge.
        ASSERT_GE(w.PosX, -s.Mekkoro.Width) << tick;
        ++modesSeen[w.Mode];
    }
    for (int mode = 0; mode < 7; ++mode) EXPECT_GT(modesSeen[mode], 0) << "mode " << mode;
}

}  // namespace
}  // namespace mekkoro::testing

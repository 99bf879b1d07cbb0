#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "walker/tests/walker_fixture.h"

namespace mekkoro::testing {
namespace {

TEST(RandomSource, StaysBelowOneAndRepeatsAcrossRuns) {
    SeededRandom first;
    SeededRandom second;
    float lowest = 1, highest = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const float r = first.Draw();
        // Neither source is given a seed, so equal draws show that the default start is fixed.
        ASSERT_EQ(r, second.Draw());
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LT(highest, 1.0f);
    // A million draws should come close to both ends; a source stuck in part of the range would
    // fail here.
    EXPECT_GT(highest, 0.999f);
    EXPECT_LT(lowest, 0.001f);
    // The largest value the source can make is still below 1.
    EXPECT_LT(static_cast<float>(0xFFFFFFFFu >> 8) * 0x1p-24f, 1.0f);
}

// Drives the walker as the window does: random menu orders and window sizes
// between ticks.
class DrivenRun {
public:
    // The seed feeds only the orders and sizes; the walker draws from its own source. The stage
    // must be laid out before the start values, which read the window's size.
    explicit DrivenRun(std::uint32_t chaosSeed) : chaos_(chaosSeed) {
        stage_ = DesignStage(5865, 7800, 15, 15, 28800);
        ApplyStartValues(walker_, stage_, random_);
    }

    void Step() {
        // Each order and a resize come up once in 1000 ticks on average. An order only sets its
        // flag, which waits until a mode takes it up.
        std::uniform_int_distribution<int> pick(0, 999);
        const int roll = pick(chaos_);
        if (roll == 0) walker_.JumpRequest = true;
        if (roll == 1) walker_.CannonRequest = true;
        if (roll == 2) walker_.FallRequest = true;
        if (roll == 3) {
            // Sizes are in twips: 15 is one pixel and 30000 is 2000 pixels, so many windows are
            // smaller than the sprite.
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
        // Stops at the first tick that differs, which is where to look for the cause.
        ASSERT_EQ(a.walker(), b.walker()) << "tick " << tick;
        ASSERT_EQ(a.stage(), b.stage()) << "tick " << tick;
    }
}

// Thirty days of 60 ms ticks: more ticks than a 32-bit long's milliseconds
// can count, so the count is worked out in chrono's own 64-bit units.
TEST(WholeRun, SoakOfThirtyDaysStaysWithinRanges) {
    constexpr std::int64_t Ticks = std::chrono::days(30) / std::chrono::milliseconds(60);
    static_assert(Ticks == 43'200'000);
    DrivenRun run(12345);
    std::int64_t modesSeen[7] = {};
    for (std::int64_t tick = 0; tick < Ticks; ++tick) {
        run.Step();
        const Walker& w = run.walker();
        const Stage& s = run.stage();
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
        ++modesSeen[static_cast<int>(w.Mode)];
    }
    for (int mode = 0; mode < 7; ++mode)
        EXPECT_GT(modesSeen[mode], 0) << ::testing::PrintToString(static_cast<Mode>(mode));
}

}  // namespace
}  // namespace mekkoro::testing

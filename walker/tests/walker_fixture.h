#pragma once

#include <gtest/gtest.h>

#include <string>

#include "walker/behaviour.h"
#include "walker/tests/walker_fakes.h"

namespace mekkoro::testing {

// A 391 × 520 pixel window (5865 × 7800 twips) on a 96-dpi screen of
// 1920 pixels, its stage as the design lays it out and the walker record
// as it is before start-up; Start() gives the start values, Enter() puts
// the walker into a mode.
class WalkerFixture : public ::testing::Test {
protected:
    static constexpr double OuterWidth = 5865;
    static constexpr double OuterHeight = 7800;

    WalkerFixture() : stage(DesignStage(OuterWidth, OuterHeight, 15, 15, 28800)) {}

    void Start(float draw = 0.5f) {
        random.Then({draw});
        ApplyStartValues(walker, stage, random);
    }

    void Tick(std::initializer_list<float> draws = {}) {
        random.Then(draws);
        const std::size_t before = random.Used();
        WalkerTick(walker, stage, random);
        EXPECT_EQ(random.Used() - before, draws.size()) << "draws made by the tick";
    }

    // Puts the walker into a mode as the previous mode would hand it over.
    void Enter(Mode mode, std::int16_t phase) {
        walker.Mode = mode;
        walker.Phase = phase;
    }

    Walker walker;
    Stage stage;
    ScriptedRandom random;
};

inline constexpr float NoBranch = 0.999f;  // a draw that is below no threshold

}  // namespace mekkoro::testing

#pragma once

#include <cstdint>
#include <random>

namespace mekkoro {

// Where the walker's random draws come from: uniform on [0, 1).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual float Draw() = 0;
};

// The program's one source: the same fixed seed on every run, never
// reseeded, so every run sees the same sequence of draws.
class SeededRandom final : public RandomSource {
public:
    static constexpr std::uint32_t Seed = 20260317;

    float Draw() override {
        // 24 random bits scaled by 2^-24 are exact in a float and stay
        // below 1; generate_canonical<float> may round up to 1.0.
        return static_cast<float>(engine_() >> 8) * 0x1p-24f;
    }

private:
    std::mt19937 engine_{Seed};
};

}  // namespace mekkoro

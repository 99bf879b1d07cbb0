#pragma once

// Fakes and printers shared by the tests of the walker and of the windows
// that drive it.

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "walker/behaviour.h"

namespace mekkoro {

// Failures name the mode instead of printing its bytes.
inline void PrintTo(Mode mode, std::ostream* out) {
    static constexpr const char* names[] = {"ModeWalk",   "ModeIdle",  "ModeCannon",  "ModeRecover",
                                            "ModeFall",   "ModeCrouch", "ModeAirborne"};
    const auto index = static_cast<std::size_t>(mode);
    if (index < std::size(names)) *out << names[index];
    else *out << "Mode(" << static_cast<int>(mode) << ")";
}

// A failed comparison of records prints them field by field.
inline void PrintTo(const Walker& w, std::ostream* out) {
    *out << "{PosX " << w.PosX << ", Phase " << w.Phase << ", AreaWidth " << w.AreaWidth << ", ";
    PrintTo(w.Mode, out);
    *out << ", IdleCycles " << w.IdleCycles << ", Gait " << w.Gait << ", Speed " << w.Speed
         << ", AreaHeight " << w.AreaHeight << ", VelY " << w.VelY << ", LaunchTop "
         << w.LaunchTop << ", requests cannon " << w.CannonRequest << " jump " << w.JumpRequest
         << " fall " << w.FallRequest << "}";
}

}  // namespace mekkoro

namespace mekkoro::testing {

// Hands out the draws a test scripts, in order, and counts them; a draw
// beyond the script fails the test and returns a value that takes no branch.
class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom() = default;
    ScriptedRandom(std::initializer_list<float> draws) : draws_(draws) {}

    void Then(std::initializer_list<float> draws) { draws_.insert(draws_.end(), draws); }
    float Draw() override {
        if (next_ >= draws_.size()) {
            ADD_FAILURE() << "unscripted draw #" << next_ + 1;
            ++next_;
            return 0.999f;
        }
        return draws_[next_++];
    }
    std::size_t Used() const { return next_; }
    std::size_t Left() const { return draws_.size() - next_; }

private:
    std::vector<float> draws_;
    std::size_t next_ = 0;
};

// Every draw the same, counted: 0.5 takes no random branch of walking or
// idling, so nothing happens by chance and orders take their course.
class SteadyRandom final : public RandomSource {
public:
    float Draw() override {
        ++draws;
        return value;
    }
    float value = 0.5f;
    int draws = 0;
};

}  // namespace mekkoro::testing

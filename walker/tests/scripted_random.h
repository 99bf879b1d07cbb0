#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "walker/random_source.h"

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

}  // namespace mekkoro::testing

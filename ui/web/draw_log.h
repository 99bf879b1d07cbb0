#pragma once

#include <vector>

#include "walker/random_source.h"

namespace mekkoro::web {

// The program's one random source, keeping the draws of the last step so
// that the page's state can show them beside the walker's.
class DrawLog final : public RandomSource {
public:
    float Draw() override {
        const float r = source_.Draw();
        draws_.push_back(r);
        return r;
    }
    const std::vector<float>& Draws() const { return draws_; }
    void Clear() { draws_.clear(); }

private:
    SeededRandom source_;
    std::vector<float> draws_;
};

}  // namespace mekkoro::web

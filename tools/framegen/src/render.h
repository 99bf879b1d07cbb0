// Renders one frame of the robot as a studio photograph.
#pragma once

#include <cstdint>
#include <vector>

#include "walker/frames.h"

namespace framegen {

constexpr int kFrameWidth = 230;
constexpr int kFrameHeight = 350;
constexpr int kFrameCount = mekkoro::frames::Count;

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;   // row-major, 3 bytes a pixel
};

struct RenderOptions {
    int threads = 1;
    int samplesPerAxis = 4;   // supersampling grid per pixel
};

struct Vec3;
// Where a world point lands in the picture, in pixels.
void projectToPixel(const Vec3& p, float& px, float& py);

// Deterministic: the same picture for any thread count.
RgbImage renderFrame(int frame, const RenderOptions& options);

}  // namespace framegen

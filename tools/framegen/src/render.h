// Renders one frame of the robot as a photograph of a worn machine.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "walker/frames.h"

namespace framegen {

constexpr int kFrameWidth = mekkoro::frames::Width;
constexpr int kFrameHeight = mekkoro::frames::Height;
constexpr int kFrameCount = mekkoro::frames::Count;

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;   // row-major, 3 bytes a pixel
};

struct RenderOptions {
    int threads = 1;
    int samplesPerAxis = 4;   // supersampling grid per pixel
    int scale = 1;            // 2: twice the pixels each way, same scene and camera
};

// How the frames are rendered: at twice the design size, 460 x 700.
RenderOptions frameOptions(int threads);

// Each 2x2 block's mean, rounded; what comes out near black is black.
RgbImage reduceByTwo(const RgbImage& image);

// One frame for 2x screens and the design frame made from it by
// reducing it by two, so that both show the same robot.
struct FramePictures {
    RgbImage design;    // 230 x 350
    RgbImage doubled;   // 460 x 700
};
FramePictures renderFramePictures(int frame, int threads);

struct Vec3;
// Where a world point lands in the picture, in pixels of the given scale.
void projectToPixel(const Vec3& p, float& px, float& py, int scale = 1);

// Deterministic: the same picture for any thread count.
RgbImage renderFrame(int frame, const RenderOptions& options);

struct Rig;

// The robot of one frame in its lights, for pictures taken with another camera than
// the frames' own (the desktop icons' close-up of the head).
class LitFrame {
public:
    explicit LitFrame(int frame);
    ~LitFrame();
    LitFrame(const LitFrame&) = delete;
    LitFrame& operator=(const LitFrame&) = delete;

    const Rig& rig() const;
    // Follows one ray (dir of unit length); on meeting the robot gives the
    // distance to the hit and the exposed linear colour there.
    bool trace(const Vec3& origin, const Vec3& dir, float& distance, Vec3& colour) const;
    // Exposed linear light to the display value 0..1 the frames use.
    static float toDisplay(float linear);

private:
    struct Lit;
    std::unique_ptr<Lit> lit_;
};

}  // namespace framegen

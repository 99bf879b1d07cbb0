// Renders one frame of the robot as a studio photograph.
#pragma once

#include <cstdint>
#include <memory>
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

enum class Finish {
    Studio,   // the clean studio render of the design frames
    Photo,    // worn paint, cables, fingers, depth of field, lens flare
};

struct RenderOptions {
    int threads = 1;
    int samplesPerAxis = 4;   // supersampling grid per pixel
    int scale = 1;            // 2: twice the pixels each way, same scene and camera
    Finish finish = Finish::Studio;
};

// The ten design frames, 230 x 350.
RenderOptions designFrameOptions(int threads);
// The frames for 2x screens, 460 x 700, with the photographic finish.
RenderOptions doubleFrameOptions(int threads);

struct Vec3;
// Where a world point lands in the picture, in pixels of the given scale.
void projectToPixel(const Vec3& p, float& px, float& py, int scale = 1);

// Deterministic: the same picture for any thread count.
RgbImage renderFrame(int frame, const RenderOptions& options);

struct Rig;

// The lit set of one frame, for pictures taken with another camera than
// the frames' own (the desktop icons' close-up of the head).
class FrameSet {
public:
    explicit FrameSet(int frame);
    ~FrameSet();
    FrameSet(const FrameSet&) = delete;
    FrameSet& operator=(const FrameSet&) = delete;

    const Rig& rig() const;
    // Follows one ray (dir of unit length); on meeting the robot gives the
    // distance to the hit and the exposed linear colour there.
    bool trace(const Vec3& origin, const Vec3& dir, float& distance, Vec3& colour) const;
    // Exposed linear light to the display value 0..1 the frames use.
    static float toDisplay(float linear);

private:
    struct Set;
    std::unique_ptr<Set> set_;
};

}  // namespace framegen

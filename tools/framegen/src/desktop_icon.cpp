#include "desktop_icon.h"

#include "render.h"
#include "robot.h"
#include "vecmath.h"
#include "walker/frames.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace framegen {

namespace {

// Most sizes divide the master evenly; 20 and 40 take shares of the master
// pixels on their edges.
constexpr int kMaster = 768;
constexpr int kSamplesPerAxis = 2;
// The frame whose pose lends the head: the wide stance, lit like the walk.
constexpr int kPoseFrame = mekkoro::frames::StanceWide;

struct Camera {
    Vec3 pos, right, up, back;
    float focal = 0;   // master pixels
};

// Only the head is shown: what lies below its own chin (the neck, the
// shoulders) is left out, in the head's own coordinates.
constexpr float kChin = -0.004f;

// Square on to the face from one and a half metres; the picture spans the
// helmet, the ear pods and the antenna's tip.
Camera faceCamera(const Rig& rig) {
    const Frame& head = rig.head;
    Vec3 centre = head.toWorld({-0.008f, 0.13f, 0.0f});
    constexpr float kDistance = 1.5f, kHalfSpan = 0.212f;
    Camera c;
    c.right = head.ax;
    c.up = head.ay;
    c.back = head.az;
    c.pos = centre + c.back * kDistance;
    c.focal = 0.5f * static_cast<float>(kMaster) * kDistance / kHalfSpan;
    return c;
}

struct Sample {
    Vec3 sum;    // linear colour of the rays that met the robot
    int hits = 0;
};

void renderRows(const LitFrame& robot, const Camera& cam, std::vector<Sample>& out, std::atomic<int>& nextRow) {
    const Frame& head = robot.rig().head;
    const float half = 0.5f * static_cast<float>(kMaster);
    for (int y = nextRow.fetch_add(1); y < kMaster; y = nextRow.fetch_add(1)) {
        for (int x = 0; x < kMaster; ++x) {
            Sample& s = out[static_cast<std::size_t>(y * kMaster + x)];
            for (int j = 0; j < kSamplesPerAxis; ++j)
                for (int i = 0; i < kSamplesPerAxis; ++i) {
                    float sx = static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / kSamplesPerAxis;
                    float sy = static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / kSamplesPerAxis;
                    Vec3 dir = normalize(cam.right * ((sx - half) / cam.focal) - cam.up * ((sy - half) / cam.focal) -
                                         cam.back);
                    Vec3 col;
                    float t;
                    if (!robot.trace(cam.pos, dir, t, col)) continue;
                    if (head.toLocal(cam.pos + dir * t).y < kChin) continue;
                    // Keep single hot samples from speckling the edges.
                    float lum = luminance(col);
                    if (lum > 12.0f) col = col * (12.0f / lum);
                    s.sum += col;
                    ++s.hits;
                }
        }
    }
}

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(saturate(v) * 255.0f)); }

// The master columns (or rows) that icon pixel i of `size` covers, each
// with the share of it that lies inside the pixel. Where the size divides
// the master, every share is exactly 1 and a pixel is a plain block mean.
struct Cover {
    int from = 0;
    std::vector<float> share;
};

Cover coverOf(int i, int size) {
    // In units of 1/size of a master pixel, so that all of it is whole numbers.
    const int start = i * kMaster, end = (i + 1) * kMaster;
    Cover c;
    c.from = start / size;
    for (int u = c.from; u * size < end; ++u)
        c.share.push_back(static_cast<float>(std::min((u + 1) * size, end) - std::max(u * size, start)) /
                          static_cast<float>(size));
    return c;
}

PngPicture reduce(const std::vector<Sample>& master, int size) {
    const float perPixel = static_cast<float>(kMaster * kMaster * kSamplesPerAxis * kSamplesPerAxis) /
                           static_cast<float>(size * size);
    std::vector<Cover> covers;
    for (int i = 0; i < size; ++i) covers.push_back(coverOf(i, size));
    PngPicture pic;
    pic.width = pic.height = size;
    pic.channels = 4;
    pic.pixels.resize(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Cover &rows = covers[static_cast<std::size_t>(y)], &cols = covers[static_cast<std::size_t>(x)];
            Vec3 sum;
            float hits = 0;
            for (std::size_t v = 0; v < rows.share.size(); ++v)
                for (std::size_t u = 0; u < cols.share.size(); ++u) {
                    const float w = rows.share[v] * cols.share[u];
                    const Sample& s = master[static_cast<std::size_t>((rows.from + static_cast<int>(v)) * kMaster +
                                                                      cols.from + static_cast<int>(u))];
                    sum += s.sum * w;
                    hits += static_cast<float>(s.hits) * w;
                }
            std::uint8_t* px = &pic.pixels[static_cast<std::size_t>((y * size + x) * 4)];
            const std::uint8_t alpha = toByte(hits / perPixel);
            if (alpha == 0) continue;   // fully clear pixels stay 0, 0, 0, 0
            Vec3 c = sum / hits;
            px[0] = toByte(LitFrame::toDisplay(c.x));
            px[1] = toByte(LitFrame::toDisplay(c.y));
            px[2] = toByte(LitFrame::toDisplay(c.z));
            px[3] = alpha;
        }
    return pic;
}

}  // namespace

std::array<PngPicture, kDesktopIconSizes.size()> renderDesktopIcons(int threads) {
    const LitFrame robot(kPoseFrame);
    const Camera cam = faceCamera(robot.rig());
    std::vector<Sample> master(static_cast<std::size_t>(kMaster * kMaster));
    std::atomic<int> nextRow{0};
    std::vector<std::thread> pool;
    for (int i = 1; i < std::max(1, threads); ++i)
        pool.emplace_back([&] { renderRows(robot, cam, master, nextRow); });
    renderRows(robot, cam, master, nextRow);
    for (auto& t : pool) t.join();

    std::array<PngPicture, kDesktopIconSizes.size()> icons;
    for (std::size_t k = 0; k < icons.size(); ++k) icons[k] = reduce(master, kDesktopIconSizes[k]);
    return icons;
}

}  // namespace framegen

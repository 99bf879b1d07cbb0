// The generator's pieces, on small inputs made here.
#include "gif_reader.h"
#include "indexed.h"
#include "png_file.h"
#include "render.h"
#include "robot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using namespace framegen;

TEST(TwoBoneChain, KeepsBoneLengthsAndBendsTowardsThePole) {
    struct Case { const char* name; Vec3 root, tip, pole; };
    const Case cases[] = {
        {"nearly straight leg", {0, 0.66f, 0}, {0.1f, 0.09f, 0}, {0, 0, 1}},
        {"squat, knee out", {0, 0.55f, 0}, {0.25f, 0.09f, 0.03f}, {1, 0, 0.6f}},
        {"folded arm", {0, 1.0f, 0}, {0.1f, 0.8f, 0.2f}, {0, -1, -1}},
        {"out of reach", {0, 0, 0}, {0, -2.0f, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 mid = solveTwoBone(c.root, c.tip, 0.3f, 0.3f, c.pole);
        EXPECT_NEAR(length(mid - c.root), 0.3f, 1e-4f);
        Vec3 axis = normalize(c.tip - c.root);
        Vec3 off = mid - c.root - axis * dot(mid - c.root, axis);
        Vec3 pole = c.pole - axis * dot(c.pole, axis);
        EXPECT_GE(dot(off, pole), 0.0f);
        if (length(c.tip - c.root) < 0.6f) {
            EXPECT_NEAR(length(c.tip - mid), 0.3f, 1e-4f);
        }
    }
}

TEST(Poses, FeetStandOnTheGroundAndTheMuzzleMeetsTheProgramsGlow) {
    for (int f = 0; f < kFrameCount; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        Rig rig = buildRig(framePose(f));
        // The lowest sole point of each foot; at least one stands on the ground.
        float lowest = 1e9f;
        for (const Frame& foot : rig.foot) lowest = std::min(lowest, foot.toWorld({0, -0.09f, 0.03f}).y);
        EXPECT_NEAR(lowest, 0.0f, 0.01f) << "frame " << f;
        // Bone lengths never stretch.
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_LE(rig.thighLen[i], kThighLength + 1e-3f);
            EXPECT_LE(rig.shinLen[i], kShinLength + 1e-3f);
        }
        if (f >= mekkoro::frames::StanceDeep) {  // the deep squats aim the cannon
            float px, py;
            projectToPixel(muzzlePoint(rig), px, py);
            EXPECT_GE(px, 184.0f) << "frame " << f;
            EXPECT_LE(px, 230.0f) << "frame " << f;
            EXPECT_GE(py, 180.0f) << "frame " << f;
            EXPECT_LE(py, 262.0f) << "frame " << f;
        }
    }
}

TEST(SceneDistance, FarPartsAnswerWithASafeLowerBound) {
    // Marching must never overshoot: the bounded answer is at most the full
    // one, for the design build and for the close-up build whose cables and
    // fingers reach beyond the parts they hang from.
    namespace frames = mekkoro::frames;
    struct Case { const char* name; bool detailed; int frame; };
    const Case cases[] = {{"design build", false, frames::StanceWide},
                          {"close-up, wide stance", true, frames::StanceWide},
                          {"close-up, stride", true, frames::StrideLeftKneeUp},
                          {"close-up, firing", true, frames::Flash}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig = buildRig(framePose(c.frame), c.detailed);
        struct Point { std::string name; Vec3 p; };
        std::vector<Point> points{{"in front of the head", {0, 1.2f, 0.5f}},
                                  {"right of the knees, in front", {0.4f, 0.3f, 0.2f}},
                                  {"behind the left hip", {-0.3f, 0.7f, -0.4f}},
                                  {"in front of the feet, near the ground", {0.0f, 0.05f, 0.3f}}};
        // Around every cable, near and far, and below the finger tips.
        for (int k = 0; k < rig.cableCount; ++k)
            for (const Vec3& q : rig.cables[static_cast<std::size_t>(k)].points)
                for (float off : {0.02f, 0.09f, 0.2f}) {
                    points.push_back({"beside cable " + std::to_string(k), q + Vec3{off, 0, 0}});
                    points.push_back({"below cable " + std::to_string(k), q + Vec3{0, -off, off}});
                }
        for (const Frame& hand : rig.hand)
            for (float off : {0.05f, 0.15f}) points.push_back({"below a hand", hand.toWorld({0, -0.15f - off, 0})});
        for (const auto& [name, p] : points) {
            SCOPED_TRACE(name);
            float full = sceneDistance(rig, p, 1e9f);
            EXPECT_LE(sceneDistance(rig, p, 0.0f), full + 1e-6f);
            // The marching margin: the rounded, tapered shapes are not exact
            // distances themselves, so a step may overshoot by a hair.
            EXPECT_LE(sceneDistance(rig, p, 0.12f), full + 1e-3f);
        }
        EXPECT_LT(sceneDistance(rig, rig.torso.toWorld({0, 0.23f, 0}), 0.1f), 0.0f) << "inside the chest";
    }
}

TEST(CloseUpBuild, RunsCablesAcrossTheJointsAndLeavesTheDesignBuildAlone) {
    for (int f = 0; f < kFrameCount; ++f) {
        Rig plain = buildRig(framePose(f));
        Rig close = buildRig(framePose(f), true);
        EXPECT_EQ(plain.cableCount, 0) << "frame " << f;
        EXPECT_GE(close.cableCount, 12) << "frame " << f;
        // Each cable starts and ends on the robot: its ends lie within a
        // few centimetres of the surface.
        for (int k = 0; k < close.cableCount; ++k) {
            const Rig::Cable& cable = close.cables[static_cast<std::size_t>(k)];
            for (const Vec3& end : {cable.points.front(), cable.points.back()})
                EXPECT_LT(sceneDistance(plain, end, 1e9f), 0.03f) << "frame " << f << " cable " << k;
        }
        // Fingers: a point between two finger rows is open space in the
        // close-up hand, solid in the mitten.
        const Frame& hand = close.hand[0];
        Vec3 between = hand.toWorld({0.003f, -0.118f, 0.0f});
        EXPECT_GT(sceneDistance(close, between, 1e9f), 0.0f) << "frame " << f;
        EXPECT_LT(sceneDistance(plain, plain.hand[0].toWorld({0.003f, -0.118f, 0.0f}), 1e9f), 0.0f) << "frame " << f;
    }
}

// The design frames are their 2x frames reduced: each 2x2 block's mean,
// rounded, and what comes out near black is the backdrop's exact black.
TEST(ReduceByTwo, TakesEachBlocksRoundedMeanAndKeepsTheBackdropBlack) {
    struct Case {
        const char* name;
        std::array<std::array<std::uint8_t, 3>, 4> block;   // top left, top right, bottom left, bottom right
        std::array<std::uint8_t, 3> want;
    };
    const Case cases[] = {
        {"flat colour", {{{200, 40, 10}, {200, 40, 10}, {200, 40, 10}, {200, 40, 10}}}, {200, 40, 10}},
        {"mean rounded to nearest", {{{10, 11, 0}, {11, 11, 1}, {11, 12, 1}, {11, 12, 1}}}, {11, 12, 1}},
        {"one lit pixel at the robot's edge", {{{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {64, 64, 64}},
        {"faint glare averages to backdrop", {{{10, 6, 3}, {0, 0, 0}, {6, 8, 2}, {0, 0, 0}}}, {0, 0, 0}},
        {"dark but not backdrop in one channel", {{{20, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {5, 0, 0}},
    };
    // Two blocks side by side, the second always flat, so that a mix-up
    // of rows, columns or channels shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbImage big;
        big.width = 4;
        big.height = 2;
        big.rgb.assign(4 * 2 * 3, 0);
        auto put = [&](int x, int y, std::array<std::uint8_t, 3> v) {
            std::copy(v.begin(), v.end(), big.rgb.begin() + (y * 4 + x) * 3);
        };
        put(0, 0, c.block[0]);
        put(1, 0, c.block[1]);
        put(0, 1, c.block[2]);
        put(1, 1, c.block[3]);
        for (int y = 0; y < 2; ++y)
            for (int x = 2; x < 4; ++x) put(x, y, {90, 120, 150});
        RgbImage small = reduceByTwo(big);
        ASSERT_EQ(small.width, 2);
        ASSERT_EQ(small.height, 1);
        ASSERT_EQ(small.rgb.size(), 6U);
        EXPECT_EQ((std::array<std::uint8_t, 3>{small.rgb[0], small.rgb[1], small.rgb[2]}), c.want);
        EXPECT_EQ((std::array<std::uint8_t, 3>{small.rgb[3], small.rgb[4], small.rgb[5]}),
                  (std::array<std::uint8_t, 3>{90, 120, 150}));
    }
}

RgbImage syntheticPicture() {
    // Black ground, a colour ramp block and some near-black pixels.
    RgbImage img;
    img.width = 64;
    img.height = 48;
    img.rgb.assign(64 * 48 * 3, 0);
    for (int y = 8; y < 40; ++y)
        for (int x = 10; x < 54; ++x) {
            auto o = static_cast<std::size_t>((y * 64 + x) * 3);
            img.rgb[o] = static_cast<std::uint8_t>(x * 4);
            img.rgb[o + 1] = static_cast<std::uint8_t>(y * 5);
            img.rgb[o + 2] = static_cast<std::uint8_t>(255 - x * 3);
        }
    for (int x = 0; x < 64; ++x) {
        auto o = static_cast<std::size_t>((44 * 64 + x) * 3);
        img.rgb[o] = static_cast<std::uint8_t>(x % 5);
        img.rgb[o + 1] = 4;
        img.rgb[o + 2] = 3;
    }
    return img;
}

TEST(Quantize, KeepsTheGroundExactBlackAtIndexZero) {
    RgbImage img = syntheticPicture();
    IndexedImage q = quantize(img);
    ASSERT_EQ(q.index.size(), 64U * 48U);
    EXPECT_EQ(q.palette[0], 0);
    EXPECT_EQ(q.palette[1], 0);
    EXPECT_EQ(q.palette[2], 0);
    for (std::size_t i = 0; i < q.index.size(); ++i) {
        const std::uint8_t* src = &img.rgb[i * 3];
        if (src[0] <= 4 && src[1] <= 4 && src[2] <= 4) {
            ASSERT_EQ(q.index[i], 0) << "pixel " << i;
        } else {
            // The ramp keeps its colours closely.
            const std::uint8_t* c = &q.palette[q.index[i] * 3U];
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], src[k], 40);
        }
    }
    // Dark pixels just above the clamp are drawn either with black itself
    // or with an entry that is not near black: never a second near-black.
    RgbImage dark = img;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 4; ++y) {
            auto o = static_cast<std::size_t>((y * 64 + x) * 3);
            dark.rgb[o] = static_cast<std::uint8_t>(5 + x % 3);
            dark.rgb[o + 1] = static_cast<std::uint8_t>(4 + y % 2);
            dark.rgb[o + 2] = 5;
        }
    IndexedImage qd = quantize(dark);
    for (std::size_t i = 0; i < qd.index.size(); ++i) {
        const std::uint8_t* c = &qd.palette[qd.index[i] * 3U];
        if (qd.index[i] != 0) {
            ASSERT_FALSE(c[0] <= 4 && c[1] <= 4 && c[2] <= 4) << "pixel " << i;
        }
    }
    // Same input, same bits.
    IndexedImage again = quantize(img);
    EXPECT_EQ(again.palette, q.palette);
    EXPECT_EQ(again.index, q.index);
}

TEST(GifEncoding, WritesOneImageWithTheExactIndicesAndNoExtensions) {
    IndexedImage im;
    im.width = 37;
    im.height = 29;
    for (std::size_t i = 0; i < im.palette.size(); ++i) im.palette[i] = static_cast<std::uint8_t>(i * 7);
    // Noise-like indices exercise every code width up to 12 bits.
    std::uint32_t s = 12345;
    for (int i = 0; i < 37 * 29; ++i) {
        s = s * 1664525U + 1013904223U;
        im.index.push_back(static_cast<std::uint8_t>(s >> 24));
    }
    auto bytes = encodeGif(im);
    auto g = gifcheck::parseGif(bytes);
    ASSERT_EQ(g.error, "");
    EXPECT_EQ(g.signature, "GIF89a");
    EXPECT_EQ(g.width, 37);
    EXPECT_EQ(g.height, 29);
    EXPECT_EQ(g.flags, 0xF7);
    EXPECT_EQ(g.background, 0);
    EXPECT_EQ(g.aspect, 0);
    EXPECT_TRUE(g.extensionLabels.empty());
    ASSERT_EQ(g.images.size(), 1U);
    EXPECT_EQ(g.images[0].minCodeSize, 8);
    EXPECT_EQ(g.images[0].flags, 0);
    ASSERT_TRUE(g.images[0].lzwOk);
    EXPECT_EQ(g.images[0].pixels, im.index);
    EXPECT_TRUE(std::equal(im.palette.begin(), im.palette.end(), g.globalTable.begin()));
}

TEST(IconBuilder, IsThreeHundredEighteenBytesOfAKnownLayout) {
    auto ico = iconFile();
    ASSERT_EQ(ico.size(), 318U);
    auto px = iconPixels();
    // The first colour byte is the bottom row's two left pixels.
    EXPECT_EQ(ico[22 + 40 + 64], (px[15][0] << 4) | px[15][1]);
    EXPECT_EQ(ico[22 + 40 + 64 + 127], (px[0][14] << 4) | px[0][15]);
    for (const auto& row : px)
        for (std::uint8_t v : row) EXPECT_LT(v, 16);
    // Left-right symmetric face.
    for (std::size_t y = 0; y < 16; ++y)
        for (std::size_t x = 0; x < 16; ++x)
            if (px[y][x] != 0 && px[y][15 - x] != 0 && px[y][x] != 15 && px[y][15 - x] != 15) {
                EXPECT_EQ(px[y][x], px[y][15 - x]) << x << "," << y;
            }
}

// ------------------------------------------------------------------- PNG --
struct PngCase {
    const char* name;
    int width, height, channels;
};

class PngRoundTrip : public testing::TestWithParam<PngCase> {};

TEST_P(PngRoundTrip, DecodesToTheSamePixels) {
    const PngCase& c = GetParam();
    PngPicture pic{c.width, c.height, c.channels, {}};
    // A pattern that no row filter turns into a constant.
    for (int i = 0; i < c.width * c.height * c.channels; ++i)
        pic.pixels.push_back(static_cast<std::uint8_t>((i * 37 + i / 5) % 251));
    auto bytes = encodePng(pic);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    PngPicture back = decodePng(bytes);
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(back.channels, c.channels);
    EXPECT_TRUE(back.pixels == pic.pixels);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngRoundTrip,
                         testing::Values(PngCase{"OnePixelRgb", 1, 1, 3}, PngCase{"WideRgb", 300, 2, 3},
                                         PngCase{"TallRgba", 3, 200, 4}, PngCase{"IconRgba", 48, 48, 4}),
                         [](const testing::TestParamInfo<PngCase>& i) { return std::string(i.param.name); });

TEST(PngWriter, CompressesAndWritesTheSameBytesEachTime) {
    // A flat picture: the old writer's stored blocks would be larger than the pixels.
    PngPicture flat{230, 350, 3, std::vector<std::uint8_t>(230 * 350 * 3, 48)};
    auto a = encodePng(flat), b = encodePng(flat);
    EXPECT_LT(a.size(), flat.pixels.size() / 50);
    EXPECT_TRUE(a == b);
}

TEST(PngWriter, RefusesPixelsThatDoNotMatchTheSize) {
    EXPECT_TRUE(encodePng(PngPicture{4, 4, 3, std::vector<std::uint8_t>(4 * 4 * 3 - 1)}).empty());
    EXPECT_TRUE(encodePng(PngPicture{4, 4, 2, std::vector<std::uint8_t>(4 * 4 * 2)}).empty());
    EXPECT_TRUE(encodePng(PngPicture{0, 4, 3, {}}).empty());
    EXPECT_EQ(decodePng(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}).channels, 0);
    auto good = encodePng(PngPicture{8, 8, 3, std::vector<std::uint8_t>(8 * 8 * 3, 9)});
    good.resize(good.size() / 2);
    EXPECT_EQ(decodePng(good).channels, 0) << "a truncated file";
}

// The exposed light to display values: a film's curve whose shoulder
// approaches white slowly, so that a brightly lit white shell keeps its
// shading and only a light source itself reaches white.
TEST(ToDisplay, RollsHighlightsOffTowardsWhiteInsteadOfClipping) {
    struct Case {
        const char* name;
        float linear, atLeast, atMost;
    };
    const Case cases[] = {
        {"no light is black", 0.0f, 0.0f, 0.0f},
        {"mid grey", 0.18f, 0.35f, 0.6f},
        {"white shell in the studio", 0.8f, 0.8f, 0.93f},
        {"white shell in the flash", 3.0f, 0.85f, 244.0f / 255.0f},
        {"the flash itself", 200.0f, 250.0f / 255.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float d = LitFrame::toDisplay(c.linear);
        EXPECT_GE(d, c.atLeast);
        EXPECT_LE(d, c.atMost);
    }
    // Rising everywhere: no band of highlights flattened to one level.
    float prev = LitFrame::toDisplay(0.0f);
    for (float v = 0.001f; v < 500.0f; v *= 1.05f) {
        float d = LitFrame::toDisplay(v);
        ASSERT_GT(d, prev) << "at " << v;
        prev = d;
    }
}

}  // namespace

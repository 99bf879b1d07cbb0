// Checks the committed frame pictures and the icon against their format
// and against what the pictures must show.
#include "gif_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::string kAssets = MEKKORO_ASSETS_DIR;
constexpr int kW = 230, kH = 350;

std::string framePath(int k) { return kAssets + "/frames/" + std::to_string(k) + ".gif"; }

struct Decoded {
    gifcheck::GifFile gif;
    std::vector<std::array<int, 3>> rgb;   // per pixel
};

const Decoded& frame(int k) {
    static std::array<Decoded, 10> cache;
    static std::array<bool, 10> loaded{};
    auto i = static_cast<std::size_t>(k);
    if (!loaded[i]) {
        cache[i].gif = gifcheck::parseGif(gifcheck::readBytes(framePath(k)));
        const auto& g = cache[i].gif;
        if (g.images.size() == 1 && g.globalTable.size() == 768)
            for (std::uint8_t px : g.images[0].pixels)
                cache[i].rgb.push_back({g.globalTable[px * 3U], g.globalTable[px * 3U + 1], g.globalTable[px * 3U + 2]});
        loaded[i] = true;
    }
    return cache[i];
}

bool isBlack(const std::array<int, 3>& c) { return c[0] <= 4 && c[1] <= 4 && c[2] <= 4; }

class FrameFile : public testing::TestWithParam<int> {};

TEST_P(FrameFile, HeaderAndScreenDescriptorAreExact) {
    const auto& g = frame(GetParam()).gif;
    ASSERT_EQ(g.error, "");
    EXPECT_EQ(g.signature, "GIF89a");
    EXPECT_EQ(g.width, kW);
    EXPECT_EQ(g.height, kH);
    EXPECT_EQ(g.flags & 0x80, 0x80) << "global colour table";
    EXPECT_EQ((g.flags >> 4) & 7, 7) << "8 bits per primary";
    EXPECT_EQ(g.flags & 0x08, 0) << "sort flag";
    EXPECT_EQ(g.flags & 7, 7) << "256 entries";
    EXPECT_EQ(g.globalTable.size(), 768U);
    EXPECT_EQ(g.background, 0);
    EXPECT_EQ(g.aspect, 0);
}

TEST_P(FrameFile, HoldsOneImageAndNoExtensionBlocks) {
    const auto& g = frame(GetParam()).gif;
    ASSERT_EQ(g.error, "");
    EXPECT_TRUE(g.extensionLabels.empty());
    ASSERT_EQ(g.blockTypes, (std::vector<std::uint8_t>{0x2C, 0x3B}));
    EXPECT_EQ(g.bytesAfterTrailer, 0U);
    const auto& im = g.images.at(0);
    EXPECT_EQ(im.left, 0);
    EXPECT_EQ(im.top, 0);
    EXPECT_EQ(im.width, kW);
    EXPECT_EQ(im.height, kH);
    EXPECT_EQ(im.flags, 0) << "no local table, not interlaced";
    EXPECT_EQ(im.minCodeSize, 8);
    EXPECT_TRUE(im.lzwOk) << "LZW data decodes to exactly one picture";
}

TEST_P(FrameFile, BlackGroundCoversBetween52And71Percent) {
    const auto& d = frame(GetParam());
    ASSERT_EQ(d.rgb.size(), static_cast<std::size_t>(kW * kH));
    std::size_t black = 0;
    for (const auto& c : d.rgb) black += isBlack(c);
    double share = static_cast<double>(black) / static_cast<double>(d.rgb.size());
    std::printf("frame %d black share %.1f %%\n", GetParam(), 100.0 * share);
    EXPECT_GE(share, 0.52);
    EXPECT_LE(share, 0.71);
    // The corners are backdrop.
    EXPECT_TRUE(isBlack(d.rgb[0]));
    EXPECT_TRUE(isBlack(d.rgb[kW - 1]));
}

TEST_P(FrameFile, RobotReachesFromNearTheTopToNearTheBottom) {
    const auto& d = frame(GetParam());
    ASSERT_EQ(d.rgb.size(), static_cast<std::size_t>(kW * kH));
    int top = -1, bottom = -1;
    for (int y = 0; y < kH; ++y) {
        int lit = 0;
        for (int x = 0; x < kW; ++x) {
            const auto& c = d.rgb[static_cast<std::size_t>(y * kW + x)];
            lit += c[0] + c[1] + c[2] > 90;
        }
        if (lit >= 3) {
            if (top < 0) top = y;
            bottom = y;
        }
    }
    EXPECT_GE(top, 0);
    EXPECT_LE(top, 42) << "head near the top edge";
    EXPECT_GE(bottom, 338) << "feet near the bottom edge";
}

INSTANTIATE_TEST_SUITE_P(AllFrames, FrameFile, testing::Range(0, 10));

double meanOver(const Decoded& d, int x0, int x1, int y0, int y1, int channel) {
    double s = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const auto& c = d.rgb[static_cast<std::size_t>(y * kW + x)];
            s += channel < 0 ? (c[0] + c[1] + c[2]) / 3.0 : c[static_cast<std::size_t>(channel)];
        }
    return s / n;
}

TEST(FrameContent, ChargingFrameGlowsAtTheMuzzleAndTintsTheRobotRed) {
    const auto& charge = frame(8);
    const auto& calm = frame(7);
    ASSERT_FALSE(charge.rgb.empty());
    ASSERT_FALSE(calm.rgb.empty());
    // The brightest spot lies at the right, in the band the program's glow covers.
    int best = -1, bx = 0, by = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto& c = charge.rgb[static_cast<std::size_t>(y * kW + x)];
            int v = c[0] + c[1] + c[2];
            if (v > best) best = v, bx = x, by = y;
        }
    EXPECT_GE(best, 3 * 235) << "white-yellow core";
    EXPECT_GE(bx, 175);
    EXPECT_GE(by, 168);
    EXPECT_LE(by, 275);
    // Over the whole robot red gains on green compared with the calm squat.
    // The body left of the glow itself.
    auto redness = [](const Decoded& d) {
        double r = 0, g = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < 160; ++x) {
                const auto& c = d.rgb[static_cast<std::size_t>(y * kW + x)];
                if (!isBlack(c)) r += c[0], g += c[1];
            }
        return r / g;
    };
    EXPECT_GT(redness(charge), redness(calm) * 1.15);
}

TEST(FrameContent, FiringFrameIsWashedOutWithAFlashAtTheRightEdge) {
    const auto& fire = frame(9);
    const auto& calm = frame(7);
    ASSERT_FALSE(fire.rgb.empty());
    ASSERT_FALSE(calm.rgb.empty());
    EXPECT_GT(meanOver(fire, 205, 230, 190, 250, -1), 190.0) << "flash at the right edge";
    EXPECT_LT(meanOver(fire, 205, 230, 0, 60, -1), 40.0) << "the flash stays at its height";
    auto robotMean = [](const Decoded& d) {
        double s = 0;
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < 180; ++x) {
                const auto& c = d.rgb[static_cast<std::size_t>(y * kW + x)];
                if (!isBlack(c)) s += (c[0] + c[1] + c[2]) / 3.0, ++n;
            }
        return s / n;
    };
    EXPECT_GT(robotMean(fire), robotMean(calm) * 1.3);
}

TEST(FrameContent, EveryFrameIsDistinctAndTheSquatVariantsStayClose) {
    auto diff = [](int a, int b) {
        const auto& da = frame(a).rgb;
        const auto& db = frame(b).rgb;
        double s = 0;
        for (std::size_t i = 0; i < da.size() && i < db.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k) s += std::abs(da[i][k] - db[i][k]);
        return s / static_cast<double>(da.size() * 3);
    };
    for (int a = 0; a < 10; ++a)
        for (int b = a + 1; b < 10; ++b) EXPECT_GT(diff(a, b), 0.2) << a << " vs " << b;
    // 6 and 7 are slight changes of the deep squat, walking strides are not.
    EXPECT_LT(diff(6, 7), diff(0, 2));
    EXPECT_LT(diff(5, 6), diff(0, 2));
}

// ------------------------------------------------------------------- icon --
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

TEST(IconFile, EveryFieldMatchesASixteenColourIcon) {
    auto b = gifcheck::readBytes(kAssets + "/icon.ico");
    ASSERT_EQ(b.size(), 318U);
    // Header.
    EXPECT_EQ(le(b, 0, 2), 0U);
    EXPECT_EQ(le(b, 2, 2), 1U);
    EXPECT_EQ(le(b, 4, 2), 1U);
    // Directory entry.
    EXPECT_EQ(b[6], 16);
    EXPECT_EQ(b[7], 16);
    EXPECT_EQ(b[8], 16);
    EXPECT_EQ(b[9], 0);
    EXPECT_EQ(le(b, 10, 2), 1U);
    EXPECT_EQ(le(b, 12, 2), 4U);
    EXPECT_EQ(le(b, 14, 4), 296U);
    EXPECT_EQ(le(b, 18, 4), 22U);
    // BITMAPINFOHEADER.
    const std::size_t h = 22;
    EXPECT_EQ(le(b, h, 4), 40U);
    EXPECT_EQ(le(b, h + 4, 4), 16U);
    EXPECT_EQ(le(b, h + 8, 4), 32U) << "colour bits and mask";
    EXPECT_EQ(le(b, h + 12, 2), 1U);
    EXPECT_EQ(le(b, h + 14, 2), 4U);
    EXPECT_EQ(le(b, h + 16, 4), 0U) << "uncompressed";
    const std::uint32_t sizeImage = le(b, h + 20, 4);
    EXPECT_TRUE(sizeImage == 0U || sizeImage == 192U);
    EXPECT_EQ(le(b, h + 32, 4), 0U) << "all 16 colours used";
    // The standard 16-colour palette, blue-green-red-zero.
    const std::uint32_t standard[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                        0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                        0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (std::size_t i = 0; i < 16; ++i) {
        std::size_t o = h + 40 + i * 4;
        EXPECT_EQ((b[o + 2] << 16) | (b[o + 1] << 8) | b[o], static_cast<int>(standard[i])) << "entry " << i;
        EXPECT_EQ(b[o + 3], 0);
    }
    // AND mask: all clear, fully opaque.
    for (std::size_t i = 318 - 64; i < 318; ++i) EXPECT_EQ(b[i], 0) << "mask byte " << i;
}

TEST(IconFile, ShowsAGreyFaceWithYellowWhiteEyesOnADarkRedSquare) {
    auto b = gifcheck::readBytes(kAssets + "/icon.ico");
    ASSERT_EQ(b.size(), 318U);
    // Pixel (x, y), y from the top; rows are stored bottom first.
    auto px = [&](int x, int y) {
        std::uint8_t byte = b[22 + 40 + 64 + static_cast<std::size_t>((15 - y) * 8 + x / 2)];
        return x % 2 == 0 ? byte >> 4 : byte & 15;
    };
    enum { Black = 0, DarkRed = 1, DarkBlue = 4, Teal = 6, LightGrey = 7, DarkGrey = 8, Red = 9, Yellow = 11, White = 15 };
    for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}}) EXPECT_EQ(px(x, y), Red);
    EXPECT_EQ(px(2, 0), DarkRed);
    EXPECT_EQ(px(0, 3), DarkRed);
    int count[16] = {};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ++count[px(x, y)];
    EXPECT_GE(count[LightGrey] + count[DarkGrey], 50) << "a grey face fills the middle";
    EXPECT_GE(count[Yellow], 12);
    EXPECT_GE(count[White], 6);
    EXPECT_GE(count[Black], 8) << "pupils and mouth";
    EXPECT_GE(count[DarkBlue], 20);
    EXPECT_GE(count[Teal], 16);
    // The outline: walking in from the left edge on the middle row meets
    // dark blue, then teal, then the face.
    EXPECT_EQ(px(0, 7), DarkBlue);
    EXPECT_EQ(px(1, 7), Teal);
    EXPECT_EQ(px(15, 7), DarkBlue);
    EXPECT_EQ(px(14, 7), Teal);
    // Eyes: left and right halves each hold yellow, white and a black pupil.
    for (int half = 0; half < 2; ++half) {
        int yellow = 0, white = 0, black = 0;
        for (int y = 3; y < 10; ++y)
            for (int x = half * 8; x < half * 8 + 8; ++x) {
                yellow += px(x, y) == Yellow;
                white += px(x, y) == White;
                black += px(x, y) == Black;
            }
        EXPECT_GE(yellow, 6);
        EXPECT_GE(white, 3);
        EXPECT_GE(black, 2);
    }
    // A small dark mouth below the eyes, centred.
    int mouth = 0;
    for (int y = 10; y < 13; ++y)
        for (int x = 5; x < 11; ++x) mouth += px(x, y) == Black;
    EXPECT_GE(mouth, 2);
    EXPECT_LE(mouth, 8);
}

}  // namespace

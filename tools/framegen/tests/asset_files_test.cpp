// Checks the committed frame pictures and the icon against their format
// and against what the pictures must show.
#include "gif_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Reads the committed GIF frames and the icon from the assets directory and checks both their
// bytes and what they show. Frame tests go through one cached loader, which parses a file on first
// use and expands its palette indices to colours; the fixtures differ in whether they look at one
// file, a design and 2x pair, or a whole set. A file of unexpected structure leaves the colour
// list empty, so tests look at its size before they index pixels. The icon tests read raw bytes at
// fixed offsets instead, after checking the total length.
const std::string kAssets = MEKKORO_ASSETS_DIR;

// The design frames and the same ten for 2x screens: one table for both.
struct FrameSet {
    const char* name;
    const char* suffix;   // after the index in the file name
    int scale;
};
// Test names and failures print the set by its name.
void PrintTo(const FrameSet& set, std::ostream* os) { *os << set.name; }
constexpr FrameSet kDesign{"Design", "", 1};
constexpr FrameSet kDouble{"Double", "@2x", 2};
const FrameSet kSets[] = {kDesign, kDouble};

std::string framePath(const FrameSet& set, int k) {
    return kAssets + "/frames/" + std::to_string(k) + set.suffix + ".gif";
}

// A parsed file with its pixels already looked up in the global palette. The width and height are
// the expected ones for the set, not those read from the file, so a wrong file shows up as a pixel
// count that differs from w * h.
struct Decoded {
    gifcheck::GifFile gif;
    std::vector<std::array<int, 3>> rgb;   // per pixel
    int w = 0, h = 0;
    // Row-major and without a bounds check: a caller must know that rgb is filled and that x and y
    // lie inside the picture.
    const std::array<int, 3>& at(int x, int y) const { return rgb[static_cast<std::size_t>(y * w + x)]; }
};

// Loads a frame at most once per process and hands out a reference into the static cache, which
// stays valid for all later tests. The index must be 0 to 9, since nothing here checks it.
const Decoded& frame(const FrameSet& set, int k) {
    static std::array<Decoded, 20> cache;
    static std::array<bool, 20> loaded{};
    // Design frames take slots 0 to 9 and 2x frames 10 to 19, so frame 3 at 2x is slot 13. The
    // choice hangs on scale alone; a third set would need its own range and larger arrays.
    auto i = static_cast<std::size_t>(k + (set.scale == 2 ? 10 : 0));
    if (!loaded[i]) {
        cache[i].w = 230 * set.scale;
        cache[i].h = 350 * set.scale;
        cache[i].gif = gifcheck::parseGif(gifcheck::readBytes(framePath(set, k)));
        const auto& g = cache[i].gif;
        // Expanding needs the full table: with 768 bytes, even index 255 reads bytes 765 to 767.
        // Otherwise rgb stays empty and the tests' size checks report it.
        if (g.images.size() == 1 && g.globalTable.size() == 768)
            for (std::uint8_t px : g.images[0].pixels)
                cache[i].rgb.push_back({g.globalTable[px * 3U], g.globalTable[px * 3U + 1], g.globalTable[px * 3U + 2]});
        // Set for a file of the wrong structure too, so it is not read again for each test.
        loaded[i] = true;
    }
    return cache[i];
}

// All three channels must be at most 4: (4, 4, 4) counts as backdrop, (5, 0, 0) as robot.
bool isBlack(const std::array<int, 3>& c) { return c[0] <= 4 && c[1] <= 4 && c[2] <= 4; }

using SetAndFrame = std::tuple<FrameSet, int>;

// Gives names such as Design_0 or Double_9. GoogleTest accepts only letters, digits and
// underscores here, which is why the set's name is used and not its @2x suffix.
std::string caseName(const testing::TestParamInfo<SetAndFrame>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
}

class FrameFile : public testing::TestWithParam<SetAndFrame> {
protected:
    const FrameSet& set() const { return std::get<0>(GetParam()); }
    int index() const { return std::get<1>(GetParam()); }
    const Decoded& decoded() const { return frame(set(), index()); }
    // GetParam() can be used in these initialisers because GoogleTest sets the parameter before it
    // constructs the fixture.
    int kW = 230 * std::get<0>(GetParam()).scale;
    int kH = 350 * std::get<0>(GetParam()).scale;
};

TEST_P(FrameFile, HeaderAndScreenDescriptorAreExact) {
    const auto& g = decoded().gif;
    ASSERT_EQ(g.error, "");
    EXPECT_EQ(g.signature, "GIF89a");
    EXPECT_EQ(g.width, kW);
    EXPECT_EQ(g.height, kH);
    // Together the four flag checks pin the byte to 0x80 + 0x70 + 0x00 + 0x07 = 0xF7. The low
    // three bits hold the table size as a power of two less one: 7 means 2^8 = 256 entries, hence
    // 768 bytes.
    EXPECT_EQ(g.flags & 0x80, 0x80) << "global colour table";
    EXPECT_EQ((g.flags >> 4) & 7, 7) << "8 bits per primary";
    EXPECT_EQ(g.flags & 0x08, 0) << "sort flag";
    EXPECT_EQ(g.flags & 7, 7) << "256 entries";
    EXPECT_EQ(g.globalTable.size(), 768U);
    EXPECT_EQ(g.background, 0);
    EXPECT_EQ(g.aspect, 0);
}

TEST_P(FrameFile, HoldsOneImageAndNoExtensionBlocks) {
    const auto& g = decoded().gif;
    ASSERT_EQ(g.error, "");
    EXPECT_TRUE(g.extensionLabels.empty());
    // 0x2C introduces an image and 0x3B is the trailer, so the file must be one image and then its
    // end. This is an ASSERT because images.at(0) below would throw without an image.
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
    const auto& d = decoded();
    ASSERT_EQ(d.rgb.size(), static_cast<std::size_t>(kW * kH));
    std::size_t black = 0;
    for (const auto& c : d.rgb) black += isBlack(c);
    double share = static_cast<double>(black) / static_cast<double>(d.rgb.size());
    std::printf("frame %d%s black share %.1f %%\n", index(), set().suffix, 100.0 * share);
    // For a design frame of 80500 pixels the limits are 41860 and 57155 black ones. A share makes
    // the same limits fit the 2x frames.
    EXPECT_GE(share, 0.52);
    EXPECT_LE(share, 0.71);
    // The corners are backdrop.
    EXPECT_TRUE(isBlack(d.rgb[0]));
    EXPECT_TRUE(isBlack(d.rgb[kW - 1]));
}

// Black is index 0, and every near-black pixel is drawn with it.
TEST_P(FrameFile, BlackIsIndexZeroAndTheOnlyNearBlackEntryUsed) {
    const auto& g = decoded().gif;
    ASSERT_EQ(g.globalTable.size(), 768U);
    ASSERT_EQ(g.images.size(), 1U);
    EXPECT_EQ(g.globalTable[0] + g.globalTable[1] + g.globalTable[2], 0);
    std::array<bool, 256> used{};
    for (std::uint8_t px : g.images[0].pixels) used[px] = true;
    // Starts at 1 because entry 0 is the black itself. Unused entries may hold any colour, as no
    // pixel shows them.
    for (std::size_t i = 1; i < 256; ++i) {
        std::array<int, 3> c{g.globalTable[i * 3], g.globalTable[i * 3 + 1], g.globalTable[i * 3 + 2]};
        if (used[i]) {
            EXPECT_FALSE(isBlack(c)) << "entry " << i << " is near black";
        }
    }
}

TEST_P(FrameFile, RobotReachesFromNearTheTopToNearTheBottom) {
    const auto& d = decoded();
    ASSERT_EQ(d.rgb.size(), static_cast<std::size_t>(kW * kH));
    int top = -1, bottom = -1;
    for (int y = 0; y < kH; ++y) {
        int lit = 0;
        for (int x = 0; x < kW; ++x) {
            const auto& c = d.rgb[static_cast<std::size_t>(y * kW + x)];
            // A channel sum above 90, a mean above 30, is well over the backdrop limit, so faint
            // glare does not count as robot.
            lit += c[0] + c[1] + c[2] > 90;
        }
        // Three lit pixels are needed before a row counts, so a stray speck cannot move the top or
        // bottom. If no row qualifies, top stays -1 and the first check below fails.
        if (lit >= 3) {
            if (top < 0) top = y;
            bottom = y;
        }
    }
    const int s = set().scale;
    EXPECT_GE(top, 0);
    EXPECT_LE(top, 42 * s) << "head near the top edge";
    EXPECT_GE(bottom, 338 * s) << "feet near the bottom edge";
}

// Highlights roll off towards white instead of clipping: few of the
// robot's pixels reach white in any frame, the flash's own included.
TEST_P(FrameFile, FewOfTheRobotsPixelsAreClippedToWhite) {
    const auto& d = decoded();
    ASSERT_EQ(d.rgb.size(), static_cast<std::size_t>(kW * kH));
    std::size_t robot = 0, clipped = 0;
    for (const auto& c : d.rgb) {
        if (isBlack(c)) continue;
        ++robot;
        // All three channels must be high, so a strongly coloured light such as (255, 240, 120) is
        // not counted as clipped.
        clipped += c[0] >= 245 && c[1] >= 245 && c[2] >= 245;
    }
    // The divisor is the robot's pixels, not the whole picture, so the amount of backdrop does not
    // hide clipping. An all-black frame gives 0/0, a NaN, which fails the comparison.
    double share = static_cast<double>(clipped) / static_cast<double>(robot);
    std::printf("frame %d%s clipped %.2f %%\n", index(), set().suffix, 100.0 * share);
    EXPECT_LE(share, 0.05);
}

// Every set is combined with every index; Range leaves out its end, so this makes 2 x 10 = 20
// instances of each test.
INSTANTIATE_TEST_SUITE_P(AllFrames, FrameFile, testing::Combine(testing::ValuesIn(kSets), testing::Range(0, 10)),
                         caseName);

// The 2x frame shrunk to the design size covers the same place as the
// design frame: same pose, same camera.
class DoubleFrame : public testing::TestWithParam<int> {};

TEST_P(DoubleFrame, ShowsTheRobotWhereTheDesignFrameDoes) {
    const auto& small = frame(kDesign, GetParam());
    const auto& big = frame(kDouble, GetParam());
    ASSERT_EQ(small.rgb.size(), 230U * 350U);
    ASSERT_EQ(big.rgb.size(), 460U * 700U);
    int both = 0, either = 0;
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 230; ++x) {
            int lit = 0;
            for (int v = 0; v < 2; ++v)
                for (int u = 0; u < 2; ++u) lit += !isBlack(big.at(2 * x + u, 2 * y + v));
            // A 2x2 block counts as lit when at least half of it is, so a tie along the outline
            // goes to the robot.
            bool a = !isBlack(small.at(x, y)), b = lit >= 2;
            both += a && b;
            either += a || b;
        }
    // Shared area over combined area, which drops for a shift as well as for a change of size. Two
    // outlines of 30000 pixels sharing 28500 give 28500 / 31500 = 0.905 and pass.
    double overlap = static_cast<double>(both) / either;
    std::printf("frame %d: the two sets' silhouettes overlap %.1f %%\n", GetParam(), 100.0 * overlap);
    EXPECT_GT(overlap, 0.88);
}

// One robot at every scale: the design frame is its 2x frame reduced by
// two, each 2x2 block's mean, up to what the two palettes make of it.
TEST_P(DoubleFrame, ReducedByTwoIsTheDesignFrame) {
    const auto& small = frame(kDesign, GetParam());
    const auto& big = frame(kDouble, GetParam());
    ASSERT_EQ(small.rgb.size(), 230U * 350U);
    ASSERT_EQ(big.rgb.size(), 460U * 700U);
    double sum = 0;
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 230; ++x)
            for (std::size_t k = 0; k < 3; ++k) {
                int block = 0;
                for (int v = 0; v < 2; ++v)
                    for (int u = 0; u < 2; ++u) block += big.at(2 * x + u, 2 * y + v)[k];
                // Adding 2 before the integer division rounds to nearest: a block summing to 255
                // gives 257 / 4 = 64, where plain division would give 63.
                sum += std::abs((block + 2) / 4 - small.at(x, y)[k]);
            }
    // Dividing by 255 as well as by the number of channel values turns the sum into a fraction of
    // full range; the 1 % limit is a mean error of 2.55 levels.
    double mae = sum / (230.0 * 350.0 * 3.0 * 255.0);
    std::printf("frame %d: design frame against its 2x frame reduced, mean absolute error %.2f %%\n", GetParam(),
                100.0 * mae);
    EXPECT_LE(mae, 0.01);
}

INSTANTIATE_TEST_SUITE_P(AllFrames, DoubleFrame, testing::Range(0, 10));

class FrameSetContent : public testing::TestWithParam<FrameSet> {
protected:
    // The member hides the free function of the same name, so the leading :: is needed to reach
    // the two-argument loader.
    const Decoded& frame(int k) const { return ::frame(GetParam(), k); }
    int s = GetParam().scale;
    int kW = 230 * GetParam().scale;
    int kH = 350 * GetParam().scale;
};

// Averages a half-open rectangle with backdrop included; a negative channel means the mean of all
// three. Coordinates are the picture's own pixels, so callers multiply by the scale, unlike with
// the two ratio helpers below, which scale for themselves. The rectangle must not be empty.
double meanOver(const Decoded& d, int x0, int x1, int y0, int y1, int channel) {
    double s = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const auto& c = d.at(x, y);
            s += channel < 0 ? (c[0] + c[1] + c[2]) / 3.0 : c[static_cast<std::size_t>(channel)];
        }
    return s / n;
}

// Red over green of the robot's pixels in a region, in design pixels.
double redOverGreen(const Decoded& d, int s, int x0, int x1, int y0, int y1) {
    // Sums first and divides once, so bright pixels weigh more than dark, noisy ones. Red/green
    // pairs 100/50 and 10/20 give 110 / 70 = 1.57, where the mean of the two ratios would be 1.25.
    double r = 0, g = 0;
    for (int y = y0 * s; y < y1 * s; ++y)
        for (int x = x0 * s; x < x1 * s; ++x) {
            const auto& c = d.at(x, y);
            if (!isBlack(c)) r += c[0], g += c[1];
        }
    return r / g;
}

// Covers the full height of the given design columns, and like the red ratio leaves out backdrop
// pixels.
double blueOverGreen(const Decoded& d, int s, int x0, int x1) {
    double b = 0, g = 0;
    for (int y = 0; y < 350 * s; ++y)
        for (int x = x0 * s; x < x1 * s; ++x) {
            const auto& c = d.at(x, y);
            if (!isBlack(c)) b += c[2], g += c[1];
        }
    return b / g;
}

TEST_P(FrameSetContent, ChargingFrameGlowsAtTheMuzzleAndLightsWhatIsNearItRed) {
    const auto& charge = frame(8);
    const auto& calm = frame(7);
    ASSERT_FALSE(charge.rgb.empty());
    ASSERT_FALSE(calm.rgb.empty());
    // The brightest spot lies at the right, in the band the program's glow covers.
    int best = -1, bx = 0, by = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto& c = charge.at(x, y);
            int v = c[0] + c[1] + c[2];
            // The strict comparison keeps the first of equally bright pixels in row order, so a
            // saturated core is located by its topmost row, not by its centre.
            if (v > best) best = v, bx = x, by = y;
        }
    EXPECT_GE(best, 3 * 235) << "white-yellow core";
    EXPECT_GE(bx, 175 * s);
    EXPECT_GE(by, 168 * s);
    EXPECT_LE(by, 275 * s);
    // The glow's light falls off with distance: the parts beside the
    // muzzle turn red, the side of the robot away from it keeps the
    // studio's white balance.
    const double nearCharge = redOverGreen(charge, s, 138, 175, 168, 280);
    const double nearCalm = redOverGreen(calm, s, 138, 175, 168, 280);
    std::printf("red over green beside the muzzle: charge %.3f, calm %.3f\n", nearCharge, nearCalm);
    // Measured against the calm frame over the same region, so the robot's own paint does not pass
    // for glow: a calm ratio of 1.10 needs more than 1.265 here.
    EXPECT_GT(nearCharge, nearCalm * 1.15);
    // Each far-side value is charge ratio over calm ratio, so 1.0 means unchanged colour even if
    // the brightness differs.
    const double farRed = redOverGreen(charge, s, 0, 92, 0, 350) / redOverGreen(calm, s, 0, 92, 0, 350);
    const double farBlue = blueOverGreen(charge, s, 0, 92) / blueOverGreen(calm, s, 0, 92);
    std::printf("far side against calm: red/green %.3f, blue/green %.3f\n", farRed, farBlue);
    EXPECT_NEAR(farRed, 1.0, 0.06);
    EXPECT_NEAR(farBlue, 1.0, 0.06);
}

TEST_P(FrameSetContent, FiringFrameIsWashedOutWithAFlashAtTheRightEdge) {
    const auto& fire = frame(9);
    const auto& calm = frame(7);
    ASSERT_FALSE(fire.rgb.empty());
    ASSERT_FALSE(calm.rgb.empty());
    EXPECT_GT(meanOver(fire, 205 * s, 230 * s, 190 * s, 250 * s, -1), 190.0) << "flash at the right edge";
    // Same columns as the check above but the top 60 design rows, so a picture that is bright all
    // along the right edge fails.
    EXPECT_LT(meanOver(fire, 205 * s, 230 * s, 0, 60 * s, -1), 40.0) << "the flash stays at its height";
    auto robotMean = [this](const Decoded& d) {
        double sum = 0;
        int n = 0;
        // Stops at design column 180, short of the flash region from 205, and skips backdrop, so
        // the mean rises because the robot is lit and not because the flash is counted.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < 180 * s; ++x) {
                const auto& c = d.at(x, y);
                if (!isBlack(c)) sum += (c[0] + c[1] + c[2]) / 3.0, ++n;
            }
        return sum / n;
    };
    EXPECT_GT(robotMean(fire), robotMean(calm) * 1.3);
}

TEST_P(FrameSetContent, EveryFrameIsDistinctAndTheSquatVariantsStayClose) {
    auto diff = [this](int a, int b) {
        const auto& da = frame(a).rgb;
        const auto& db = frame(b).rgb;
        double sum = 0;
        // Stops at the shorter list, so an unloaded frame cannot cause a read past the end. It
        // yields 0 or NaN instead, and both fail the distinctness check.
        for (std::size_t i = 0; i < da.size() && i < db.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k) sum += std::abs(da[i][k] - db[i][k]);
        return sum / static_cast<double>(da.size() * 3);
    };
    // Takes each unordered pair once, 45 in all. The limit is a mean of 0.2 levels per channel
    // value, which for a design frame is a total difference of 48300.
    for (int a = 0; a < 10; ++a)
        for (int b = a + 1; b < 10; ++b) EXPECT_GT(diff(a, b), 0.2) << a << " vs " << b;
    // 6 and 7 are slight changes of the deep squat, walking strides are not.
    EXPECT_LT(diff(6, 7), diff(0, 2));
    EXPECT_LT(diff(5, 6), diff(0, 2));
}

INSTANTIATE_TEST_SUITE_P(BothSets, FrameSetContent, testing::ValuesIn(kSets),
                         [](const testing::TestParamInfo<FrameSet>& set) { return std::string(set.param.name); });

// ------------------------------------------------------------------- icon --
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int n) {
    // Little-endian: starts at the highest byte and shifts it up, so bytes 28 01 give 0x0128 =
    // 296. At most four bytes fit the result, and at() throws if the field runs past the end.
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

TEST(IconFile, EveryFieldMatchesASixteenColourIcon) {
    auto b = gifcheck::readBytes(kAssets + "/icon.ico");
    // 6 header + 16 directory + 40 bitmap header + 64 palette + 128 colour + 64 mask bytes = 318.
    // The plain indexing below relies on this length.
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
    // An icon's bitmap header counts the colour rows and the mask rows together, so a 16-pixel
    // image says 32.
    EXPECT_EQ(le(b, h + 8, 4), 32U) << "colour bits and mask";
    EXPECT_EQ(le(b, h + 12, 2), 1U);
    EXPECT_EQ(le(b, h + 14, 2), 4U);
    EXPECT_EQ(le(b, h + 16, 4), 0U) << "uncompressed";
    const std::uint32_t sizeImage = le(b, h + 20, 4);
    // Uncompressed bitmaps may leave this size at 0; when given, it is 128 colour bytes plus 64
    // mask bytes.
    EXPECT_TRUE(sizeImage == 0U || sizeImage == 192U);
    EXPECT_EQ(le(b, h + 32, 4), 0U) << "all 16 colours used";
    // The standard 16-colour palette, blue-green-red-zero.
    const std::uint32_t standard[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                        0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                        0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (std::size_t i = 0; i < 16; ++i) {
        // The palette starts at byte 62, with four bytes per entry; entry 15 ends just before byte
        // 126, where the pixels begin.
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
        // Pixels start at byte 126, and a row of 16 four-bit pixels fills 8 bytes, so no padding
        // is needed. For (14, 7) the byte is 126 + 8 * 8 + 7 = 197; the even x takes its high half
        // and (15, 7) its low half.
        std::uint8_t byte = b[22 + 40 + 64 + static_cast<std::size_t>((15 - y) * 8 + x / 2)];
        return x % 2 == 0 ? byte >> 4 : byte & 15;
    };
    // These are positions in the palette that the layout test pins, so a changed palette order
    // would change what the names mean.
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
        // Rows 3 to 9 end where the mouth's rows begin, so mouth pixels cannot stand in for a
        // missing pupil.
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
    // Columns 5 to 10 leave five on either side. Of these 18 pixels at most 8 may be black, which
    // keeps the mouth small.
    for (int y = 10; y < 13; ++y)
        for (int x = 5; x < 11; ++x) mouth += px(x, y) == Black;
    EXPECT_GE(mouth, 2);
    EXPECT_LE(mouth, 8);
}

}  // namespace

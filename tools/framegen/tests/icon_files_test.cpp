// Checks the committed desktop icons: their format, their transparency and
// that they show the robot's face; the 16-pixel one is the window icon.
#include "gif_reader.h"
#include "png_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using framegen::PngPicture;

// The build passes the assets directory in as a macro, so it must expand to a string literal.
// Callers add the slash themselves.
const std::string kAssets = MEKKORO_ASSETS_DIR;

std::string iconPath(int size) { return kAssets + "/icons/mekkoro-" + std::to_string(size) + ".png"; }

// Pixels lie row by row from the top, four bytes each: red, green, blue, alpha. The lookups count
// on that stride and check no bounds, so each test asserts four channels before it reads a pixel.
struct Icon {
    PngPicture pic;
    std::size_t fileSize = 0;
    const std::uint8_t* at(int x, int y) const {
        return &pic.pixels[static_cast<std::size_t>((y * pic.width + x) * 4)];
    }
    // The weights add up to 1, so the result stays within 0 to 255: white gives 255, pure blue
    // about 18. Alpha plays no part, so a clear pixel without colour counts as black.
    double luminance(int x, int y) const {
        const std::uint8_t* p = at(x, y);
        return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    }
};

Icon load(int size) {
    auto bytes = gifcheck::readBytes(iconPath(size));
    return Icon{framegen::decodePng(bytes), bytes.size()};
}

std::string sizeName(const testing::TestParamInfo<int>& info) { return "Size" + std::to_string(info.param); }

class EveryIcon : public testing::TestWithParam<int> {};

TEST_P(EveryIcon, IsASquareCompressedRgbaPictureOfItsSize) {
    const int size = GetParam();
    Icon icon = load(size);
    ASSERT_EQ(icon.pic.channels, 4) << iconPath(size) << " is not an 8-bit RGBA PNG";
    EXPECT_EQ(icon.pic.width, size);
    EXPECT_EQ(icon.pic.height, size);
    // The raw picture takes size * size * 4 bytes, 1024 for the 16-pixel icon. Pixels merely
    // stored without compression would exceed that once the PNG headers are added.
    EXPECT_LT(icon.fileSize, icon.pic.pixels.size()) << "smaller than its raw pixels";
}

// A size added here needs its committed file, and an entry in the list in reproduce_test.cpp to be
// compared with the generator's output.
INSTANTIATE_TEST_SUITE_P(Icons, EveryIcon, testing::Values(16, 20, 24, 32, 40, 48, 64, 128, 256), sizeName);

class DesktopIcon : public testing::TestWithParam<int> {};

TEST_P(DesktopIcon, StandsOnAClearGroundWithSmoothEdges) {
    const int size = GetParam();
    Icon icon = load(size);
    ASSERT_EQ(icon.pic.channels, 4);
    // Only the first pair spells out its type; the braced ones after it take theirs from it.
    for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
        EXPECT_EQ(icon.at(x, y)[3], 0) << "corner " << x << "," << y;
    EXPECT_EQ(icon.at(size / 2, size / 2)[3], 255) << "the middle is solid";
    int clear = 0, partial = 0, solid = 0, dirtyClear = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = icon.at(x, y);
            if (p[3] == 0) {
                ++clear;
                dirtyClear += p[0] != 0 || p[1] != 0 || p[2] != 0;
            } else if (p[3] == 255) {
                ++solid;
            } else {
                ++partial;
            }
        }
    // The limits scale with the icon. At size 20 there are 400 pixels: more than 100 must be
    // solid, more than 60 clear and more than 20 in between.
    const int all = size * size;
    EXPECT_GT(solid, all * 25 / 100) << "the face fills much of the square";
    EXPECT_GT(clear, all * 15 / 100) << "with a clear ground around it";
    EXPECT_GT(partial, size) << "anti-aliased outline";
    EXPECT_EQ(dirtyClear, 0) << "clear pixels carry no colour";
}

// Readable at every size: a light helmet, a dark visor across it and two
// bright eyes in the visor, one each side of the middle.
TEST_P(DesktopIcon, ShowsTwoBrightEyesInADarkVisorUnderALightHelmet) {
    const int size = GetParam();
    Icon icon = load(size);
    ASSERT_EQ(icon.pic.channels, 4);
    int eyeRow = -1;
    double best = -1;
    // Integer division sets the band: at size 20 it covers rows 7 to 12.
    for (int y = size * 35 / 100; y < size * 65 / 100; ++y) {
        // The eye row is bright in both halves and dark between them.
        double left = 0, right = 0;
        for (int x = 0; x < size / 2; ++x) left = std::max(left, icon.luminance(x, y));
        for (int x = size / 2; x < size; ++x) right = std::max(right, icon.luminance(x, y));
        // A row scores by the dimmer of its two halves' brightest pixels, so one bright spot alone
        // cannot win. On a tie the upper row stays.
        if (std::min(left, right) > best) {
            best = std::min(left, right);
            eyeRow = y;
        }
    }
    ASSERT_GE(eyeRow, 0);
    auto brightest = [&](int from, int to) {
        int at = from;
        for (int x = from; x < to; ++x)
            if (icon.luminance(x, eyeRow) > icon.luminance(at, eyeRow)) at = x;
        return at;
    };
    // The outer fifth on each side is left out, so a light helmet edge there is not taken for an
    // eye. At size 20 the searches cover columns 4 to 9 and 10 to 15.
    const int leftEye = brightest(size / 5, size / 2), rightEye = brightest(size / 2, size * 4 / 5);
    EXPECT_GT(icon.luminance(leftEye, eyeRow), 170) << "left eye at " << leftEye << "," << eyeRow;
    EXPECT_GT(icon.luminance(rightEye, eyeRow), 170) << "right eye at " << rightEye << "," << eyeRow;
    EXPECT_GT(rightEye - leftEye, size / 6) << "two eyes, not one";
    EXPECT_LT(rightEye - leftEye, size / 2);
    double between = 255;
    for (int x = leftEye + 1; x < rightEye; ++x) between = std::min(between, icon.luminance(x, eyeRow));
    EXPECT_LT(between, 60) << "the visor between the eyes is dark";
    // The eye row starts at 35 percent of the height, so going up 19 percent stays inside the
    // picture: at size 20, from row 7 to row 4.
    const int middle = (leftEye + rightEye) / 2, forehead = eyeRow - size * 19 / 100;
    EXPECT_EQ(icon.at(middle, forehead)[3], 255);
    EXPECT_GT(icon.luminance(middle, forehead), 150) << "light helmet above the visor";
}

INSTANTIATE_TEST_SUITE_P(Icons, DesktopIcon, testing::Values(20, 24, 32, 40, 48, 64, 128, 256), sizeName);

// The smallest size is the window icon itself, pixel for pixel.
TEST(WindowIconPng, HoldsTheWindowIconsPixelsFullyOpaque) {
    Icon png = load(16);
    ASSERT_EQ(png.pic.channels, 4);
    auto ico = gifcheck::readBytes(kAssets + "/icon.ico");
    ASSERT_EQ(ico.size(), 318U);
    // An icon file with one image has 22 bytes of directory and a 40-byte bitmap header, then 16
    // palette entries of 4 bytes. The pixels thus start at 126 and take 128 bytes; a 64-byte mask
    // completes the 318.
    const std::size_t palette = 22 + 40, bits = palette + 64;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Bitmap rows run from the bottom up, 8 bytes each with two pixels a byte, the left
            // one in the high half. Pixel 0,0 is therefore the high half of byte 126 + 120 = 246.
            std::uint8_t byte = ico[bits + static_cast<std::size_t>((15 - y) * 8 + x / 2)];
            std::size_t entry = palette + 4U * static_cast<std::size_t>(x % 2 == 0 ? byte >> 4 : byte & 15);
            const std::uint8_t* p = png.at(x, y);
            // Palette entries store blue, green, red, so the offsets run against the PNG's order.
            EXPECT_EQ(p[0], ico[entry + 2]) << x << "," << y;
            EXPECT_EQ(p[1], ico[entry + 1]) << x << "," << y;
            EXPECT_EQ(p[2], ico[entry]) << x << "," << y;
            EXPECT_EQ(p[3], 255) << x << "," << y;
        }
}

}  // namespace

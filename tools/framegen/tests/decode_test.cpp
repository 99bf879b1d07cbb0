// Two independent decoders, Qt's image reader and giflib, must see exactly
// the palette and the indexed pixels that the frame files were written with.
#include "gif_reader.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

const std::string kAssets = MEKKORO_ASSETS_DIR;

// The design frames and the ones for 2x screens.
struct FrameSet {
    const char* name;
    const char* suffix;
    int scale;
};
// Test names and failures print the set by its name.
void PrintTo(const FrameSet& set, std::ostream* os) { *os << set.name; }
const FrameSet kSets[] = {{"Design", "", 1}, {"Double", "@2x", 2}};

// Each test parses the file with `gifcheck` and uses that result as the reference for the
// library's reading. `W` and `H` are the size expected for the set, not one taken from the file.
class FrameDecoding : public testing::TestWithParam<std::tuple<FrameSet, int>> {
protected:
    std::string framePath(int k) const {
        return kAssets + "/frames/" + std::to_string(k) + std::get<0>(GetParam()).suffix + ".gif";
    }
    int Index() const { return std::get<1>(GetParam()); }
    int W = 230 * std::get<0>(GetParam()).scale;
    int H = 350 * std::get<0>(GetParam()).scale;
};

TEST_P(FrameDecoding, QtSeesTheWrittenPaletteAndIndices) {
    auto ref = gifcheck::parseGif(gifcheck::readBytes(framePath(Index())));
    ASSERT_EQ(ref.error, "");
    ASSERT_EQ(ref.images.size(), 1U);
    // The decoded indices are the yardstick for everything below, so a failed decode ends the test
    // here.
    ASSERT_TRUE(ref.images[0].lzwOk);

    QImageReader reader(QString::fromStdString(framePath(Index())));
    EXPECT_EQ(reader.format(), QByteArray("gif"));
    QImage img = reader.read();
    ASSERT_FALSE(img.isNull()) << reader.errorString().toStdString();
    ASSERT_EQ(img.width(), W);
    ASSERT_EQ(img.height(), H);
    const auto& idx = ref.images[0].pixels;
    // Colour of pixel `i` by way of its index: index 5 reads table bytes 15, 16 and 17. `qRgb`
    // fills in an alpha of 255.
    auto refColour = [&](std::size_t i) {
        std::size_t o = idx[i] * 3U;
        return qRgb(ref.globalTable[o], ref.globalTable[o + 1], ref.globalTable[o + 2]);
    };
    // Mismatches are counted and checked once at the end, so a wrong picture gives one failure and
    // not up to 322000 of them.
    int mismatches = 0;
    // Either image format is accepted from Qt's reader. Only an indexed image lets the raw indices
    // be compared; otherwise the resolved colours have to do.
    if (img.format() == QImage::Format_Indexed8) {
        // Indices and table straight from the file.
        const auto table = img.colorTable();
        ASSERT_EQ(table.size(), 256);
        for (int i = 0; i < 256; ++i) {
            auto o = static_cast<std::size_t>(i) * 3;
            EXPECT_EQ(table[i], qRgb(ref.globalTable[o], ref.globalTable[o + 1], ref.globalTable[o + 2])) << i;
        }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                mismatches += img.pixelIndex(x, y) != idx[static_cast<std::size_t>(y * W + x)];
    } else {
        // Qt's reader expands to true colour: every pixel must be the
        // palette entry its index names, and fully opaque.
        QImage rgb = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                mismatches += rgb.pixel(x, y) != refColour(static_cast<std::size_t>(y * W + x));
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_P(FrameDecoding, GiflibSeesTheSamePictureAndNoExtensions) {
    auto ref = gifcheck::parseGif(gifcheck::readBytes(framePath(Index())));
    ASSERT_EQ(ref.images.size(), 1U);
    int err = 0;
    GifFileType* gif = DGifOpenFileName(framePath(Index()).c_str(), &err);
    ASSERT_NE(gif, nullptr);
    // Opening reads only the screen header and its colour table. This call loads the images and
    // extension blocks, so it must come before the checks on `ImageCount` and `SavedImages`.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, W);
    EXPECT_EQ(gif->SHeight, H);
    // giflib reports the number of bits, one more than the 7 stored in the header's three-bit
    // field.
    EXPECT_EQ(gif->SColorResolution, 8);
    EXPECT_EQ(gif->SBackGroundColor, 0);
    EXPECT_EQ(gif->AspectByte, 0);
    ASSERT_NE(gif->SColorMap, nullptr);
    EXPECT_EQ(gif->SColorMap->ColorCount, 256);
    EXPECT_EQ(gif->ExtensionBlockCount, 0);
    ASSERT_EQ(gif->ImageCount, 1);
    const SavedImage& im = gif->SavedImages[0];
    // giflib keeps extensions found before an image with that image and those after the last image
    // with the file, so both counts are needed to rule them out.
    EXPECT_EQ(im.ExtensionBlockCount, 0);
    // Without a local table the pixels refer to the global one compared below.
    EXPECT_EQ(im.ImageDesc.ColorMap, nullptr);
    EXPECT_FALSE(im.ImageDesc.Interlace);
    for (int i = 0; i < 256; ++i) {
        const GifColorType& c = gif->SColorMap->Colors[i];
        auto o = static_cast<std::size_t>(i) * 3;
        EXPECT_EQ(c.Red, ref.globalTable[o]);
        EXPECT_EQ(c.Green, ref.globalTable[o + 1]);
        EXPECT_EQ(c.Blue, ref.globalTable[o + 2]);
    }
    // One byte per pixel, copied into a vector to compare with the reference in one go.
    // `EXPECT_TRUE` on the comparison keeps a failure from printing the contents of both.
    std::vector<std::uint8_t> raster(im.RasterBits, im.RasterBits + W * H);
    EXPECT_TRUE(raster == ref.images[0].pixels);
    // Frees the saved image and colour map as well, so it has to follow the last use of `im`.
    DGifCloseFile(gif, &err);
}

INSTANTIATE_TEST_SUITE_P(AllFrames, FrameDecoding, testing::Combine(testing::ValuesIn(kSets), testing::Range(0, 10)),
                         [](const auto& frame) {
                             // Built from the set's name, as the "@" in the suffix is not allowed
                             // in a googletest name.
                             return std::string(std::get<0>(frame.param).name) + "_" +
                                    std::to_string(std::get<1>(frame.param));
                         });

TEST(IconDecoding, QtReadsTheIconAsSixteenBySixteen) {
    QImageReader reader(QString::fromStdString(kAssets + "/icon.ico"));
    QImage img = reader.read();
    // Skips only when Qt has no reader for the format. An absent or damaged file reports another
    // error and fails at the assertion below.
    if (img.isNull() && reader.error() == QImageReader::UnsupportedFormatError)
        GTEST_SKIP() << "no ico plugin";
    ASSERT_FALSE(img.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(img.width(), 16);
    EXPECT_EQ(img.height(), 16);
    // Fully opaque, bright red corner, grey middle.
    img = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(qAlpha(img.pixel(x, y)), 255);
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    // 192 in each channel is 0xC0C0C0, the light grey of the standard 16-colour palette.
    EXPECT_EQ(img.pixel(7, 2), qRgb(192, 192, 192));
}

}  // namespace

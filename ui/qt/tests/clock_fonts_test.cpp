// The clock boxes' fonts: an accepted face at the design size, scaled
// with the screen.

#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <string>

#include "ui/qt/clock_fonts.h"

namespace mekkoro::testing {
namespace {

using design::ClockBox;

struct FontCase {
    ClockBox box;
    int pixels;
    QStringList accepted;
    QString sample;
};

class ClockFontTest : public ::testing::TestWithParam<FontCase> {};

std::string FontCaseName(const ::testing::TestParamInfo<FontCase>& param) {
    return param.param.box == ClockBox::Date ? "Date" : "Time";
}

TEST_P(ClockFontTest, ResolvesToAnAcceptedFaceAtTheDesignPixelSize) {
    const FontCase& c = GetParam();
    const QFont font = qt::ClockFont(c.box, 15);
    const QFontInfo info(font);
    EXPECT_TRUE(c.accepted.contains(info.family())) << info.family().toStdString();
    EXPECT_EQ(info.pixelSize(), c.pixels);
    EXPECT_FALSE(info.italic());
    EXPECT_FALSE(font.underline() || font.strikeOut());
    // Every character the clock writes has a glyph of its own in the face:
    // no symbol font, no boxes.
    const QFontMetrics metrics(font);
    for (const char32_t ch : c.sample.toUcs4()) EXPECT_TRUE(metrics.inFontUcs4(ch)) << unsigned(ch);
}

TEST_P(ClockFontTest, ScalesWithTheScreensTwipsPerPixel) {
    const FontCase& c = GetParam();
    // 120 dpi: 12 twips per pixel.
    EXPECT_EQ(qt::ClockFont(c.box, 12).pixelSize(), qRound(c.pixels * 15.0 / 12.0));
}

INSTANTIATE_TEST_SUITE_P(
    BothBoxes, ClockFontTest,
    ::testing::Values(
        FontCase{ClockBox::Date, 13,
                 {"MS UI Gothic", "IPAGothic", "VL Gothic", "Noto Sans CJK JP"},
                 QStringLiteral("0123456789月日()日月火水木金土")},
        FontCase{ClockBox::Time, 19,
                 {"Impact", "Bebas Neue", "DejaVu Sans", "DejaVu Sans Condensed"},
                 QStringLiteral("0123456789:")}),
    FontCaseName);

TEST(ClockFaces, StartWithTheDesignFace) {
    EXPECT_EQ(qt::ClockFaces(ClockBox::Date).front(), QStringLiteral("MS UI Gothic"));
    EXPECT_EQ(qt::ClockFaces(ClockBox::Time).front(), QStringLiteral("Impact"));
}

}  // namespace
}  // namespace mekkoro::testing

// The backend's parts: fonts, frames, the display check.

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImageReader>

#include <gtest/gtest.h>

#include "ui/qt/clock_fonts.h"
#include "ui/qt/display_check.h"
#include "ui/qt/frames.h"
#include "ui/qt/tests/window_fixture.h"
#include "ui/qt/window_icon.h"

namespace mekkoro::testing {
namespace {

using design::ClockBox;

// ---- Clock fonts ---------------------------------------------------------------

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

// ---- The clock boxes in the window ------------------------------------------------

TEST_F(QtWindowTest, ClockBoxesAreFlatEditableAndAligned) {
    for (QLineEdit* box : {&Date(), &Time()}) {
        EXPECT_FALSE(box->hasFrame());
        EXPECT_FALSE(box->isReadOnly());
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0, 0, 192));
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(255, 255, 0));
    }
    EXPECT_EQ(Date().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(Time().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(QFontInfo(Date().font()).pixelSize(), 13);
    EXPECT_EQ(QFontInfo(Time().font()).pixelSize(), 19);
    EXPECT_EQ(QFontInfo(Time().font()).family(), QFontInfo(qt::ClockFont(ClockBox::Time, 15)).family());
}

// ---- Frames ----------------------------------------------------------------------

TEST_F(QtWindowTest, FramesAreDecodedOpaqueAndUnchanged) {
    const auto frames = qt::LoadFrames(1.0);
    for (int k = 0; k < design::FrameCount; ++k) {
        SCOPED_TRACE(k);
        const QPixmap& pixmap = frames[static_cast<std::size_t>(k)];
        ASSERT_EQ(pixmap.size(), QSize(230, 350));
        EXPECT_FALSE(pixmap.hasAlphaChannel());
        EXPECT_EQ(pixmap.devicePixelRatio(), 1.0);
        QImageReader reader(QStringLiteral(":/mekkoro/frames/%1.gif").arg(k));
        EXPECT_EQ(reader.format(), QByteArray("gif"));
        const QImage decoded = reader.read().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_RGB32), decoded);
    }
    // Distinct pictures, in index order.
    EXPECT_NE(frames[0].toImage(), frames[9].toImage());
}

TEST_F(QtWindowTest, FramesForHighDpiAreScaledOnceToDevicePixels) {
    const auto frames = qt::LoadFrames(2.0);
    for (const QPixmap& pixmap : frames) {
        EXPECT_EQ(pixmap.size(), QSize(460, 700));
        EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(230, 350));
        EXPECT_FALSE(pixmap.hasAlphaChannel());
    }
}

TEST_F(QtWindowTest, IconIsTheSixteenPixelResource) {
    QImageReader reader(qt::IconResource());
    const QImage icon = reader.read();
    ASSERT_FALSE(icon.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(icon.size(), QSize(16, 16));
}

// The window's icon: the design icon itself at 16 pixels, the rendered face
// (not the 16-pixel picture blown up) at every larger size.
TEST_F(QtWindowTest, WindowIconIsTheDesignIconAt16AndTheFaceAtEveryLargerSize) {
    const QIcon icon = Main().windowIcon();
    QList<QSize> expected{QSize(16, 16)};
    for (int size : qt::DesktopIconSizes) expected.append(QSize(size, size));
    EXPECT_EQ(icon.availableSizes(), expected);

    const QImage design = QImageReader(qt::IconResource()).read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(design.size(), QSize(16, 16));
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32), design);

    for (int size : qt::DesktopIconSizes) {
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size << ": a clear ground around the face";
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
        const QImage blownUp = design.scaled(size, size);
        EXPECT_NE(image, blownUp) << size;
    }
}

TEST_F(QtWindowTest, WindowIconForADoubleDensityTitleBarIsTheSharp32PixelFace) {
    const QPixmap sharp = Main().windowIcon().pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(sharp.size(), QSize(32, 32));
    QImageReader reader(QStringLiteral(":/mekkoro/icons/mekkoro-32.png"));
    const QImage face = reader.read();
    ASSERT_FALSE(face.isNull()) << reader.errorString().toStdString();
    // Pixmaps hold premultiplied pixels; compare both that way.
    QImage shown = sharp.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(1.0);
    EXPECT_EQ(shown, face.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// ---- The display check --------------------------------------------------------------

struct DisplayCase {
    const char* name;
    const char* platform;
    const char* display;
    const char* wayland;
    bool problem;
};

class DisplayCheck : public ::testing::TestWithParam<DisplayCase> {};

std::string DisplayCaseName(const ::testing::TestParamInfo<DisplayCase>& param) {
    return param.param.name;
}

TEST_P(DisplayCheck, ComplainsOnlyWithoutAnyDisplay) {
    const DisplayCase& c = GetParam();
    const auto problem = qt::DisplayProblem(c.platform, c.display, c.wayland);
    EXPECT_EQ(problem.has_value(), c.problem);
    if (problem) {
        EXPECT_EQ(problem->rfind("mekkoro: no display found (DISPLAY is not set)", 0), 0u);
        EXPECT_EQ(problem->find('\n'), std::string::npos) << "one line";
        EXPECT_NE(problem->find("xvfb-run"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Environments, DisplayCheck,
                         ::testing::Values(DisplayCase{"NothingSet", nullptr, nullptr, nullptr, true},
                                           DisplayCase{"AllEmpty", "", "", "", true},
                                           DisplayCase{"X11", nullptr, ":0", nullptr, false},
                                           DisplayCase{"Wayland", nullptr, nullptr, "wayland-0", false},
                                           DisplayCase{"Platform", "offscreen", nullptr, nullptr, false},
                                           DisplayCase{"PlatformOnly", "offscreen", "", "", false}),
                         DisplayCaseName);

}  // namespace
}  // namespace mekkoro::testing

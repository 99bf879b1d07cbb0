// The window's icon and the resource it starts from.

#include <QImageReader>

#include <gtest/gtest.h>

#include "ui/qt/frame_pictures.h"
#include "ui/qt/tests/window_fixture.h"
#include "ui/qt/window_icon.h"

namespace mekkoro::testing {
namespace {

// Under a limit on address space Qt gets the 16-pixel icon alone: its copy
// of every size goes into one buffer it never checks it got.
TEST_F(QtWindowTest, IconToBeHadUnderALimitIsTheSixteenPixelOneAlone) {
    const std::optional<QIcon> limited = qt::WindowIconToBeHad(true);
    ASSERT_TRUE(limited.has_value());
    EXPECT_EQ(limited->availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_EQ(qt::IconCopyBytes(*limited), (2u + 16 * 16) * 4);
    const std::optional<QIcon> plenty = qt::WindowIconToBeHad(false);
    ASSERT_TRUE(plenty.has_value());
    EXPECT_EQ(plenty->availableSizes(), qt::WindowIcon().availableSizes());
}

TEST_F(QtWindowTest, IconIsTheSixteenPixelResource) {
    // Read straight from the resource, not through QIcon, so that a missing or undecodable picture
    // gives a null image and the reader's own error text.
    QImageReader reader(qt::IconResource());
    const QImage icon = reader.read();
    ASSERT_FALSE(icon.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(icon.size(), QSize(16, 16));
}

// The window's icon: the design icon itself at 16 pixels, the rendered face
// (not the 16-pixel picture blown up) at every larger size.
TEST_F(QtWindowTest, WindowIconIsTheDesignIconAt16AndTheFaceAtEveryLargerSize) {
    const QIcon icon = Main().windowIcon();
    // List equality looks at order too: 16 first, then the desktop sizes in the order the program
    // declares them.
    QList<QSize> expected{QSize(16, 16)};
    for (int size : qt::DesktopIconSizes) expected.append(QSize(size, size));
    EXPECT_EQ(icon.availableSizes(), expected);

    const QImage design = QImageReader(qt::IconResource()).read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(design.size(), QSize(16, 16));
    // The ratio of 1.0 asks for 16 real pixels whatever the screen's density. QImage equality also
    // compares formats, hence ARGB32 on both sides.
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32), design);

    for (int size : qt::DesktopIconSizes) {
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size << ": a clear ground around the face";
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
        // scaled() without a mode repeats the nearest pixels, which is how a mere enlargement of
        // the small picture would look.
        const QImage blownUp = design.scaled(size, size);
        EXPECT_NE(image, blownUp) << size;
    }
}

TEST_F(QtWindowTest, WindowIconForADoubleDensityTitleBarIsTheSharp32PixelFace) {
    // 16 logical pixels at ratio 2.0 are 32 device pixels, and QPixmap::size() counts device
    // pixels.
    const QPixmap sharp = Main().windowIcon().pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(sharp.size(), QSize(32, 32));
    QImageReader reader(QStringLiteral(":/mekkoro/icons/mekkoro-32.png"));
    const QImage face = reader.read();
    ASSERT_FALSE(face.isNull()) << reader.errorString().toStdString();
    // Pixmaps hold premultiplied pixels; compare both that way.
    QImage shown = sharp.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The image takes over the pixmap's ratio of 2; back at 1 it is a plain 32-pixel picture like
    // the one read from the resource.
    shown.setDevicePixelRatio(1.0);
    EXPECT_EQ(shown, face.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

}  // namespace
}  // namespace mekkoro::testing

// The frames as the window holds them: decoded unchanged, from the set
// that suits the device pixel ratio, at the sprite box's device size.

#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/qt/frame_pictures.h"
#include "ui/qt/tests/window_fixture.h"

namespace mekkoro::testing {
namespace {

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

// Mean difference per channel between two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// Each ratio gets the set it should, made to the device pixels of the
// sprite box once, at load.
TEST_F(QtWindowTest, FramesForEachRatioComeFromTheRightSetAtDeviceSize) {
    struct Case {
        const char* name;
        qreal ratio;
        qt::FrameSet set;
        QSize pixels;
    };
    const Case cases[] = {
        {"1x: the design frames as they are", 1.0, qt::FrameSet::Design, {230, 350}},
        {"1.25x: the design frames scaled up", 1.25, qt::FrameSet::Design, {288, 438}},
        {"1.5x: the 2x frames scaled down", 1.5, qt::FrameSet::Double, {345, 525}},
        {"2x: the 2x frames as they are", 2.0, qt::FrameSet::Double, {460, 700}},
        {"3x: the 2x frames scaled up", 3.0, qt::FrameSet::Double, {690, 1050}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qt::FrameSetFor(c.ratio), c.set);
        const auto frames = qt::LoadFrames(c.ratio);
        for (int k : {0, 5, 9}) {
            SCOPED_TRACE(k);
            const QPixmap& pixmap = frames[static_cast<std::size_t>(k)];
            ASSERT_EQ(pixmap.size(), c.pixels);
            EXPECT_EQ(pixmap.devicePixelRatio(), c.ratio);
            EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(230, 350));
            EXPECT_FALSE(pixmap.hasAlphaChannel());
            // Nearer the picture of its own set than the other set's.
            const QImage shown = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
            auto from = [&](qt::FrameSet set) {
                QImageReader reader(qt::FrameResource(set, k));
                return reader.read().convertToFormat(QImage::Format_RGB32).scaled(
                    c.pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            };
            const qt::FrameSet other = c.set == qt::FrameSet::Double ? qt::FrameSet::Design : qt::FrameSet::Double;
            const double own = MeanDifference(shown, from(c.set)), foreign = MeanDifference(shown, from(other));
            EXPECT_LT(own, 0.5) << own;
            // Both sets show one robot: what lies between them is what their
            // two palettes make of it.
            EXPECT_GT(foreign, own + 0.25) << foreign;
            if (c.pixels == QSize(460, 700)) {
                QImageReader reader(qt::FrameResource(qt::FrameSet::Double, k));
                EXPECT_EQ(shown, reader.read().convertToFormat(QImage::Format_RGB32)) << "unscaled";
            }
        }
    }
}

}  // namespace
}  // namespace mekkoro::testing

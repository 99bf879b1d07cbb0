#include "ui/qt/frames.h"

#include <QImage>
#include <QImageReader>

// The resources live in a static library: they must be registered by hand,
// and Q_INIT_RESOURCE may not be used inside a namespace.
static void InitAssets() { Q_INIT_RESOURCE(mekkoro_assets); }

namespace mekkoro::qt {

QString IconResource() { return QStringLiteral(":/mekkoro/icon.ico"); }

std::array<QPixmap, design::FrameCount> LoadFrames(qreal devicePixelRatio) {
    InitAssets();
    std::array<QPixmap, design::FrameCount> frames;
    for (int k = 0; k < design::FrameCount; ++k) {
        QImageReader reader(QStringLiteral(":/mekkoro/frames/%1.gif").arg(k));
        QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
        if (devicePixelRatio != 1.0) {
            image = image.scaled(image.size() * devicePixelRatio, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
            image.setDevicePixelRatio(devicePixelRatio);
        }
        frames[static_cast<std::size_t>(k)] = QPixmap::fromImage(std::move(image));
    }
    return frames;
}

}  // namespace mekkoro::qt

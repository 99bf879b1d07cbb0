#include "ui/qt/frames.h"

#include <QImage>
#include <QImageReader>

#include <thread>
#include <vector>

// The resources live in a static library: they must be registered by hand,
// and Q_INIT_RESOURCE may not be used inside a namespace.
static void InitAssets() { Q_INIT_RESOURCE(mekkoro_assets); }

namespace mekkoro::qt {

QString IconResource() { return QStringLiteral(":/mekkoro/icon.ico"); }

void RegisterAssets() {
    static const bool registered = (InitAssets(), true);
    (void)registered;
}

std::array<QPixmap, design::FrameCount> LoadFrames(qreal devicePixelRatio) {
    RegisterAssets();
    // Decoding is most of the start-up's work; the frames decode side by
    // side. Pixmaps belong to the GUI thread, so only images are made here.
    std::array<QImage, design::FrameCount> images;
    std::vector<std::thread> workers;
    workers.reserve(images.size());
    for (std::size_t k = 0; k < images.size(); ++k) {
        workers.emplace_back([&image = images[k], k, devicePixelRatio] {
            QImageReader reader(QStringLiteral(":/mekkoro/frames/%1.gif").arg(k));
            image = reader.read().convertToFormat(QImage::Format_RGB32);
            if (devicePixelRatio != 1.0) {
                image = image.scaled(image.size() * devicePixelRatio, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
                image.setDevicePixelRatio(devicePixelRatio);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();

    std::array<QPixmap, design::FrameCount> frames;
    for (std::size_t k = 0; k < images.size(); ++k) frames[k] = QPixmap::fromImage(std::move(images[k]));
    return frames;
}

}  // namespace mekkoro::qt

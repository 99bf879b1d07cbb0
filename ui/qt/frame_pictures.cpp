#include "ui/qt/frame_pictures.h"
#include "ui/qt/start_conditions.h"

#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

// The resources live in a static library: they must be registered by hand,
// and Q_INIT_RESOURCE may not be used inside a namespace.
static void InitAssets() { Q_INIT_RESOURCE(mekkoro_assets); }

namespace mekkoro::qt {

namespace {
// Threads beside the calling one; more gain little on ten small pictures.
constexpr std::size_t DecodeHelpers = 3;
}  // namespace

QString IconResource() { return QStringLiteral(":/mekkoro/icon.ico"); }

void RegisterAssets() {
    static const bool registered = (InitAssets(), true);
    (void)registered;
}

QString FrameResource(FrameSet set, int k) {
    return set == FrameSet::Double ? QStringLiteral(":/mekkoro/frames/%1@2x.gif").arg(k)
                                   : QStringLiteral(":/mekkoro/frames/%1.gif").arg(k);
}

std::array<QImage, design::FrameCount> LoadFrameImages(qreal pictureScale) {
    RegisterAssets();
    const FrameSet set = FrameSetFor(pictureScale);
    const QSize shown = QSize(design::FrameWidth, design::FrameHeight) * pictureScale;
    // Decoding is most of the start-up's work; the frames decode side by
    // side on a few threads. Pixmaps belong to the GUI thread, so only
    // images are made there. Where no thread can be had (an address-space
    // or process limit) the calling thread decodes what is left.
    std::array<QImage, design::FrameCount> images;
    std::atomic<std::size_t> next{0};
    const auto decode = [&images, &next, set, shown, pictureScale] {
        for (std::size_t k; (k = next.fetch_add(1)) < images.size();) {
            QImageReader reader(FrameResource(set, static_cast<int>(k)));
            QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
            if (image.size() != shown)
                image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            image.setDevicePixelRatio(pictureScale);
            images[k] = std::move(image);
        }
    };
    const std::size_t helpers = !OwnThreadsAllowed() ? 0 :
        std::min<std::size_t>(DecodeHelpers, std::max(1u, std::thread::hardware_concurrency()) - 1);
    std::vector<std::thread> workers;
    workers.reserve(helpers);
    try {
        for (std::size_t i = 0; i < helpers; ++i) workers.emplace_back(decode);
    } catch (const std::system_error&) {
        // Fewer helpers, or none.
    }
    decode();
    for (std::thread& worker : workers) worker.join();
    return images;
}

bool AllFramesHad(const std::array<QImage, design::FrameCount>& images) {
    return std::none_of(images.begin(), images.end(),
                        [](const QImage& image) { return image.isNull(); });
}

std::array<QPixmap, design::FrameCount> LoadFrames(qreal devicePixelRatio) {
    std::array<QImage, design::FrameCount> images = LoadFrameImages(devicePixelRatio);
    std::array<QPixmap, design::FrameCount> frames;
    for (std::size_t k = 0; k < images.size(); ++k) frames[k] = QPixmap::fromImage(std::move(images[k]));
    return frames;
}

}  // namespace mekkoro::qt

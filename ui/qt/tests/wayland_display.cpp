#include "ui/qt/tests/wayland_display.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace mekkoro::testing {

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

QImage CompositorShot() {
    // weston's own client writes the output to a file named by the time,
    // in its working folder.
    QTemporaryDir folder;
    if (!folder.isValid()) return {};
    QProcess shooter;
    shooter.setWorkingDirectory(folder.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0) return {};
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    if (files.isEmpty()) return {};
    return QImage(folder.filePath(files.front())).convertToFormat(QImage::Format_RGB32);
}

QRect FindClientArea(const QImage& shot, QSize size, int panelWidth) {
    constexpr QRgb Blue = 0xff0000c0;
    // The lowest row with a run of blue as wide as the panel.
    for (int y = shot.height() - 1; y >= 0; --y) {
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = shot.pixel(x, y) == Blue ? run + 1 : 0;
            if (run >= panelWidth && (x + 1 == shot.width() || shot.pixel(x + 1, y) != Blue)) {
                const QRect client(QPoint(x + 1 - size.width(), y + 1 - size.height()), size);
                return shot.rect().contains(client) ? client : QRect();
            }
        }
    }
    return {};
}

}  // namespace mekkoro::testing

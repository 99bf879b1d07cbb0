/*
 * Gathers the icon's sizes from the program's resources, sums what a copy of them takes, and tries
 * an allocation of three times that before giving the icon out.
 */
#include "ui/qt/window_icon.h"

#include "ui/qt/frame_pictures.h"

#include <cstdlib>

namespace mekkoro::qt {

QIcon WindowIcon() {
    RegisterAssets();
    QIcon icon;
    icon.addFile(IconResource(), QSize(16, 16));
    for (int size : DesktopIconSizes)
        icon.addFile(QStringLiteral(":/mekkoro/icons/mekkoro-%1.png").arg(size), QSize(size, size));
    return icon;
}

std::size_t IconCopyBytes(const QIcon& icon) {
    std::size_t bytes = 0;
    // The 16-pixel size alone counts (2 + 16 * 16) * 4 = 1032 bytes, so the trial below asks for
    // 3096.
    for (const QSize& size : icon.availableSizes())
        bytes += (2 + static_cast<std::size_t>(size.width()) * size.height()) * 4;
    return bytes;
}

std::optional<QIcon> WindowIconToBeHad(bool addressSpaceLimited) {
    QIcon icon;
    if (addressSpaceLimited) {
        RegisterAssets();
        icon.addFile(IconResource(), QSize(16, 16));
    } else {
        icon = WindowIcon();
    }
    // Room for Qt's copy and for the pictures it renders on the way.
    void* room = std::malloc(3 * IconCopyBytes(icon));
    // The block is only a trial, freed at once to leave the room to Qt.
    if (room == nullptr) return std::nullopt;
    std::free(room);
    return icon;
}

}  // namespace mekkoro::qt

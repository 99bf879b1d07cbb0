/*
 * Builds one multi-size icon out of resource files: the 16-pixel picture first, then a PNG per
 * desktop size.
 */
#include "ui/qt/window_icon.h"

#include "ui/qt/frame_pictures.h"

namespace mekkoro::qt {

QIcon WindowIcon() {
    RegisterAssets();
    QIcon icon;
    icon.addFile(IconResource(), QSize(16, 16));
    for (int size : DesktopIconSizes)
        icon.addFile(QStringLiteral(":/mekkoro/icons/mekkoro-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace mekkoro::qt

#include "ui/qt/x11/x11_ratio_change.h"

#include <QBackingStore>
#include <QWidget>
#include <QWindow>

namespace mekkoro::qt {

void RedrawAtNewRatio(QWidget& window, QSize sizeAtOldRatio,
                      std::initializer_list<QWidget*> children) {
    QWindow* handle = window.windowHandle();
    const bool normal = (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen |
                                                 Qt::WindowMinimized)) == 0;
    if (normal && handle != nullptr && sizeAtOldRatio.isValid() && handle->size() != sizeAtOldRatio)
        handle->resize(sizeAtOldRatio);
    for (QWidget* child : children) {
        if (QWindow* native = child->windowHandle()) native->setGeometry(child->geometry());
    }
    // A size the window does not have makes Qt size the store anew at the
    // new ratio and repaint everything into it. The smallest one: an empty
    // size would have the X backing store ask for 65535 x 65535 pixels.
    if (QBackingStore* store = window.backingStore()) store->resize(QSize(1, 1));
    window.update();
}

}  // namespace mekkoro::qt

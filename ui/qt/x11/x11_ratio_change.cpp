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
    if (QBackingStore* store = window.backingStore()) store->resize(QSize());
    window.update();
}

}  // namespace mekkoro::qt

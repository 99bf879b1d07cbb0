#include "ui/qt/wayland/clock_box_copies.h"

#include <QBackingStore>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <qpa/qplatformbackingstore.h>

#include <utility>

#include "ui/device_scene.h"
#include "ui/qt/device_sizes.h"

namespace mekkoro::qt {

ClockBoxCopies::ClockBoxCopies(QWidget& window, QWidget& client, QWidget& date, QWidget& time,
                               Copied copied)
    : window_(window), client_(client), date_(date), time_(time),
      copied_(std::move(copied)) {
    date_.installEventFilter(this);
    time_.installEventFilter(this);
}

bool ClockBoxCopies::eventFilter(QObject* watched, QEvent* event) {
    const int which = watched == &date_ ? 0 : 1;
    switch (event->type()) {
    case QEvent::Paint:
        painted_[which] = true;
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        Queue(which == 0 ? design::ClockBox::Date : design::ClockBox::Time);
        break;
    default:
        break;
    }
    return false;
}

void ClockBoxCopies::Queue(design::ClockBox box) {
    bool& queued = queued_[box == design::ClockBox::Date ? 0 : 1];
    if (queued) return;
    queued = true;
    // The paint has reached the backing store only once this event is
    // done.
    QTimer::singleShot(0, this, [this, box] { Copy(box); });
}

QWidget& ClockBoxCopies::BoxWidget(design::ClockBox box) const {
    return box == design::ClockBox::Date ? date_ : time_;
}

void ClockBoxCopies::Copy(design::ClockBox box) {
    queued_[box == design::ClockBox::Date ? 0 : 1] = false;
    QWidget& widget = BoxWidget(box);
    // Qt shows only the part inside the client area.
    const QRect shown = widget.isVisible() ? widget.geometry() & client_.rect() : QRect();
    Sent& sent = sent_[box == design::ClockBox::Date ? 0 : 1];
    if (shown.isEmpty()) {
        if (!sent.Picture.isNull()) copied_(box, QImage(), QPoint());
        sent = {};
        return;
    }
    // Before its first paint the backing store may have no picture at all.
    if (!painted_[box == design::ClockBox::Date ? 0 : 1]) return;
    QBackingStore* store = window_.backingStore();
    if (store == nullptr || store->handle() == nullptr) return;
    const QImage all = store->handle()->toImage();
    if (all.isNull()) return;
    // The ratio of the window's buffers, not of its widgets: where the
    // output's scale changes in place they differ (DeviceRatioOf).
    const qreal ratio = DeviceRatioOf(window_);
    const QPoint client = client_.mapTo(&window_, QPoint(0, 0));
    const QPoint clientDevice(ToDevice(client.x(), ratio), ToDevice(client.y(), ratio));
    const QPoint topLeft = client + shown.topLeft();
    const QPoint bottomRight = topLeft + QPoint(shown.width(), shown.height());
    const QRect device(QPoint(ToDevice(topLeft.x(), ratio), ToDevice(topLeft.y(), ratio)),
                       QPoint(ToDevice(bottomRight.x(), ratio) - 1, ToDevice(bottomRight.y(), ratio) - 1));
    if (!all.rect().contains(device)) return;
    // A box repaints more often than it changes (the time box renders
    // each new second once for itself, then paints it): only a change goes.
    QImage picture = all.copy(device).convertToFormat(QImage::Format_RGB32);
    const QPoint at = device.topLeft() - clientDevice;
    if (picture == sent.Picture && at == sent.At) return;
    sent = {picture, at};
    copied_(box, picture, at);
}

}  // namespace mekkoro::qt

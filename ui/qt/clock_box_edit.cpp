#include "ui/qt/clock_box_edit.h"

#include "ui/qt/start_conditions.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace mekkoro::qt {

void ClockBoxEdit::SetClockText(const QString& text) {
    // Must come before Refresh, which reads the text back through Current. It also leaves the
    // cursor at the end and nothing selected, as Refresh needs for a split.
    setText(text);
    Refresh();
}

void ClockBoxEdit::paintEvent(QPaintEvent* event) {
    // Where Qt could not have the memory for the window's pixels, it paints
    // nothing, and says so only in a warning: the window would live on
    // without its clock.
    if (!rendering_ && !QPainter(this).isActive()) EndForLackOfMemory();
    if (rendering_ || hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    if (!cache_.isNull() && Current() == key_) {
        QPainter painter(this);
        painter.drawImage(0, 0, cache_);
        return;
    }
    QLineEdit::paintEvent(event);
    // A widget cannot be rendered from inside its own paint event.
    if (!refreshQueued_) {
        refreshQueued_ = true;
        QTimer::singleShot(0, this, [this] { Refresh(); });
    }
}

void ClockBoxEdit::changeEvent(QEvent* event) {
    Forget();
    QLineEdit::changeEvent(event);
}

void ClockBoxEdit::resizeEvent(QResizeEvent* event) {
    Forget();
    QLineEdit::resizeEvent(event);
}

ClockBoxEdit::Key ClockBoxEdit::Current() const {
    return {text(), size(), cursorPosition(), selectionStart(), selectionLength(),
            devicePixelRatioF()};
}

void ClockBoxEdit::Forget() {
    // A null cache_ is enough to retire key_, and an empty head_ matches no later head, since each
    // of those ends in a colon.
    cache_ = QImage();
    head_.clear();
    headPicture_ = QImage();
    tails_.clear();
}

void ClockBoxEdit::Refresh() {
    // Cleared before the early return, or a box hidden or focused by then could never queue
    // another refresh.
    refreshQueued_ = false;
    if (hasFocus() || !isVisible()) return;
    const Key key = Current();
    const int colon = static_cast<int>(key.Text.lastIndexOf(QLatin1Char(':')));
    // Only a text as the clock leaves it: the cursor at its end, nothing
    // selected, laid out from the left.
    const bool split = checksLeft_ >= 0 && colon >= 0 && key.SelectionLength == 0 &&
                       key.Cursor == key.Text.size() && (alignment() & Qt::AlignLeft);
    if (!split) {
        cache_ = Render();
        key_ = key;
        return;
    }
    // "12:34:56" gives the head "12:34:" and the tail "56"; with a fraction of 0.75 the tail is
    // kept as "56@48".
    const QString head = key.Text.left(colon + 1);
    // The tail's glyphs look the same wherever they start at the same
    // fraction of a pixel.
    qreal fraction = headFraction_;
    const int column = head == head_ ? headColumn_ : SplitColumn(head, key.Ratio, &fraction);
    const QString tail =
        key.Text.mid(colon + 1) + QLatin1Char('@') + QString::number(std::lround(fraction * 64));
    const auto known = tails_.constFind(tail);
    if (head == head_ && known != tails_.cend()) {
        QImage picture = Join(headPicture_, *known, column);
        if (checksLeft_ > 0) {
            --checksLeft_;
            if (picture != Render()) {
                checksLeft_ = -1;  // put together wrongly: never again
                Forget();
                cache_ = Render();
                key_ = key;
                return;
            }
        }
        cache_ = std::move(picture);
        key_ = key;
        return;
    }
    cache_ = Render();
    key_ = key;
    head_ = head;
    headColumn_ = column;
    headFraction_ = fraction;
    headPicture_ = cache_;
    // Sixty seconds at a few places each, and whatever a user typed:
    // kept few.
    if (tails_.size() >= 240) tails_.clear();
    if (column >= 0 && column < cache_.width())
        tails_.insert(tail, cache_.copy(QRect(column, 0, cache_.width() - column, cache_.height())));
}

QImage ClockBoxEdit::Join(const QImage& head, const QImage& tail, int column) const {
    QImage picture = head.copy();
    const auto blue = static_cast<quint32>(palette().color(QPalette::Base).rgb());
    // The tail may come from another head and so have another width: one 50 pixels wide, joined at
    // column 140 of a 200 pixel picture, leaves 10 to fill with the base colour.
    const int copied = std::min(tail.width(), picture.width() - column);
    for (int y = 0; y < picture.height() && y < tail.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(picture.scanLine(y)) + column;
        std::memcpy(row, tail.constScanLine(y), static_cast<std::size_t>(copied) * 4);
        std::fill(row + copied, row + (picture.width() - column), blue);
    }
    return picture;
}

QImage ClockBoxEdit::Render() {
    const qreal ratio = devicePixelRatioF();
    QImage picture(size() * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    rendering_ = true;
    render(&picture);
    rendering_ = false;
    return picture;
}

int ClockBoxEdit::SplitColumn(const QString& head, qreal ratio, qreal* fraction) const {
    constexpr int LineEditMargin = 2;  // QLineEdit's own, inside its contents
    const qreal x = (contentsRect().left() + textMargins().left() + LineEditMargin +
                     QFontMetricsF(font()).horizontalAdvance(head)) * ratio;
    // At ratio 1.5, margins of 2 and an advance of 40.5 give x = 63.75: column 63, fraction 0.75.
    const qreal column = std::floor(x);
    *fraction = x - column;
    return static_cast<int>(column);
}

}  // namespace mekkoro::qt

/*
 * Two widgets each keep a copy of the last scene and draw from it inside their paint events.
 * Storing a scene changes nothing on screen, so an update request must follow it. Both are
 * declared opaque, which obliges each handler to cover every pixel of the exposed region itself.
 * Once drawing is left to the server, both handlers return before a painter is made.
 */
#include "ui/qt/painted_stage.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <utility>

#include "ui/qt/device_rect.h"

namespace mekkoro::qt {

ClientArea::ClientArea(std::function<void()> resized, QWidget* parent)
    : QWidget(parent), resized_(std::move(resized)) {
    setObjectName(QStringLiteral("Form1"));
    // Everything is painted here: no background fill beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    const QPalette palette = QApplication::palette();
    beamFill_ = palette.color(QPalette::Base);
    beamBorder_ = palette.color(QPalette::Text);
}

void ClientArea::paintEvent(QPaintEvent* event) {
    if (server_) return;
    QPainter painter(this);
    for (const QRect& rect : event->region()) painter.fillRect(rect, Qt::black);
    if (!scene_.Cannon2) return;
    const QRect border = QRectOf(scene_.Cannon2->Border);
    if (!event->region().intersects(border)) return;
    // The border colour fills the whole rectangle and the inside is laid over it, so a beam with
    // an empty inside stays solid border colour.
    painter.fillRect(border, beamBorder_);
    if (!scene_.Cannon2->Inside.IsEmpty())
        painter.fillRect(QRectOf(scene_.Cannon2->Inside), beamFill_);
}

SpriteBox::SpriteBox(const std::array<QPixmap, design::FrameCount>& frames, QWidget* parent)
    : QWidget(parent), frames_(frames) {
    setObjectName(QStringLiteral("Mekkoro"));
    // What a screen reader says for the box; left unnamed it is a "filler".
    setAccessibleName(QStringLiteral("ロボット"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    glowFill_ = QApplication::palette().color(QPalette::Base);
}

void SpriteBox::paintEvent(QPaintEvent*) {
    if (server_) return;
    QPainter painter(this);
    const DeviceRect box{0, 0, width(), height()};
    // The scene counts from the client area's corner, the painter from this box's: with
    // Sprite.Left at 40, an oval starting at 30 is drawn at -10.
    const int left = -scene_.Sprite.Left, top = -scene_.Sprite.Top;
    const DeviceRect picture = scene_.Picture.Moved(left, top);
    if (scene_.HasFrame()) {
        painter.drawPixmap(0, 0, frames_[static_cast<std::size_t>(scene_.Frame)]);
        // Only the strips the frame leaves bare are blackened, so no pixel keeps old content.
        for (const DeviceRect& rest : Subtract(box, picture))
            painter.fillRect(QRectOf(rest), Qt::black);
    } else {
        painter.fillRect(QRectOf(box), Qt::black);
    }
    // The box's own edges cut the oval to the part that shows.
    if (scene_.Cannon1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(glowFill_);
        painter.drawEllipse(QRectOf(scene_.Cannon1->Oval.Moved(left, top)));
    }
}

}  // namespace mekkoro::qt

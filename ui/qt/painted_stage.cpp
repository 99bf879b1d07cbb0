/*
 * Paints the stage with QPainter on two nested widgets and decides which parts of them need
 * repainting. Each widget keeps a copy of the last scene handed to it and paints from that copy
 * alone, so a scene has to be stored before Qt delivers the paint event. The stage owns the frame
 * pixmaps, compares each new scene with the previous one and passes the changed rectangles on as
 * update requests.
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
    // The border rectangle is filled whole and the inside laid over it, so an empty inside leaves
    // a solid bar in the border colour.
    painter.fillRect(border, beamBorder_);
    if (!scene_.Cannon2->Inside.IsEmpty())
        painter.fillRect(QRectOf(scene_.Cannon2->Inside), beamFill_);
}

SpriteBox::SpriteBox(QWidget* parent) : QWidget(parent) {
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
    // The scene is in client area pixels, the painter in the box's own: with the sprite at left
    // 100, an oval at 130 is drawn at 30.
    const int left = -scene_.Sprite.Left, top = -scene_.Sprite.Top;
    const DeviceRect picture = scene_.Picture.Moved(left, top);
    if (scene_.HasFrame() && frames_ != nullptr) {
        painter.drawPixmap(0, 0, (*frames_)[static_cast<std::size_t>(scene_.Frame)]);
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

QtPaintedStage::QtPaintedStage(ClientArea& client, SpriteBox& sprite,
                               std::function<qreal()> deviceRatio)
    : client_(client), sprite_(sprite), deviceRatio_(std::move(deviceRatio)) {
    // The box keeps only a pointer to this array, so it must not paint frames once this object is
    // gone.
    sprite_.UseFrames(frames_);
}

void QtPaintedStage::Upload(std::array<QImage, design::FrameCount> images, QSize) {
    const qreal ratio = deviceRatio_();
    for (std::size_t k = 0; k < images.size(); ++k) {
        // At ratio 2 an image 200 pixels wide covers 100 of Qt's pixels, which puts each picture
        // pixel on one device pixel.
        images[k].setDevicePixelRatio(ratio);
        frames_[k] = QPixmap::fromImage(std::move(images[k]));
    }
    sprite_.update();
}

void QtPaintedStage::Show(const DeviceScene& device) {
    // Compared before shown_ is overwritten, or no difference would be left to repaint.
    const RepaintList repaint = RepaintBetween(shown_, device);
    shown_ = device;
    const QRect sprite = QRectOf(device.Sprite);
    if (sprite_.size() != sprite.size())
        sprite_.setGeometry(sprite);
    else if (sprite_.pos() != sprite.topLeft())
        sprite_.move(sprite.topLeft());
    client_.Show(device);
    sprite_.Show(device);
    // The sprite box, an opaque child, repaints what of a part lies on it
    // (Qt leaves it alone when its parent repaints beneath it); the client
    // area the rest.
    const QRect area = client_.rect();
    const DeviceRect& box = device.Sprite;
    for (const DeviceRect& part : repaint) {
        // With the box at left 100, a part from 90 to 120 gives 90 to 100 to the client area and 0
        // to 20 to the box.
        for (const DeviceRect& piece : Subtract(part, box)) client_.update(QRectOf(piece) & area);
        const DeviceRect onBox = Intersection(part, box);
        if (!onBox.IsEmpty()) sprite_.update(QRectOf(onBox.Moved(-box.Left, -box.Top)));
    }
}

void QtPaintedStage::Redraw() {
    client_.update();
    sprite_.update();
}

}  // namespace mekkoro::qt

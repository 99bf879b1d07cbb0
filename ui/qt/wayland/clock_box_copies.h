#pragma once

// Where the Wayland stage lies in front of the window's own surface (the
// window then opaque, so that the compositor blends nothing over the
// stage), the clock boxes Qt paints there would be hidden. They stay Qt's
// real text boxes, with focus, typing and screen readers as ever; what
// shows is a copy of each one's pixels, taken from the window's backing
// store after every repaint or move of the box and handed to the stage,
// which holds it on a surface of its own in front.

#include <QImage>
#include <QObject>
#include <QPoint>

#include <functional>

#include "ui/design.h"

class QWidget;

namespace mekkoro::qt {

class ClockBoxCopies final : public QObject {
public:
    // `picture`: the box's pixels in device pixels, or null while it is
    // hidden; `at`: its top-left in device pixels of the client area.
    using Copied = std::function<void(design::ClockBox box, const QImage& picture, QPoint at)>;

    // Watches the two boxes, children of `client`, within `window`.
    ClockBoxCopies(QWidget& window, QWidget& client, QWidget& date, QWidget& time, Copied copied);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Queue(design::ClockBox box);
    void Copy(design::ClockBox box);
    QWidget& BoxWidget(design::ClockBox box) const;

    QWidget& window_;
    QWidget& client_;
    QWidget& date_;
    QWidget& time_;
    Copied copied_;
    bool queued_[2] = {false, false};
    bool painted_[2] = {false, false};
    // What went last, for each box.
    struct Sent {
        QImage Picture;
        QPoint At;
    };
    Sent sent_[2];
};

}  // namespace mekkoro::qt

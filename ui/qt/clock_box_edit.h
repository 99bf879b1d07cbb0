#pragma once

#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QSize>
#include <QString>

namespace mekkoro::qt {

// A clock box. Whenever anything beneath it changes (the robot walking
// behind the panel, where Qt draws the stage) Qt repaints it, and laying
// out and drawing its text costs more than a whole tick of the walker.
// While the box has no focus its look depends only on the key below, so
// that picture is kept and copied; with the focus (the user typing) it
// paints as usual.
//
// The clock rewrites the time every second, and drawing the new text
// would cost as much again. A time text changes only after its last
// colon most seconds, so while the box has no focus its picture is put
// together from two pictures made before: the one of the latest text with
// the same part up to that colon, and the one with the same part after
// it. The first few such pictures are checked against the box's own
// drawing; should one differ, every picture is drawn again from then on.
class ClockBoxEdit final : public QLineEdit {
public:
    explicit ClockBoxEdit(QWidget* parent) : QLineEdit(parent) {}

    // The clock's writes: the new picture is made here, once, so that the
    // repaint they cause is a copy too.
    void SetClockText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Key {
        QString Text;
        QSize Size;
        int Cursor = 0;
        int SelectionStart = -1;
        int SelectionLength = 0;
        qreal Ratio = 1;
        bool operator==(const Key&) const = default;
    };

    Key Current() const;
    void Forget();
    void Refresh();
    // The head's picture with everything from `column` on replaced by the
    // tail's, and the box's blue beyond: plain copies of rows.
    QImage Join(const QImage& head, const QImage& tail, int column) const;
    QImage Render();
    // The first device column that shows nothing of `head` (the text's
    // part up to its last colon), laid out from the left as the box lays
    // out its text.
    int SplitColumn(const QString& head, qreal ratio, qreal* fraction) const;

    QImage cache_;
    Key key_;
    bool rendering_ = false;
    bool refreshQueued_ = false;
    int checksLeft_ = 3;  // -1: put nothing together
    QString head_;  // the latest text's part up to its last colon, and where it ends
    int headColumn_ = 0;
    qreal headFraction_ = 0;
    QImage headPicture_;
    QHash<QString, QImage> tails_;
};

}  // namespace mekkoro::qt

#pragma once

// The window's own frame on Wayland, where the compositor draws none and
// Qt would draw one only through EGL (which brings Mesa and, with its
// software driver, LLVM). It is the ordinary sizable frame: a caption bar
// with the icon and the caption, the minimise, maximise/restore and close
// buttons, the window menu from the icon; the compositor moves and resizes
// the window on Qt's startSystemMove and startSystemResize.
//
// The frame is a widget beneath the window's contents, which it keeps
// inside its edges through the window's contents margins. The window's
// surface is then its whole outer size, frame included.

#include <QMargins>
#include <QWidget>

class QAbstractButton;
class QMainWindow;
class QMenu;

namespace mekkoro::qt {

// Where on the window a point lies, for the frame's mouse handling: on an
// edge or corner that resizes it (the edges to move), on the caption bar
// that moves it, or neither.
struct FramePlace {
    Qt::Edges Edges;
    bool Caption = false;
    bool operator==(const FramePlace&) const = default;
};

// `border` wide edges around a window of `size` (none while maximised:
// `border` 0) and a caption bar `caption` high beneath the top edge; a
// corner takes `corner` pixels along each of its two edges.
FramePlace PlaceOf(const QSize& size, const QPoint& at, int border, int caption, int corner);

class ClientFrame final : public QWidget {
public:
    // Device-independent pixels: the width of the edges, the height of the
    // caption bar, and how far along an edge a corner reaches.
    static constexpr int Border = 4;
    static constexpr int CaptionHeight = 30;
    static constexpr int Corner = 20;

    // Draws the frame of `window`, whose caption, icon and state it shows;
    // `font` is the caption's face. Where `compositorMenu`, the icon and a
    // right click on the caption open the compositor's window menu, else
    // the frame's own.
    ClientFrame(QMainWindow& window, const QFont& font, bool compositorMenu = false);

    // The frame around the window's contents in its present state.
    QMargins Margins() const;
    // The window menu, as the icon opens it.
    QMenu& WindowMenu() { return *menu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool Maximised() const;
    int BorderNow() const { return Maximised() ? 0 : Border; }
    void ToggleMaximised();
    // The window's state has changed: the edges come or go, the maximise
    // button turns into the restore button.
    void FollowState();
    void PlaceButtons();
    // The compositor's own window menu where it can show one, else ours.
    void ShowCompositorMenu(const QPoint& at);
    void ShowWindowMenu(const QPoint& at);

    QMainWindow& window_;
    QAbstractButton* iconButton_;
    QAbstractButton* minimise_;
    QAbstractButton* maximise_;
    QAbstractButton* close_;
    QMenu* menu_;
    QAction* restoreAction_;
    QAction* maximiseAction_;
    // A press on the caption bar becomes a move once the pointer has gone
    // far enough, so that a double-click is still seen as one.
    bool pressed_ = false;
    QPoint pressedAt_;
    bool compositorMenu_;  // whose window menu the icon and caption open
};

}  // namespace mekkoro::qt

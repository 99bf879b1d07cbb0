/*
 * Draws and runs a window frame as a child widget spread beneath the main window's contents. An
 * event filter on the window drives it: a resize stretches the frame and so places the buttons
 * again, a state change goes through FollowState, and a change of title, icon or activation
 * repaints. Mouse events are sorted by PlaceOf into edges, caption or neither, then handed to the
 * system's resize or move, or to a menu. BorderNow is read afresh for margins, layout, painting
 * and hit testing, so that these agree once FollowState has run.
 */
#include "ui/qt/wayland/client_frame.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <cstdint>
#include <functional>

#ifdef MEKKORO_HAVE_WAYLAND_CLIENT
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>
#endif

namespace mekkoro::qt {

namespace {

// Maximise and Restore are two faces of one button; FollowState switches between them.
enum class Glyph { Minimise, Maximise, Restore, Close };

// The caption's and the glyphs' colour: the window text's while the window
// is active, else greyed towards the bar, still easily read.
QColor InkOf(const QPalette& colours, bool active) {
    const QColor text = colours.color(QPalette::Active, QPalette::WindowText);
    if (active) return text;
    const QColor bar = colours.color(QPalette::Window);
    // An integer mix of 55 parts text to 45 parts bar: a channel with text 0 and bar 240 gives
    // 10800 / 100 = 108.
    return QColor((text.red() * 55 + bar.red() * 45) / 100,
                  (text.green() * 55 + bar.green() * 45) / 100,
                  (text.blue() * 55 + bar.blue() * 45) / 100);
}

// A caption button: a glyph drawn in whole device-independent pixels, so
// that it stays sharp at every whole scale.
class CaptionButton final : public QAbstractButton {
public:
    CaptionButton(Glyph glyph, QWidget* parent) : QAbstractButton(parent) {
        SetGlyph(glyph);
        // A click on the frame leaves the keyboard focus with the window's contents.
        setFocusPolicy(Qt::NoFocus);
        // Has Qt repaint the button as the pointer enters and leaves; paintEvent's underMouse()
        // test would otherwise show a stale state.
        setAttribute(Qt::WA_Hover);
    }

    void SetGlyph(Glyph glyph) {
        glyph_ = glyph;
        // What a screen reader says, in the words of the desktop's own frames.
        switch (glyph) {
            case Glyph::Minimise: setAccessibleName(QStringLiteral("最小化")); break;
            case Glyph::Maximise: setAccessibleName(QStringLiteral("最大化")); break;
            case Glyph::Restore: setAccessibleName(QStringLiteral("元に戻す")); break;
            case Glyph::Close: setAccessibleName(QStringLiteral("閉じる")); break;
        }
        // Copies the name just set, so it has to come after the switch.
        setToolTip(accessibleName());
        update();
    }

    // There is no layout here: PlaceButtons reads this size and sets the geometry itself.
    QSize sizeHint() const override { return {40, ClientFrame::CaptionHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette& colours = palette();
        const bool active = window()->isActiveWindow();
        QColor ink = InkOf(colours, active);
        // A button held down stays lit even when the pointer state alone would not light it;
        // isDown() then picks the darker of the two shades.
        const bool lit = underMouse() || isDown();
        if (lit) {
            if (glyph_ == Glyph::Close) {
                painter.fillRect(rect(), isDown() ? QColor(0xa8, 0x1a, 0x1a) : QColor(0xd4, 0x2c, 0x2c));
                ink = Qt::white;
            } else {
                // Both factors are above the 112 that darkens an active caption bar, so a lit
                // button stands out from it; a brightness of 236 falls to about 200 at 118 and 175
                // at 135.
                painter.fillRect(rect(), colours.color(QPalette::Window).darker(isDown() ? 135 : 118));
            }
        }
        // Centres a 10 by 10 box with whole-number division, which keeps the glyph on whole
        // pixels: a 40 by 30 button puts it at 15, 10.
        const int x = (width() - 10) / 2;
        const int y = (height() - 10) / 2;
        switch (glyph_) {
            case Glyph::Minimise:
                painter.fillRect(x, y + 8, 10, 1, ink);
                break;
            case Glyph::Maximise:
                Square(painter, QRect(x, y, 10, 10), ink);
                break;
            case Glyph::Restore:
                // The front window is a full 7 by 7 square at the lower left. Of the one behind it
                // only the parts that show are drawn: its top and right sides, and short stubs at
                // the left and bottom that stop where the front square begins.
                Square(painter, QRect(x, y + 3, 7, 7), ink);
                painter.fillRect(x + 3, y, 7, 1, ink);
                painter.fillRect(x + 9, y, 1, 7, ink);
                painter.fillRect(x + 3, y, 1, 3, ink);
                painter.fillRect(x + 7, y + 6, 3, 1, ink);
                break;
            case Glyph::Close:
                // The cross is the one glyph with slanted lines, so it alone is smoothed; the
                // half-pixel ends run through pixel centres.
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(ink, 1.3));
                painter.drawLine(QPointF(x + 0.5, y + 0.5), QPointF(x + 9.5, y + 9.5));
                painter.drawLine(QPointF(x + 9.5, y + 0.5), QPointF(x + 0.5, y + 9.5));
                break;
        }
    }

private:
    // Fills four one-pixel strips instead of stroking a pen. QRect's right() and bottom() are the
    // last pixels inside, so the outline stays within r: 10 wide from 15 ends at 24.
    static void Square(QPainter& painter, const QRect& r, const QColor& ink) {
        painter.fillRect(r.left(), r.top(), r.width(), 1, ink);
        painter.fillRect(r.left(), r.bottom(), r.width(), 1, ink);
        painter.fillRect(r.left(), r.top(), 1, r.height(), ink);
        painter.fillRect(r.right(), r.top(), 1, r.height(), ink);
    }

    Glyph glyph_ = Glyph::Close;
};

// The icon at the caption bar's left: opens the window menu, and a
// double-click on it closes the window, as on the frames of Windows.
class IconButton final : public QAbstractButton {
public:
    explicit IconButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("ウィンドウメニュー"));
    }

    QSize sizeHint() const override { return {24, ClientFrame::CaptionHeight}; }

    // Run on a left double-click; while it is empty the event takes the base class's ordinary
    // path.
    std::function<void()> DoubleClicked;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The 16-pixel picture at scale 1, the 32-pixel one at 2.
        window()->windowIcon().paint(&painter, QRect((width() - 16) / 2, (height() - 16) / 2, 16, 16));
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && DoubleClicked) {
            DoubleClicked();
            // Stops short of the base class, whose default treats a double-click as another press
            // and would emit pressed, the signal that opens the menu.
            return;
        }
        QAbstractButton::mouseDoubleClickEvent(event);
    }
};

// Corners are tested first, because a corner also has a side's flag set and would otherwise get
// the plain horizontal or vertical arrow.
Qt::CursorShape CursorFor(Qt::Edges edges) {
    const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
    const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
    if ((left && top) || (right && bottom)) return Qt::SizeFDiagCursor;
    if ((right && top) || (left && bottom)) return Qt::SizeBDiagCursor;
    if (left || right) return Qt::SizeHorCursor;
    if (top || bottom) return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

}  // namespace

// Never reports edges and caption together. For a 372 by 473 window with border 4, caption 30 and
// corner 20, the point (200, 2) is the top edge, (10, 2) the top left corner, and (200, 20) the
// caption bar, since 20 < 4 + 30.
FramePlace PlaceOf(const QSize& size, const QPoint& at, int border, int caption, int corner) {
    // Points outside the window, such as those of a drag that has run past it, belong to nothing.
    if (!QRect(QPoint(0, 0), size).contains(at)) return {};
    if (border > 0) {
        const bool left = at.x() < border, right = at.x() >= size.width() - border;
        const bool top = at.y() < border, bottom = at.y() >= size.height() - border;
        if (left || right || top || bottom) {
            const bool nearLeft = at.x() < corner, nearRight = at.x() >= size.width() - corner;
            const bool nearTop = at.y() < corner, nearBottom = at.y() >= size.height() - corner;
            Qt::Edges edges;
            // A point on one edge gains the neighbouring edge when it lies within the corner's
            // reach. At (2, 10) the left edge is hit and 10 < 20 adds the top, so a corner is an L
            // of border width, not a filled square.
            if (left || ((top || bottom) && nearLeft)) edges |= Qt::LeftEdge;
            if (right || ((top || bottom) && nearRight)) edges |= Qt::RightEdge;
            if (top || ((left || right) && nearTop)) edges |= Qt::TopEdge;
            if (bottom || ((left || right) && nearBottom)) edges |= Qt::BottomEdge;
            return {edges, false};
        }
    }
    // With a border of 0 the caption begins at the very top row, so a maximised window can be
    // dragged from there.
    return {{}, at.y() < border + caption};
}

// The window is the frame's parent and so owns it; the buttons and the menu are children of the
// frame in turn.
ClientFrame::ClientFrame(QMainWindow& window, const QFont& font, bool compositorMenu)
    : QWidget(&window), window_(window), compositorMenu_(compositorMenu) {
    setObjectName(QStringLiteral("ClientFrame"));
    setFont(font);
    // Moves must arrive with no button held too, or the cursor would not change over the edges.
    setMouseTracking(true);
    // Qt no longer clears the background first, which obliges paintEvent to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // On the surface of its own the window has no frame from Qt or the
    // compositor; the edges and caption bar here are all there is.
    window_.setWindowFlag(Qt::FramelessWindowHint);

    auto* iconButton = new IconButton(this);
    iconButton->DoubleClicked = [this] { window_.close(); };
    iconButton_ = iconButton;
    minimise_ = new CaptionButton(Glyph::Minimise, this);
    // FollowState casts this pointer back to CaptionButton, so it must stay one.
    maximise_ = new CaptionButton(Glyph::Maximise, this);
    close_ = new CaptionButton(Glyph::Close, this);
    iconButton_->setObjectName(QStringLiteral("WindowMenuButton"));
    minimise_->setObjectName(QStringLiteral("MinimiseButton"));
    maximise_->setObjectName(QStringLiteral("MaximiseButton"));
    close_->setObjectName(QStringLiteral("CloseButton"));
    QObject::connect(minimise_, &QAbstractButton::clicked, this, [this] { window_.showMinimized(); });
    QObject::connect(maximise_, &QAbstractButton::clicked, this, [this] { ToggleMaximised(); });
    QObject::connect(close_, &QAbstractButton::clicked, this, [this] { window_.close(); });

    // The window menu of the ordinary frame, with its access keys.
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("WindowMenu"));
    restoreAction_ = menu_->addAction(QStringLiteral("元のサイズに戻す(&R)"), this, [this] {
        window_.setWindowState(window_.windowState() & ~Qt::WindowMaximized);
    });
    menu_->addAction(QStringLiteral("最小化(&N)"), this, [this] { window_.showMinimized(); });
    maximiseAction_ = menu_->addAction(QStringLiteral("最大化(&X)"), this, [this] {
        window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
    });
    menu_->addSeparator();
    QAction* closeAction =
        menu_->addAction(QStringLiteral("閉じる(&C)"), this, [this] { window_.close(); });
    // Shown beside the item, as on Windows; the compositor or the window
    // takes the key itself.
    closeAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    closeAction->setShortcutContext(Qt::WindowShortcut);
    // The menu hangs from no menu bar, so the window needs the action as well for the shortcut to
    // work while the menu is closed.
    window_.addAction(closeAction);
    // Shared by the icon and Alt+Space; the point is in the frame's coordinates, just under the
    // icon.
    const auto openBelowIcon = [this] {
        const QPoint below = iconButton_->geometry().bottomLeft() + QPoint(0, 1);
        if (compositorMenu_)
            ShowCompositorMenu(below);
        else
            ShowWindowMenu(below);
        // The menu can take the mouse release, which would leave the button looking pressed.
        iconButton_->setDown(false);
    };
    // Opens on the press rather than the click, as the compositor's menu is asked for with the
    // serial of an input event.
    QObject::connect(iconButton_, &QAbstractButton::pressed, this, openBelowIcon);
    // Alt+Space opens it from the keyboard, as on Windows.
    auto* menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Space));
    menuKey->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(menuKey, &QAction::triggered, this, openBelowIcon);
    window_.addAction(menuKey);

    // Installed once the buttons, menu and actions exist, since the filter's handlers use them
    // all.
    window_.installEventFilter(this);
    setGeometry(window_.rect());
    // Goes beneath the window's other children, which would otherwise be covered.
    lower();
    FollowState();
}

// Normally 4, 34, 4, 4 (left, top, right, bottom); 0, 30, 0, 0 when maximised or full screen,
// where the caption bar stays.
QMargins ClientFrame::Margins() const {
    const int border = BorderNow();
    return {border, border + CaptionHeight, border, border};
}

bool ClientFrame::Maximised() const {
    return (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
}

void ClientFrame::ToggleMaximised() {
    // Flips the one bit and keeps the others; the frame itself follows later, on the window's
    // state change event.
    window_.setWindowState(window_.windowState() ^ Qt::WindowMaximized);
}

void ClientFrame::FollowState() {
    window_.setContentsMargins(Margins());
    static_cast<CaptionButton*>(maximise_)->SetGlyph(Maximised() ? Glyph::Restore
                                                                  : Glyph::Maximise);
    restoreAction_->setEnabled(Maximised());
    maximiseAction_->setEnabled(!Maximised());
    // The border has changed, which moves the buttons even where no resize follows.
    PlaceButtons();
    update();
}

// Works leftwards from the right edge: at width 372 and border 4, close starts at 328, maximise at
// 288 and minimise at 248. The icon goes 4 pixels inside the left border.
void ClientFrame::PlaceButtons() {
    const int border = BorderNow();
    int right = width() - border;
    for (QAbstractButton* button : {close_, maximise_, minimise_}) {
        const QSize size = button->sizeHint();
        right -= size.width();
        button->setGeometry(right, border, size.width(), size.height());
    }
    iconButton_->setGeometry(QRect(QPoint(border + 4, border), iconButton_->sizeHint()));
}

bool ClientFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::Resize:
                setGeometry(window_.rect());
                break;
            case QEvent::WindowStateChange:
                FollowState();
                break;
            case QEvent::ActivationChange:
            case QEvent::WindowTitleChange:
            case QEvent::WindowIconChange:
                update();
                // The buttons read the window's active state or icon as they paint, so they are
                // refreshed along with the bar.
                for (QAbstractButton* button : {iconButton_, minimise_, maximise_, close_})
                    button->update();
                break;
            default:
                break;
        }
    }
    // The event is only observed; the window still handles it.
    return QWidget::eventFilter(watched, event);
}

void ClientFrame::resizeEvent(QResizeEvent*) { PlaceButtons(); }

void ClientFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const bool active = window_.isActiveWindow();
    // The caption bar stands out from the menu bar beneath it while the
    // window is active, as the desktop's frames do.
    const QColor bar = active ? colours.color(QPalette::Window).darker(112)
                              : colours.color(QPalette::Window);
    painter.fillRect(rect(), bar);
    const int border = BorderNow();
    if (border > 0) {
        // A one-pixel outline sets the window off from what lies behind it.
        const QColor line = colours.color(QPalette::Dark);
        painter.fillRect(0, 0, width(), 1, line);
        painter.fillRect(0, height() - 1, width(), 1, line);
        painter.fillRect(0, 0, 1, height(), line);
        painter.fillRect(width() - 1, 0, 1, height(), line);
    }
    const int textLeft = iconButton_->geometry().right() + 5;
    const int textRight = minimise_->geometry().left() - 4;
    // In a narrow window the buttons leave no room, and the caption is left out.
    if (textRight <= textLeft) return;
    painter.setPen(InkOf(colours, active));
    const QRect text(textLeft, border, textRight - textLeft, CaptionHeight);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(window_.windowTitle(), Qt::ElideRight,
                                              text.width()));
}

void ClientFrame::mousePressEvent(QMouseEvent* event) {
    const FramePlace place = PlaceOf(size(), event->position().toPoint(), BorderNow(),
                                     CaptionHeight, Corner);
    if (event->button() == Qt::LeftButton) {
        // A window not yet created natively has no handle, and nothing to resize.
        if (place.Edges && window_.windowHandle() != nullptr) {
            window_.windowHandle()->startSystemResize(place.Edges);
        } else if (place.Caption) {
            // Only remembers the press; mouseMoveEvent decides whether it becomes a move.
            pressed_ = true;
            pressedAt_ = event->position().toPoint();
        }
    } else if (event->button() == Qt::RightButton && place.Caption) {
        if (compositorMenu_)
            ShowCompositorMenu(event->position().toPoint());
        else
            ShowWindowMenu(event->position().toPoint());
    }
}

void ClientFrame::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (pressed_ && (event->buttons() & Qt::LeftButton)) {
        // With a drag distance of 10, a shift of (6, 4) adds up to 10 and starts the move.
        if ((at - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the move is handed over, as the release may then never arrive here.
            pressed_ = false;
            if (window_.windowHandle() != nullptr) window_.windowHandle()->startSystemMove();
        }
        return;
    }
    // Reached with a press still noted only if its release went unseen; it must not start a move
    // later.
    pressed_ = false;
    setCursor(CursorFor(PlaceOf(size(), at, BorderNow(), CaptionHeight, Corner).Edges));
}

void ClientFrame::mouseReleaseEvent(QMouseEvent*) { pressed_ = false; }

void ClientFrame::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click comes here instead of to mousePressEvent, so it cannot
    // begin a drag.
    pressed_ = false;
    if (event->button() == Qt::LeftButton &&
        PlaceOf(size(), event->position().toPoint(), BorderNow(), CaptionHeight, Corner).Caption)
        ToggleMaximised();
}

void ClientFrame::leaveEvent(QEvent*) { unsetCursor(); }

// Returns at once with the menu open; the point is in the frame's coordinates.
void ClientFrame::ShowWindowMenu(const QPoint& at) { menu_->popup(mapToGlobal(at)); }

void ClientFrame::ShowCompositorMenu(const QPoint& at) {
#ifdef MEKKORO_HAVE_WAYLAND_CLIENT
    // Qt 6.4 offers no call for it; its native interface hands out what
    // xdg_toplevel.show_window_menu needs: the toplevel, the seat and the
    // serial of the press that asks for the menu.
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QWindow* handle = window_.windowHandle();
    // Each thing the request needs may be absent; any gap falls through to the frame's own menu at
    // the end.
    if (native != nullptr && handle != nullptr) {
        auto* toplevel =
            static_cast<wl_proxy*>(native->nativeResourceForWindow("xdg_toplevel", handle));
        auto* seat = static_cast<wl_proxy*>(native->nativeResourceForIntegration("wl_seat"));
        // The serial is a number carried in the pointer's value, not something to dereference.
        const auto serial = static_cast<std::uint32_t>(
            reinterpret_cast<quintptr>(native->nativeResourceForIntegration("serial")));
        if (toplevel != nullptr && seat != nullptr && serial != 0) {
            constexpr std::uint32_t ShowWindowMenuRequest = 4;  // seat, serial, x, y
            // The request counts from the window's corner, so the point is carried over from the
            // frame's coordinates.
            const QPoint local = mapTo(&window_, at);
            wl_proxy_marshal_flags(toplevel, ShowWindowMenuRequest, nullptr,
                                   wl_proxy_get_version(toplevel), 0, seat, serial, local.x(),
                                   local.y());
            return;
        }
    }
#endif
    ShowWindowMenu(at);
}

}  // namespace mekkoro::qt

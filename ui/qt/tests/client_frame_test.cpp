// The window's own frame (Wayland without the compositor's frames), on a
// plain main window: where the pointer moves or resizes the window, how the
// frame keeps the contents inside it in each state, its buttons and menu,
// and what it draws.

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/qt/wayland/client_frame.h"
#include "ui/qt/wayland/wayland_decoration.h"

namespace mekkoro::testing {
namespace {

using qt::ClientFrame;
using qt::FramePlace;

constexpr Qt::Edges Left = Qt::LeftEdge, Right = Qt::RightEdge, Top = Qt::TopEdge,
                    Bottom = Qt::BottomEdge;

// A window of 200 x 100 with 4-pixel edges, a 30-pixel caption bar and
// corners 20 pixels along each edge.
TEST(FramePlaceTest, EdgesCornersAndCaptionBar) {
    // The limits are tested on both sides. The right edge starts at 200 - 4 = 196. A corner covers
    // 20 pixels, so x = 19 on the top edge is still the corner and x = 20 is not; at the bottom it
    // starts at 100 - 20 = 80, so y = 79 is the right edge alone.
    const struct {
        QPoint At;
        FramePlace Expected;
        int Border;
    } cases[] = {
        {{0, 50}, {Left, false}, 4},
        {{3, 50}, {Left, false}, 4},
        {{196, 50}, {Right, false}, 4},
        {{100, 0}, {Top, false}, 4},
        {{100, 99}, {Bottom, false}, 4},
        {{0, 0}, {Left | Top, false}, 4},
        {{199, 99}, {Right | Bottom, false}, 4},
        // A corner reaches along both its edges.
        {{19, 1}, {Left | Top, false}, 4},
        {{20, 1}, {Top, false}, 4},
        {{198, 85}, {Right | Bottom, false}, 4},
        {{198, 79}, {Right, false}, 4},
        {{2, 90}, {Left | Bottom, false}, 4},
        {{190, 2}, {Right | Top, false}, 4},
        // Inside the edges: the caption bar, then the contents.
        {{4, 4}, {{}, true}, 4},
        {{100, 33}, {{}, true}, 4},
        {{100, 34}, {{}, false}, 4},
        {{100, 60}, {{}, false}, 4},
        // Maximised there are no edges: the caption bar reaches the top.
        {{0, 0}, {{}, true}, 0},
        {{199, 29}, {{}, true}, 0},
        {{199, 30}, {{}, false}, 0},
        // Beyond the window: nothing.
        {{-1, 50}, {{}, false}, 4},
        {{200, 50}, {{}, false}, 4},
    };
    for (const auto& c : cases) {
        // The caption bar lies below the border: with a border of 4 it takes rows 4 to 33, with
        // none rows 0 to 29.
        const FramePlace place = qt::PlaceOf(QSize(200, 100), c.At, c.Border, 30, 20);
        EXPECT_EQ(place.Edges, c.Expected.Edges) << c.At.x() << "," << c.At.y() << " border " << c.Border;
        EXPECT_EQ(place.Caption, c.Expected.Caption) << c.At.x() << "," << c.At.y() << " border " << c.Border;
    }
}

// What the compositor's announcements tell the window.
TEST(CompositorTraitsTest, FramesFromTheDecorationManagerAndTheMenuFromGnome) {
    // An incomplete list yields neither trait, even when both telling interfaces are already in
    // it, as the last case shows.
    const struct {
        std::vector<std::string> Interfaces;
        bool Complete;
        qt::CompositorTraits Expected;
    } cases[] = {
        {{"wl_compositor", "xdg_wm_base"}, true, {false, false}},                        // weston
        {{"wl_compositor", "zxdg_decoration_manager_v1"}, true, {true, false}},         // sway, KDE
        {{"wl_compositor", "gtk_shell1", "xdg_wm_base"}, true, {false, true}},          // mutter
        {{"zxdg_decoration_manager_v1", "gtk_shell1"}, false, {false, false}},          // cut off
    };
    for (const auto& c : cases) {
        qt::Announced announced{c.Interfaces, c.Complete};
        EXPECT_EQ(qt::TraitsOf(announced), c.Expected) << c.Interfaces.size() << " " << c.Complete;
    }
}

// Counts the close events and accepts them, so that the window really closes and a test must show
// it again before the next attempt.
class Closes final : public QMainWindow {
public:
    int Closed = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++Closed;
        event->accept();
    }
};

class ClientFrameTest : public ::testing::Test {
protected:
    // Each picture is a single colour, so one pixel of the drawn icon tells which of the two was
    // chosen: red for 16 pixels, blue for 32. The menu bar and central widget are in place before
    // the frame is made, and the size of 400 x 300 is what the tests reckon with.
    void SetUp() override {
        QPixmap small(16, 16), large(32, 32);
        small.fill(Qt::red);
        large.fill(Qt::blue);
        QIcon icon;
        icon.addPixmap(small);
        icon.addPixmap(large);
        window.setWindowIcon(icon);
        window.setWindowTitle(QStringLiteral("メッコロ"));
        window.menuBar()->addAction(QStringLiteral("＋(&M)"));
        auto* contents = new QWidget(&window);
        // Without this a plain child widget would not paint its palette's background.
        contents->setAutoFillBackground(true);
        QPalette black = contents->palette();
        black.setColor(QPalette::Window, Qt::black);
        contents->setPalette(black);
        window.setCentralWidget(contents);
        frame = new ClientFrame(window, window.font());
        window.resize(400, 300);
        window.show();
        // A fatal failure here keeps the test body from running on a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Looks the button up by object name among the frame's descendants, so the names in these
    // tests have to match those the frame gives its buttons.
    QAbstractButton& Button(const char* name) {
        auto* button = frame->findChild<QAbstractButton*>(QString::fromLatin1(name));
        EXPECT_NE(button, nullptr) << name;
        return *button;
    }

    QWidget& Contents() { return *window.centralWidget(); }

    // Each test gets a fresh fixture, so the count of closes starts at 0 every time.
    Closes window;
    ClientFrame* frame = nullptr;
};

TEST_F(ClientFrameTest, KeepsMenuBarAndContentsInsideItsEdgesInEachState) {
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint))
        << "neither Qt nor the compositor draws another frame";
    EXPECT_EQ(frame->geometry(), window.rect());
    // The menu bar starts after the left edge of 4 and below the top edge and caption bar, 4 + 30
    // = 34.
    EXPECT_EQ(window.menuBar()->geometry().topLeft(), QPoint(4, 34));
    // QRect's right() and bottom() name the last pixel inside, hence the further 1: the contents
    // end at column 395 and row 295.
    EXPECT_EQ(Contents().geometry().right(), 400 - 4 - 1);
    EXPECT_EQ(Contents().geometry().bottom(), 300 - 4 - 1);
    // The window's size is the whole outer size: no frame beyond it.
    EXPECT_EQ(window.frameGeometry().size(), window.size());

    window.setWindowState(Qt::WindowMaximized);
    // The wait runs the event loop, so that the state change and the new layout have taken effect
    // before they are checked.
    QTest::qWait(50);
    EXPECT_EQ(frame->Margins(), QMargins(0, 30, 0, 0)) << "maximised: no edges to resize by";
    EXPECT_EQ(window.menuBar()->geometry().left(), 0);
    EXPECT_EQ(window.menuBar()->geometry().top(), 30);
    EXPECT_EQ(frame->geometry(), window.rect());

    window.setWindowState(Qt::WindowNoState);
    QTest::qWait(50);
    // Restoring must bring the edges back, with the top margin again holding both the edge and the
    // caption bar.
    EXPECT_EQ(frame->Margins(), QMargins(4, 34, 4, 4));
    EXPECT_EQ(window.menuBar()->geometry().topLeft(), QPoint(4, 34));
}

TEST_F(ClientFrameTest, ButtonsSitAtTheCaptionBarsRightWithTheirNames) {
    const QRect close = Button("CloseButton").geometry();
    const QRect maximise = Button("MaximiseButton").geometry();
    const QRect minimise = Button("MinimiseButton").geometry();
    EXPECT_EQ(close.right(), 400 - 4 - 1);
    // right() is the last column inside, so one more is where the neighbour begins: the three
    // buttons touch, without gap or overlap.
    EXPECT_EQ(maximise.right() + 1, close.left());
    EXPECT_EQ(minimise.right() + 1, maximise.left());
    EXPECT_EQ(close.top(), 4);
    EXPECT_EQ(close.height(), ClientFrame::CaptionHeight);
    EXPECT_LT(Button("WindowMenuButton").geometry().right(), 40) << "the icon at the left";
    // Accessible names are what assistive technology reads out, since the buttons show only
    // glyphs.
    EXPECT_EQ(Button("MinimiseButton").accessibleName(), QStringLiteral("最小化"));
    EXPECT_EQ(Button("MaximiseButton").accessibleName(), QStringLiteral("最大化"));
    EXPECT_EQ(Button("CloseButton").accessibleName(), QStringLiteral("閉じる"));
    EXPECT_EQ(Button("WindowMenuButton").accessibleName(), QStringLiteral("ウィンドウメニュー"));
}

TEST_F(ClientFrameTest, MaximiseButtonAndMenuFollowTheState) {
    QMenu& menu = frame->WindowMenu();
    const QList<QAction*> items = menu.actions();
    // The list is indexed below, so a wrong count must end the test here. It holds pointers to the
    // actions, so the later checks see how the same items change with the state.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->text(), QStringLiteral("元のサイズに戻す(&R)"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("最小化(&N)"));
    EXPECT_EQ(items[2]->text(), QStringLiteral("最大化(&X)"));
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->text(), QStringLiteral("閉じる(&C)"));
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(items[2]->isEnabled());

    QTest::mouseClick(&Button("MaximiseButton"), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(Button("MaximiseButton").accessibleName(), QStringLiteral("元に戻す"));
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[2]->isEnabled());

    // Restore goes through the menu although the button maximised, so both ways in are covered and
    // the button's name must follow a change it did not cause.
    items[0]->trigger();
    QTest::qWait(50);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(Button("MaximiseButton").accessibleName(), QStringLiteral("最大化"));
}

TEST_F(ClientFrameTest, DoubleClickOnTheCaptionBarMaximisesAndRestores) {
    // Row 15 lies in the caption bar in both states, rows 4 to 33 normally and 0 to 29 maximised,
    // so the same point serves for both double clicks.
    QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(200, 15));
    QTest::qWait(50);
    EXPECT_TRUE(window.isMaximized());
    QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(200, 15));
    QTest::qWait(50);
    EXPECT_FALSE(window.isMaximized());
    // Below the caption bar, on the edges: no change.
    QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(1, 200));
    QTest::qWait(50);
    EXPECT_FALSE(window.isMaximized());
}

// The running count proves that each of the three ways closes the window exactly once. The window
// is shown again in between because an accepted close hides it.
TEST_F(ClientFrameTest, CloseButtonMenuAndIconDoubleClickCloseTheWindow) {
    QTest::mouseClick(&Button("CloseButton"), Qt::LeftButton);
    EXPECT_EQ(window.Closed, 1);
    window.show();
    frame->WindowMenu().actions()[4]->trigger();
    EXPECT_EQ(window.Closed, 2);
    window.show();
    QTest::mouseDClick(&Button("WindowMenuButton"), Qt::LeftButton);
    EXPECT_EQ(window.Closed, 3);
}

TEST_F(ClientFrameTest, IconOpensTheWindowMenuBelowIt) {
    // Only a press is sent, with no release: the menu has to open on the press itself.
    QTest::mousePress(&Button("WindowMenuButton"), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_TRUE(frame->WindowMenu().isVisible());
    // The point at the button's own height is the first row beneath it. Global coordinates make it
    // comparable with the menu, which is a window of its own; 2 pixels of difference are allowed.
    const QPoint below = Button("WindowMenuButton").mapToGlobal(
        QPoint(0, Button("WindowMenuButton").height()));
    EXPECT_LE(std::abs(frame->WindowMenu().geometry().top() - below.y()), 2);
    frame->WindowMenu().hide();
}

TEST_F(ClientFrameTest, AltSpaceOpensTheWindowMenuAndAltF4Closes) {
    // Keys are sent to the window only once it is active. The open menu may take that away, so
    // activation is repeated before the second shortcut.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Space, Qt::AltModifier);
    QTest::qWait(50);
    EXPECT_TRUE(frame->WindowMenu().isVisible());
    frame->WindowMenu().hide();
    QTest::qWait(50);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(window.Closed, 1);
}

// The icon and the caption are drawn, from the picture for the scale: the
// 16-pixel one at 1, the 32-pixel one at 2 (this test runs at 1, 1.5 and 2).
class HighDpiClientFrame : public ClientFrameTest {};

TEST_F(HighDpiClientFrame, DrawsIconAndCaptionSharply) {
    const qreal ratio = window.devicePixelRatioF();
    const QImage picture = window.grab().toImage();
    const QRect icon = Button("WindowMenuButton").geometry();
    // grab() returns device pixels while the geometry is in Qt's own, so positions are multiplied
    // by the ratio before a pixel is read. At 1.5 neither picture is demanded.
    const QPoint middle = icon.center() * ratio;
    if (ratio == 1 || ratio == 2) {
        EXPECT_EQ(picture.pixelColor(middle), ratio == 2 ? QColor(Qt::blue) : QColor(Qt::red));
    }
    int dark = 0;
    // Taken from the left edge beside the caption bar, where neither icon nor text is drawn, as
    // the reference for what counts as dark.
    const QColor bar = picture.pixelColor(QPoint(2, 10) * ratio);
    for (int y = 4; y < 34; ++y)
        for (int x = icon.right() + 2; x < icon.right() + 80; ++x)
            if (picture.pixelColor(QPoint(x, y) * ratio).lightness() < bar.lightness() - 60) ++dark;
    EXPECT_GT(dark, 20) << "the caption beside the icon";
    // The glyphs stand on whole device pixels at every whole scale: the
    // minimise bar is solid, and the rows beside it are the bar's colour.
    if (ratio != std::floor(ratio)) return;
    const QRect minimise = Button("MinimiseButton").geometry();
    // The glyph is taken as a square of 10 centred in the button, with the bar in its row 8. For a
    // button 30 high at top 4 that is 4 + 10 + 8 = 22. At a ratio of 2, device rows 44 and 45 must
    // then be dark, and rows 43 and 46 exactly the bar's colour, so a blurred or shifted line
    // fails.
    const int row = minimise.top() + (minimise.height() - 10) / 2 + 8;
    const int x = static_cast<int>(minimise.center().x() * ratio);
    const int r = static_cast<int>(ratio);
    for (int k = 0; k < r; ++k)
        EXPECT_LT(picture.pixelColor(x, row * r + k).lightness(), bar.lightness() - 60) << "row " << k;
    EXPECT_EQ(picture.pixelColor(x, row * r - 1), bar) << "above the bar";
    EXPECT_EQ(picture.pixelColor(x, (row + 1) * r), bar) << "below the bar";
}

}  // namespace
}  // namespace mekkoro::testing

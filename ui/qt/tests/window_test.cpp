// The window itself: design, menu bar, timers, resize, size levels, close.

#include <QApplication>
#include <QIcon>

#include "ui/qt/tests/window_fixture.h"

namespace mekkoro::testing {
namespace {

using design::MenuItem;

// A string_view need not end in a null character, so the length goes along with the pointer.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// ---- The window as designed ------------------------------------------------

TEST_F(QtWindowTest, OpensCaptionedWithIconSizableAndNormal) {
    EXPECT_EQ(Main().windowTitle(), QStringLiteral("メッコロ"));
    EXPECT_FALSE(Main().windowIcon().isNull());
    EXPECT_EQ(Main().windowIcon().pixmap(16, 16).size(), QSize(16, 16));
    EXPECT_EQ(Main().windowState(), Qt::WindowNoState);
    // Equal minimum and maximum sizes would pin the window to one size even with an ordinary
    // frame.
    EXPECT_NE(Main().minimumSize(), Main().maximumSize()) << "the frame must be sizable";
    const Qt::WindowFlags flags = Main().windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
}

TEST_F(QtWindowTest, ClientAreaHasTheDesignSizeBelowTheMenuBar) {
    EXPECT_EQ(Client().size(), QSize(372, 473));
    // QRect::bottom() is the last row inside the rectangle (top + height - 1), so the row below
    // the bar is one more.
    EXPECT_EQ(Client().mapTo(&Main(), QPoint(0, 0)).y(), Bar().geometry().bottom() + 1);
    // The outer size is the client area plus the menu bar and the frame.
    const QRect outer = Main().frameGeometry();
    const QRect inner = Main().geometry();
    EXPECT_EQ(inner.size(), QSize(372, 473 + Bar().height()));
    EXPECT_TRUE(outer.contains(inner));
    // OuterSize() is in twips, 15 to the pixel here, and takes in the frame; ClientSize() is in
    // pixels, so 372 stays 372.
    EXPECT_DOUBLE_EQ(window->OuterSize().Width, outer.width() * 15.0);
    EXPECT_DOUBLE_EQ(window->OuterSize().Height, outer.height() * 15.0);
    EXPECT_DOUBLE_EQ(window->ClientSize().Width, 372);
    EXPECT_DOUBLE_EQ(window->ClientSize().Height, 473);
}

// A stage pixel is a pixel of the widgets' layout: at the offscreen
// platform's 96 logical dpi it is 15 twips, and the design's twips come out
// as the sizes the widgets have.
TEST_F(QtWindowTest, ScreenMetricsTurnDesignTwipsIntoTheWidgetsPixels) {
    const Stage::ScreenMetrics screen = window->Screen();
    const QScreen* qscreen = Main().screen();
    // There are 1440 twips to an inch, and 1440 / 96 = 15. At another dpi the figures below would
    // not hold, so the test stops here.
    ASSERT_EQ(qscreen->logicalDotsPerInchX(), 96) << "the offscreen platform's logical dpi";
    ASSERT_EQ(qscreen->logicalDotsPerInchY(), 96);
    EXPECT_EQ(screen.TwipsPerPixelX, 15);
    EXPECT_EQ(screen.TwipsPerPixelY, 15);
    EXPECT_EQ(SpriteDesign::Width / screen.TwipsPerPixelX, Sprite().width());
    EXPECT_EQ(SpriteDesign::Height / screen.TwipsPerPixelY, Sprite().height());
    EXPECT_EQ(screen.Width / screen.TwipsPerPixelX, qscreen->geometry().width())
        << "the screen's width in twips";
}

TEST_F(QtWindowTest, ControlsStackClockBoxesInFrontOfTheSpriteBox) {
    const QObjectList& children = Client().children();
    // The position among the client's children stands for the stacking order: a higher index is
    // nearer the viewer.
    const auto at = [&](QWidget& w) { return children.indexOf(&w); };
    // Qt lists children back to front.
    EXPECT_LT(at(Sprite()), at(Time()));
    EXPECT_LT(at(Time()), at(Date()));
    EXPECT_EQ(Sprite().size(), QSize(230, 350));
    EXPECT_EQ(Date().size(), QSize(81, 14));
    EXPECT_EQ(Time().size(), QSize(81, 32));
}

TEST_F(QtWindowTest, TabOrderIsSpriteThenTimeThenDate) {
    EXPECT_EQ(Sprite().nextInFocusChain(), &Time());
    EXPECT_EQ(Time().nextInFocusChain(), &Date());
}

// ---- Menu bar --------------------------------------------------------------

TEST_F(QtWindowTest, MenuBarHoldsFiveBareItemsInDesignOrder) {
    EXPECT_FALSE(Bar().isNativeMenuBar());
    const QList<QAction*> actions = Bar().actions();
    // The loop and the fixture's Action() take a design row's index as the action's index, so the
    // counts must agree before any row is compared.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(design::Menu.size()));
    for (std::size_t i = 0; i < design::Menu.size(); ++i) {
        const QAction* action = actions.at(static_cast<qsizetype>(i));
        SCOPED_TRACE(design::Menu[i].Name.data());
        EXPECT_EQ(action->text(), Utf8(design::Menu[i].Caption));
        EXPECT_EQ(action->objectName(), Utf8(design::Menu[i].Name));
        EXPECT_EQ(action->menu(), nullptr);
        EXPECT_FALSE(action->isCheckable());
        EXPECT_TRUE(action->shortcut().isEmpty());
        EXPECT_TRUE(action->isVisible());
    }
    // The ampersand is part of the text: it marks the letter that chooses the item together with
    // Alt, here J.
    EXPECT_EQ(actions.at(0)->text(), QStringLiteral("【ｼﾞｬﾝﾌﾟ(&J)】"));
    EXPECT_EQ(actions.at(4)->text(), QStringLiteral("＋(&M)"));
}

// The program starts at size level 0, the lowest, so there is nothing smaller to go to.
TEST_F(QtWindowTest, StartUpGreysOnlySmaller) {
    for (const design::MenuDesign& item : design::Menu)
        EXPECT_EQ(Action(item.Item).isEnabled(), item.Item != MenuItem::Smaller) << item.Name;
}

TEST_F(QtWindowTest, EveryItemLiesWithinTheMenuBar) {
    for (const design::MenuDesign& item : design::Menu) {
        // An item the bar has no room for moves to its extension button and has no place of its
        // own on the bar.
        const QRect place = Bar().actionGeometry(&Action(item.Item));
        EXPECT_FALSE(place.isEmpty()) << item.Name;
        EXPECT_TRUE(Bar().rect().contains(place)) << item.Name << " hidden behind the extension";
    }
}

// ChoiceName() uses these values as indexes into its table of names, so the two must keep the same
// order.
enum class Way { Click, Alt, AltFromClockBox };

struct Choice {
    MenuItem item;
    Way way;
};

class MenuChoice : public QtWindowTest, public ::testing::WithParamInterface<Choice> {
protected:
    // Chooses an item as a user would, through the widgets rather than Form1::Click(), so a greyed
    // item has to be refused by the menu bar itself.
    void Choose(MenuItem item, Way way) {
        QAction& action = Action(item);
        const char letter = design::Menu[static_cast<std::size_t>(item)].AccessKey;
        // Qt's letter keys are consecutive: 'J' - 'A' is 9, and Key_A + 9 is Key_J. This needs the
        // access key to be a capital letter.
        const auto key = static_cast<Qt::Key>(Qt::Key_A + (letter - 'A'));
        switch (way) {
            case Way::Click:
                QTest::mouseClick(&Bar(), Qt::LeftButton, {}, Bar().actionGeometry(&action).center());
                break;
            case Way::Alt:
                // The key goes to the sprite box and not to the bar, so the access key has to work
                // from elsewhere in the window.
                QTest::keyClick(&Sprite(), key, Qt::AltModifier);
                break;
            case Way::AltFromClockBox:
                // A line edit takes typed keys itself; with the focus there, Alt and the letter
                // must still reach the menu.
                Time().setFocus();
                QTest::keyClick(&Time(), key, Qt::AltModifier);
                break;
        }
        QCoreApplication::processEvents();
    }
};

// Two suites with nothing of their own, so that orders and size steps can each be given their own
// list of items.
class OrderChoice : public MenuChoice {};
class SizeChoice : public MenuChoice {};

// Each flag is compared with whether its own item was chosen, so a choice that also sets another
// flag fails. Timer1 is stopped and no tick is made, so the request is still pending when it is
// read.
TEST_P(OrderChoice, SetsItsRequestOnly) {
    const Choice choice = GetParam();
    Choose(choice.item, choice.way);
    const Walker& walker = form->walker();
    EXPECT_EQ(walker.JumpRequest, choice.item == MenuItem::Jump);
    EXPECT_EQ(walker.CannonRequest, choice.item == MenuItem::Canon);
    EXPECT_EQ(walker.FallRequest, choice.item == MenuItem::Fall);
    EXPECT_EQ(form->SizeLevel(), 0);
}

// Bigger goes 0, 1, 2 and then stays at 2, where it is greyed. Smaller does nothing at 0, and
// steps back from 1 to 0 once Bigger has enabled it.
TEST_P(SizeChoice, StepsTheLevelAndIsDeadWhileGreyed) {
    const Choice choice = GetParam();
    if (choice.item == MenuItem::Smaller) {
        // Greyed at start: neither way may choose it.
        Choose(MenuItem::Smaller, choice.way);
        EXPECT_EQ(form->SizeLevel(), 0);
        EXPECT_EQ(Client().size(), QSize(372, 473)) << "the start size must stay";
        Choose(MenuItem::Bigger, choice.way);
        ASSERT_EQ(form->SizeLevel(), 1);
        Choose(MenuItem::Smaller, choice.way);
        EXPECT_EQ(form->SizeLevel(), 0);
    } else {
        Choose(MenuItem::Bigger, choice.way);
        EXPECT_EQ(form->SizeLevel(), 1);
        Choose(MenuItem::Bigger, choice.way);
        EXPECT_EQ(form->SizeLevel(), 2);
        // The last choice proves something only if the item is greyed by now, so the test stops
        // here otherwise.
        ASSERT_FALSE(Action(MenuItem::Bigger).isEnabled());
        Choose(MenuItem::Bigger, choice.way);
        EXPECT_EQ(form->SizeLevel(), 2) << "a greyed Bigger was chosen";
    }
    const Walker& walker = form->walker();
    EXPECT_FALSE(walker.JumpRequest || walker.CannonRequest || walker.FallRequest);
}

// Pairs each item with each way: three items give nine choices, two give six.
std::vector<Choice> ChoicesOf(std::initializer_list<MenuItem> items) {
    std::vector<Choice> all;
    for (const MenuItem item : items)
        for (const Way way : {Way::Click, Way::Alt, Way::AltFromClockBox}) all.push_back({item, way});
    return all;
}

// GoogleTest wants names that are unique within a suite and made of letters, digits or
// underscores. The item's name loses its first four characters and must have at least that many,
// or substr() throws.
std::string ChoiceName(const ::testing::TestParamInfo<Choice>& param) {
    static const char* const ways[] = {"Click", "Alt", "AltFromClockBox"};
    const std::string_view name = design::Menu[static_cast<std::size_t>(param.param.item)].Name;
    return std::string(name.substr(4)) + ways[static_cast<int>(param.param.way)];
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, OrderChoice,
    ::testing::ValuesIn(ChoicesOf({MenuItem::Jump, MenuItem::Canon, MenuItem::Fall})), ChoiceName);
INSTANTIATE_TEST_SUITE_P(EveryWay, SizeChoice,
                         ::testing::ValuesIn(ChoicesOf({MenuItem::Smaller, MenuItem::Bigger})),
                         ChoiceName);

// The request is a flag, not a count: ordering twice before a tick still leaves one jump, which
// the next tick takes up by clearing the flag and going into the crouch.
TEST_F(QtWindowTest, JumpOrderedFromTheMenuIsServedByTheNextTick) {
    QTest::keyClick(&Sprite(), Qt::Key_J, Qt::AltModifier);
    QTest::keyClick(&Sprite(), Qt::Key_J, Qt::AltModifier);
    ASSERT_TRUE(form->walker().JumpRequest);
    Tick();
    EXPECT_FALSE(form->walker().JumpRequest);
    EXPECT_EQ(form->walker().Mode, ModeCrouch);
}

// ---- Timers ------------------------------------------------------------------

TEST_F(QtWindowTest, Timer2RunsFromCreationAndLoadStartsTimer1) {
    // SetUp() noted these states on its way, because it stops Timer1 before the test body runs.
    // Stopping a timer leaves its interval and type as they were.
    EXPECT_TRUE(timer2ActiveBeforeLoad);
    EXPECT_FALSE(timer1ActiveBeforeLoad);
    EXPECT_TRUE(timer1ActiveAfterLoad);
    EXPECT_EQ(window->Timer1().interval(), 60);
    EXPECT_EQ(window->Timer1().timerType(), Qt::PreciseTimer);
    EXPECT_EQ(window->Timer2().interval(), 1000);
}

TEST_F(QtWindowTest, ClockTicksWriteTheBoxes) {
    // The fixture's stopped clock reads 09:05:07 on Wednesday 5 March. The time is padded to two
    // digits after two spaces; month and day are not padded.
    EXPECT_EQ(Time().text(), QStringLiteral("  09:05:07"));
    EXPECT_EQ(Date().text(), QStringLiteral("3月5日(水)"));
    // Whatever stands in the box gives way to the whole time at the next clock tick, not just to
    // the changed digits.
    Time().setText(QStringLiteral("typed"));
    clock.reading.Second = 8;
    window->OnTimer2();
    EXPECT_EQ(Time().text(), QStringLiteral("  09:05:08"));
}

TEST_F(QtWindowTest, WalkerTicksMoveTheSpriteBox) {
    // Before the first tick a negative Top shows as 0. The first tick brings the box in from -104
    // to 10, and the next two move it 10 pixels each, to 30.
    EXPECT_EQ(Sprite().pos(), QPoint(-104, form->stage().Mekkoro.Top < 0 ? 0 : qRound(form->stage().Mekkoro.Top)));
    Tick();
    EXPECT_EQ(Sprite().x(), 10);
    Tick(2);
    EXPECT_EQ(Sprite().x(), 30);
    EXPECT_EQ(Sprite().y(), qRound(form->stage().Mekkoro.Top));
}

// ---- Resize ------------------------------------------------------------------

TEST_F(QtWindowTest, FirstShowingPlacesTheClockPanelInTheCorner) {
    // The panel sits at (291, 427) with the time at y 441, right below the 14-pixel date box: 427
    // + 14 = 441.
    EXPECT_EQ(Date().pos(), QPoint(372 - 81, 473 - 46));
    EXPECT_EQ(Time().pos(), QPoint(372 - 81, 473 - 32));
    EXPECT_EQ(Main().focusWidget(), &Sprite());
}

TEST_F(QtWindowTest, EveryResizePutsThePanelBackAndFocusesTheSprite) {
    for (const QSize size : {QSize(500, 620), QSize(120, 200), QSize(60, 80)}) {
        // The focus is moved away first; otherwise the sprite box would still have it from the
        // showing and the last check would prove nothing.
        Date().setFocus();
        ASSERT_EQ(Main().focusWidget(), &Date());
        Main().resize(size);
        QCoreApplication::processEvents();
        // Measured after the resize, since the menu bar takes part of the height and a layout may
        // refuse a very small size. The panel may stick out on the left: at a width of 60 its x is
        // 60 - 81 = -21.
        const QSize client = Client().size();
        SCOPED_TRACE(client.width());
        EXPECT_EQ(Date().pos(), QPoint(client.width() - 81, client.height() - 46));
        EXPECT_EQ(Time().pos(), QPoint(client.width() - 81, client.height() - 32));
        EXPECT_EQ(Main().focusWidget(), &Sprite());
    }
}

// ---- Size levels ---------------------------------------------------------------

TEST_F(QtWindowTest, SizeLevelsGiveTheirOuterSizesAndMaximise) {
    const auto outer = [&] { return Main().frameGeometry().size(); };
    form->Click(MenuItem::Bigger);
    EXPECT_EQ(outer(), QSize(704, 586));
    // No events are processed between the click and this check, so the panel can be in place only
    // if the click itself carried the resize through.
    EXPECT_EQ(Time().pos(), QPoint(Client().width() - 81, Client().height() - 32))
        << "the resize must run inside the click";
    form->Click(MenuItem::Bigger);
    // A window state may change only after the call returns, so maximising and restoring are
    // waited for, two seconds at most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Main().isMaximized(); }, 2000));
    form->Click(MenuItem::Smaller);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Main().isMaximized(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return outer() == QSize(704, 586); }, 2000)) << outer().width();
    form->Click(MenuItem::Smaller);
    EXPECT_EQ(outer(), QSize(391, 520));
    EXPECT_FALSE(Action(MenuItem::Smaller).isEnabled());
    // The same smallest size in twips: 391 * 15 = 5865 and 520 * 15 = 7800.
    EXPECT_DOUBLE_EQ(window->OuterSize().Width, 5865);
    EXPECT_DOUBLE_EQ(window->OuterSize().Height, 7800);
}

TEST_F(QtWindowTest, BiggerFromAUserMaximisedWindowRestoresIt) {
    // Maximised by the user, not through the menu, so the form is still at level 0. Bigger then
    // means level 1, whose fixed size needs the window restored first.
    Main().showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().isMaximized(); }, 2000));
    form->Click(MenuItem::Bigger);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Main().isMaximized(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Main().frameGeometry().size() == QSize(704, 586); }, 2000));
}

// ---- Close -------------------------------------------------------------------

TEST_F(QtWindowTest, ClosingHidesTheWindowAndEndsTheProgram) {
    ASSERT_TRUE(Main().isVisible());
    EXPECT_TRUE(Main().close());
    EXPECT_FALSE(Main().isVisible());
    // Exactly one: closing must end the program, and not do so twice.
    EXPECT_EQ(window->ended, 1);
}

}  // namespace
}  // namespace mekkoro::testing

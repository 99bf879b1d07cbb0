// What the window reads from sway's layout tree, and where a window that
// leaves its workspace goes.

#include <gtest/gtest.h>

#include <QByteArray>

#include <optional>
#include <ostream>
#include <string>

#include "ui/qt/wayland/sway_tree.h"

namespace mekkoro::testing {
namespace {

using qt::FindFloatingWindow;
using qt::PlaceWithin;

// An output with a 30-pixel bar on top; on its workspace a tiled window of
// pid 7 and floating windows of pids 5 and 7 (the latter's title bar 25
// high above its box, a border of 2 beside and below its surface).
QByteArray Tree(const char* floatingType = "floating_con") {
    // The argument is spliced into the type of pid 7's floating node alone; the rest of the tree
    // stays the same whatever is passed.
    return QByteArray(R"({"type":"root","rect":{"x":0,"y":0,"width":1024,"height":768},"nodes":[
      {"type":"output","name":"HEADLESS-1","rect":{"x":0,"y":0,"width":1024,"height":768},"nodes":[
        {"type":"workspace","name":"1","rect":{"x":0,"y":30,"width":1024,"height":738},
         "nodes":[{"type":"con","pid":7,"id":3,"rect":{"x":0,"y":30,"width":1024,"height":738},
                   "deco_rect":{"x":0,"y":0,"width":0,"height":0},
                   "window_rect":{"x":0,"y":0,"width":1024,"height":738}}],
         "floating_nodes":[
          {"type":"floating_con","pid":5,"id":8,"rect":{"x":10,"y":40,"width":100,"height":100},
           "deco_rect":{"x":0,"y":0,"width":100,"height":25},
           "window_rect":{"x":2,"y":0,"width":96,"height":98}},
          {"type":")") + floatingType + R"(","pid":7,"id":9,"rect":{"x":324,"y":138,"width":708,"height":588},
           "deco_rect":{"x":324,"y":113,"width":708,"height":25},
           "window_rect":{"x":2,"y":0,"width":704,"height":586}}]}]}]})";
}

TEST(SwayTree, FindsTheFloatingWindowOfThePidWithSwaysFrameAndItsWorkspace) {
    const auto found = FindFloatingWindow(Tree(), 7);
    ASSERT_TRUE(found.has_value());
    // Pid 7 also owns the tiled window 3, which comes earlier in the tree, so a match on the pid
    // alone would give the wrong id.
    EXPECT_EQ(found->Id, 9);
    // The title bar counts as part of the outer box: the top is 138 - 25 = 113 and the height 588
    // + 25 = 613.
    EXPECT_EQ(found->Outer, QRect(324, 113, 708, 613));
    EXPECT_EQ(found->Inner, QSize(704, 586));
    EXPECT_EQ(found->Area, QRect(0, 30, 1024, 738));
    // Outer less inner size: 708 - 704 = 4 across, 613 - 586 = 27 down, which is the title bar's
    // 25 and the bottom border's 2.
    EXPECT_EQ(found->Frame(), QSize(4, 27));
}

TEST(SwayTree, FindsNothingForATiledWindowAnotherPidOrNoTree) {
    // The node still sits in floating_nodes here; its type alone rules it out.
    EXPECT_FALSE(FindFloatingWindow(Tree("con"), 7).has_value());
    EXPECT_FALSE(FindFloatingWindow(Tree(), 6).has_value());
    // Empty text, valid JSON that is no object, JSON cut short, and no JSON at all.
    for (const char* text : {"", "[]", "{\"type\":", "not json"})
        EXPECT_FALSE(FindFloatingWindow(QByteArray(text), 7).has_value()) << text;
}

struct Placing {
    const char* Name;
    QPoint At;
    QSize Size;
    // Empty when the window may stay where it is.
    std::optional<QPoint> To;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Placing;
// failures then show the case's name instead of raw bytes.
void PrintTo(const Placing& p, std::ostream* out) { *out << p.Name; }

class PlaceWithinTest : public ::testing::TestWithParam<Placing> {};

TEST_P(PlaceWithinTest, CentresOnlyAWindowThatLeavesTheArea) {
    const QRect area(0, 30, 1024, 738);
    EXPECT_EQ(PlaceWithin(GetParam().At, GetParam().Size, area), GetParam().To);
}

// Past the right edge, 324 + 708 = 1032 exceeds 1024, so x becomes (1024 - 708) / 2 = 158 and y 30
// + (738 - 613) / 2 = 92, rounded down. Centring the oversized window would give negative offsets;
// it goes to the area's top-left corner instead. Names become test names, so they must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    SwayTree, PlaceWithinTest,
    ::testing::Values(
        Placing{"inside", {324, 113}, {376, 518}, std::nullopt},
        Placing{"touching_every_edge", {0, 30}, {1024, 738}, std::nullopt},
        Placing{"past_the_right_edge", {324, 113}, {708, 613}, QPoint(158, 92)},
        Placing{"under_the_bar", {100, 0}, {376, 518}, QPoint(324, 140)},
        Placing{"past_the_left_edge", {-10, 100}, {376, 518}, QPoint(324, 140)},
        Placing{"larger_than_the_area", {300, 100}, {1100, 800}, QPoint(0, 30)}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace mekkoro::testing

// Where the window is taken to be under KWin, which never says, and where
// a size step sends it.

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/qt/wayland/kwin_reckoned_place.h"

namespace mekkoro::testing {
namespace {

using qt::KwinReckonedPlace;

const QSize kShown(372, 491);
const QSize kLevel0(391, 520);
const QSize kLevel1(704, 586);
const QRect kSmall(0, 0, 1024, 768);
const QRect kLarge(0, 0, 1280, 800);
// A second output to the right of the first.
const QRect kRight(1024, 0, 1024, 768);

struct Step {
    QSize Outer;
    QRect Area;
    std::optional<QPoint> To;
    bool Moved = true;  // whether the move was made
};

struct Steps {
    const char* Name;
    std::vector<Step> Steps;
};

void PrintTo(const Steps& s, std::ostream* out) { *out << s.Name; }

class KwinReckonedPlaceTest : public ::testing::TestWithParam<Steps> {};

TEST_P(KwinReckonedPlaceTest, MovesOnlyAWindowThatWouldLeaveFromWhereItIsTakenToBe) {
    KwinReckonedPlace place(kShown);
    int n = 0;
    for (const Step& step : GetParam().Steps) {
        const std::optional<QPoint> to = place.Wanted(step.Outer, step.Area);
        EXPECT_EQ(to, step.To) << "step " << ++n;
        if (to && step.Moved) place.MovedTo(*to);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kwin, KwinReckonedPlaceTest,
    ::testing::Values(
        // From KWin's centred start place (326, 138) level 1 runs past the
        // right edge.
        Steps{"level_1_past_the_edge_is_centred", {{kLevel1, kSmall, QPoint(160, 91)}}},
        Steps{"level_1_that_fits_stays", {{kLevel1, kLarge, std::nullopt}}},
        // Once moved, the window is taken to be where it was put: the
        // smaller level fits there, and so does level 1 again.
        Steps{"moved_then_smaller_stays",
              {{kLevel1, kSmall, QPoint(160, 91)},
               {kLevel0, kSmall, std::nullopt},
               {kLevel1, kSmall, std::nullopt}}},
        // A move that could not be made leaves the window where it was.
        Steps{"a_move_not_made_is_asked_again",
              {{kLevel1, kSmall, QPoint(160, 91), false}, {kLevel1, kSmall, QPoint(160, 91)}}},
        // The start place lies on the output the window shows on.
        Steps{"started_on_a_second_output", {{kLevel1, kRight, QPoint(1184, 91)}}},
        Steps{"larger_than_the_area_keeps_its_top_left_on_it",
              {{QSize(1100, 800), kSmall, QPoint(0, 0)}}}),
    [](const auto& tested) { return std::string(tested.param.Name); });

}  // namespace
}  // namespace mekkoro::testing

// What the program makes of the environment before Qt reads it.

#include <gtest/gtest.h>

#include <string>

#include "ui/qt/start_conditions.h"

namespace mekkoro::testing {
namespace {

// One row of the table below. The name becomes the end of the test's name, so it must be unique
// and made of letters and digits.
struct FactorCase {
    const char* name;
    const char* value;
    bool usable;
};

// Without this GoogleTest would number the cases, and Half would show up as 7.
std::string FactorName(const ::testing::TestParamInfo<FactorCase>& param) {
    return param.param.name;
}

class ScaleFactor : public ::testing::TestWithParam<FactorCase> {};

TEST_P(ScaleFactor, IsLeftToQtOnlyWhereItCanDrawAtIt) {
    EXPECT_EQ(qt::ScaleFactorUsable(GetParam().value), GetParam().usable) << GetParam().value;
}

// 0.999 and 1 pin the lowest usable factor from both sides. 1e400 is a number in form but lies
// beyond the largest double, about 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Values, ScaleFactor,
    ::testing::Values(FactorCase{"One", "1", true}, FactorCase{"Two", "2", true},
                      FactorCase{"OneAndAHalf", "1.5", true}, FactorCase{"Blanks", " 3 ", true},
                      FactorCase{"Zero", "0", false}, FactorCase{"MinusOne", "-1", false},
                      FactorCase{"MinusZero", "-0", false}, FactorCase{"Half", "0.5", false},
                      FactorCase{"JustBelowOne", "0.999", false},
                      FactorCase{"Infinite", "inf", false}, FactorCase{"NotANumber", "nan", false},
                      FactorCase{"Overflowing", "1e400", false},
                      // Qt ignores what is no number by itself.
                      FactorCase{"Empty", "", true}, FactorCase{"Word", "big", true},
                      FactorCase{"TrailingText", "2x", true}),
    FactorName);

// An entry that stays keeps its screen name; one that goes takes its separator along. Empty
// entries go too, so ";;DP-1=2;" becomes "DP-1=2", and a list with nothing usable becomes the
// empty string.
TEST(ScreenScaleFactors, DropOnlyTheEntriesQtCannotDrawAt) {
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"2", "2"},
        {"1;2", "1;2"},
        {"0;2", "2"},
        {"DP-1=2;HDMI-1=-1", "DP-1=2"},
        {"DP-1=0.5;HDMI-1=0", ""},
        {";;DP-1=2;", "DP-1=2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qt::UsableScreenScaleFactors(c.given), c.kept) << c.given;
}

// A factor is of use only where one frame of the robot (230 x 350 pixels
// at 1) fits on the screen at it: on 1280 x 1024 up to 1024 / 350.
TEST(ScaleFactorOnScreen, IsUsableOnlyWhereAFrameFitsOnTheScreen) {
    const struct {
        const char* value;
        qt::ScreenPixels screen;
        bool usable;
    } cases[] = {
        {"2", {1280, 1024}, true},     {"2.9", {1280, 1024}, true},
        {"3", {1280, 1024}, false},    {"64", {1280, 1024}, false},
        {"1000", {1280, 1024}, false}, {"6", {3840, 2160}, true},
        {"6.2", {3840, 2160}, false},  {"3", {700, 2000}, true},   // as wide as 3 frames
        {"3.1", {700, 2000}, false},   {"1", {230, 350}, true},
        {"1.01", {230, 350}, false},   {"0.5", {3840, 2160}, false},
        {"big", {230, 350}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qt::ScaleFactorUsable(c.value, c.screen), c.usable)
            << c.value << " on " << c.screen.Width << " x " << c.screen.Height;
    // Without a screen to go by, only Qt's own limit holds.
    EXPECT_TRUE(qt::ScaleFactorUsable("64"));
    EXPECT_EQ(qt::UsableScreenScaleFactors("DP-1=2;HDMI-1=64;3", qt::ScreenPixels{1280, 1024}),
              "DP-1=2");
    EXPECT_EQ(qt::UsableScreenScaleFactors("1000", qt::ScreenPixels{1280, 1024}), "");
}

// The second expectation needs a machine that grants the test that many threads.
TEST(ThreadsToBeHad, CountsThreadsRunningAtOnceUpToTheWanted) {
    EXPECT_EQ(qt::ThreadsToBeHad(0), 0);
    EXPECT_EQ(qt::ThreadsToBeHad(qt::QtThreads + qt::OwnThreads),
              qt::QtThreads + qt::OwnThreads);
}

}  // namespace
}  // namespace mekkoro::testing

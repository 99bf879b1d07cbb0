#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "clock/clock_texts.h"
#include "clock_fakes.h"
#include "text_cases.h"

namespace mekkoro::testing {
namespace {

TEST(ClockTexts, MatchTheTable) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(::testing::PrintToString(c.reading));
        EXPECT_EQ(DateText(c.reading), c.date);
        EXPECT_EQ(TimeText(c.reading), c.time);
    }
}

TEST(ClockTexts, WeekdayCharacterFollowsDayOfWeekOnly) {
    // Same month and day, each weekday: only the character in brackets moves.
    const char* const expected[] = {"日", "月", "火", "水", "木", "金", "土"};
    for (std::uint16_t dow = 0; dow < 7; ++dow) {
        SCOPED_TRACE(dow);
        EXPECT_EQ(DateText({6, dow, 15, 8, 0, 0}), std::string("6月15日(") + expected[dow] + ")");
    }
}

TEST(ClockTexts, DateIgnoresTimeAndTimeIgnoresDate) {
    const LocalReading morning{8, 5, 1, 6, 7, 8};
    const LocalReading night{8, 5, 1, 23, 58, 57};
    EXPECT_EQ(DateText(morning), DateText(night));
    EXPECT_EQ(TimeText({1, 0, 1, 6, 7, 8}), TimeText({12, 6, 31, 6, 7, 8}));
}

TEST(ClockTexts, TimeIsAlwaysTenBytesAndDateHasNoFullWidthBrackets) {
    for (std::uint16_t h = 0; h < 24; ++h) {
        for (std::uint16_t m = 0; m < 60; m += 7) {
            const LocalReading r{1, 0, 1, h, m, static_cast<std::uint16_t>((h + m) % 60)};
            const std::string time = TimeText(r);
            ASSERT_EQ(time.size(), 10u) << time;
            EXPECT_EQ(time.substr(0, 2), "  ");
            EXPECT_EQ(time[4], ':');
            EXPECT_EQ(time[7], ':');
        }
    }
    for (const TextCase& c : kTextCases) {
        const std::string date = DateText(c.reading);
        EXPECT_EQ(date.find("\xEF\xBC\x88"), std::string::npos);  // （
        EXPECT_EQ(date.find("\xEF\xBC\x89"), std::string::npos);  // ）
        EXPECT_EQ(date.back(), ')');
    }
}

}  // namespace
}  // namespace mekkoro::testing

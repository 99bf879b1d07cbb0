/*
 * Checks the strings that DateText and TimeText build from a LocalReading. Expected texts come
 * from the shared case table and a literal week, while the other tests check properties: the
 * weekday character depends on DayOfWeek alone, date and time do not affect each other, and the
 * time has a fixed width. Lengths and offsets count UTF-8 bytes, not characters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "clock/clock_texts.h"
#include "clock_fakes.h"
#include "text_cases.h"

namespace mekkoro::testing {
namespace {

TEST(ClockTexts, MatchTheTable) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateText(c.reading), c.date);
        EXPECT_EQ(TimeText(c.reading), c.time);
    }
}

// One calendar week, as the platform reads it (DayOfWeek 0 is Sunday).
TEST(ClockTexts, AWeekOfJuneReadsEachDaysWeekday) {
    // The weekday comes before the day in a reading, so {6, 0, 15, ...} is Sunday the 15th of
    // June.
    const struct {
        const char* name;
        LocalReading reading;
        const char* date;
    } week[] = {
        {"Sunday 15 June 2025", {6, 0, 15, 8, 0, 0}, "6月15日(日)"},
        {"Monday 16 June 2025", {6, 1, 16, 8, 0, 0}, "6月16日(月)"},
        {"Tuesday 17 June 2025", {6, 2, 17, 8, 0, 0}, "6月17日(火)"},
        {"Wednesday 18 June 2025", {6, 3, 18, 8, 0, 0}, "6月18日(水)"},
        {"Thursday 19 June 2025", {6, 4, 19, 8, 0, 0}, "6月19日(木)"},
        {"Friday 20 June 2025", {6, 5, 20, 8, 0, 0}, "6月20日(金)"},
        {"Saturday 21 June 2025", {6, 6, 21, 8, 0, 0}, "6月21日(土)"},
    };
    for (const auto& day : week) {
        SCOPED_TRACE(day.name);
        EXPECT_EQ(DateText(day.reading), day.date);
    }
}

TEST(ClockTexts, WeekdayCharacterFollowsDayOfWeekOnly) {
    // Same month and day, each weekday: the text around the brackets stays,
    // and no two weekdays share a character.
    std::set<std::string> characters;
    for (std::uint16_t dow = 0; dow < 7; ++dow) {
        SCOPED_TRACE("DayOfWeek " + std::to_string(dow));
        // The weekday is varied while the date stays at 15 June, so a character worked out from
        // the month and day would be the same seven times.
        const std::string text = DateText({6, dow, 15, 8, 0, 0});
        // Must stop the test on a mismatch: the substr below throws if the text is shorter than
        // the prefix.
        ASSERT_TRUE(text.starts_with("6月15日(") && text.ends_with(")")) << text;
        // The prefix is 10 bytes, as 月 and 日 take three each. What is left is the weekday and the
        // closing bracket, which is the same each time and does not affect the count.
        characters.insert(text.substr(std::string("6月15日(").size()));
    }
    EXPECT_EQ(characters.size(), 7u);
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
            // The sum is an int, which braces will not narrow, hence the cast. The remainder keeps
            // the second in range: 23 + 56 = 79 gives 19.
            const LocalReading r{1, 0, 1, h, m, static_cast<std::uint16_t>((h + m) % 60)};
            const std::string time = TimeText(r);
            // Two spaces and eight characters of HH:MM:SS, which puts the colons at 4 and 7. A
            // shorter string must stop here before it is indexed.
            ASSERT_EQ(time.size(), 10u) << time;
            EXPECT_EQ(time.substr(0, 2), "  ");
            EXPECT_EQ(time[4], ':');
            EXPECT_EQ(time[7], ':');
        }
    }
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        const std::string date = DateText(c.reading);
        EXPECT_EQ(date.find("\xEF\xBC\x88"), std::string::npos);  // （
        EXPECT_EQ(date.find("\xEF\xBC\x89"), std::string::npos);  // ）
        EXPECT_EQ(date.back(), ')');
    }
}

}  // namespace
}  // namespace mekkoro::testing

/*
 * Drives ClockDisplay with a scripted clock and boxes that record what is written to them, and
 * checks when the date is rewritten. The tests queue readings in the order the display will use
 * them, call ShowDate and ClockTick, then compare the recorded writes and the number of reads. A
 * tick takes one reading for the time; when it also rewrites the date it goes through ShowDate,
 * which takes another, so the scripts need an extra entry at those points. A rewrite is expected
 * at exactly 00:00:00 and when the day differs from the one last shown by ShowDate.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clock/clock_display.h"
#include "clock_fakes.h"

namespace mekkoro::testing {
namespace {

// Readings around 5 March (Wednesday) and 6 March (Thursday).
constexpr LocalReading At(std::uint16_t month, std::uint16_t dow, std::uint16_t day,
                          std::uint16_t h, std::uint16_t m, std::uint16_t s) {
    return LocalReading{month, dow, day, h, m, s};
}
// The second argument of At is the weekday counted from Sunday as 0, so 3 here goes with 水 in
// kMar5, and 4 in Mar6 with 木 in kMar6.
constexpr LocalReading Mar5(std::uint16_t h, std::uint16_t m, std::uint16_t s) { return At(3, 3, 5, h, m, s); }
constexpr LocalReading Mar6(std::uint16_t h, std::uint16_t m, std::uint16_t s) { return At(3, 4, 6, h, m, s); }

const std::string kMar5 = "3月5日(水)";
const std::string kMar6 = "3月6日(木)";

// The clock and the boxes are declared before the display because members are built in declaration
// order and the display is constructed from both. They also outlive it, since destruction runs the
// other way. Tests build a fresh Panel, so no shown date carries over between them.
struct Panel {
    ScriptedClock clock;
    RecordingBoxes boxes;
    ClockDisplay display{clock, boxes};
};

TEST(ClockDisplayShowDate, ReadsOnceAndWritesOnlyTheDate) {
    Panel p;
    p.clock.Then({Mar5(14, 30, 0)});
    p.display.ShowDate();
    EXPECT_EQ(p.clock.Reads(), 1u);
    EXPECT_EQ(p.boxes.writes, (std::vector<Write>{DateWrite(kMar5)}));
}

TEST(ClockDisplayTick, OrdinaryTickReadsOnceAndWritesOnlyTheTime) {
    Panel p;
    p.clock.Then({Mar5(14, 30, 0), Mar5(14, 30, 1)});
    p.display.ShowDate();
    // Drops the date written at start-up so that the comparison below covers the tick alone. The
    // read count is not reset, hence 2 reads: one for ShowDate and one for the tick.
    p.boxes.writes.clear();
    p.display.ClockTick();
    EXPECT_EQ(p.clock.Reads(), 2u);
    EXPECT_EQ(p.boxes.writes, (std::vector<Write>{TimeWrite("  14:30:01")}));
}

TEST(ClockDisplayTick, OnlyExactMidnightOnTheShownDayRewritesTheDate) {
    // Each reading is on the day already shown; only 00:00:00 itself may
    // touch the date box.
    struct Case {
        const char* name;
        LocalReading tick;
        bool rewrites;
    };
    // 00:00:01, 00:01:00 and 01:00:00 each differ from midnight in a single field, so a check that
    // left out the second, the minute or the hour would rewrite the date and fail one of them.
    const Case cases[] = {
        {"00:00:00 rewrites", Mar5(0, 0, 0), true},
        {"00:00:01 does not", Mar5(0, 0, 1), false},
        {"00:01:00 does not", Mar5(0, 1, 0), false},
        {"01:00:00 does not", Mar5(1, 0, 0), false},
        {"00:59:59 does not", Mar5(0, 59, 59), false},
        {"noon does not", Mar5(12, 0, 0), false},
        {"23:59:59 does not", Mar5(23, 59, 59), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Panel p;
        p.clock.Then({Mar5(0, 0, 0), c.tick});
        // Only the rewriting case needs a third reading, for the ShowDate call inside the tick.
        // Queued for the others it would be left over and fail the Left check.
        if (c.rewrites) {
            p.clock.Then({c.tick});
        }
        p.display.ShowDate();
        p.boxes.writes.clear();
        p.display.ClockTick();
        EXPECT_EQ(p.clock.Left(), 0u);
        EXPECT_EQ(p.boxes.DateWrites(), c.rewrites ? 1u : 0u);
        // Calling back() on an empty vector is undefined, so an empty record has to end the test
        // here.
        ASSERT_FALSE(p.boxes.writes.empty());
        // The time is the last write even when the date is rewritten, which fixes the order as
        // date first.
        EXPECT_EQ(p.boxes.writes.back().box, Box::Time);
    }
}

TEST(ClockDisplayTick, MidnightWritesTheDateFromItsOwnReadingThenTheTime) {
    // The date comes from ShowDate's own second read, the time from the
    // tick's; the two readings are made to differ to tell them apart.
    Panel p;
    // Start-up shows 5 March, the tick reads 6 March 00:00:00 and its ShowDate reads 7 March
    // 00:00:01. The expected result mixes the last two: the date of the 7th with the time
    // 00:00:00. A tick that reused its own reading for the date would write the 6th.
    p.clock.Then({Mar5(23, 59, 59), Mar6(0, 0, 0), At(3, 5, 7, 0, 0, 1)});
    p.display.ShowDate();
    p.boxes.writes.clear();
    p.display.ClockTick();
    EXPECT_EQ(p.clock.Reads(), 3u);  // start-up 1, tick 1, its ShowDate 1
    EXPECT_EQ(p.boxes.writes,
              (std::vector<Write>{DateWrite("3月7日(金)"), TimeWrite("  00:00:00")}));
}

TEST(ClockDisplayTick, StartUpAtMidnightWritesTheDateTwice) {
    Panel p;
    // Start-up, the tick and the tick's ShowDate take one reading each. Exact midnight forces the
    // rewrite even though the same date is already up.
    p.clock.Then({Mar6(0, 0, 0), Mar6(0, 0, 0), Mar6(0, 0, 0)});
    p.display.ShowDate();
    p.display.ClockTick();
    EXPECT_EQ(p.clock.Reads(), 3u);
    EXPECT_EQ(p.boxes.writes,
              (std::vector<Write>{DateWrite(kMar6), DateWrite(kMar6), TimeWrite("  00:00:00")}));
}

TEST(ClockDisplayTick, MidnightOnANewDayCallsShowDateOnce) {
    // Exact midnight and a changed date at once: still a single rewrite.
    Panel p;
    // If the midnight rule and the changed-day rule each called ShowDate, a fourth read would run
    // past the script and fail, and there would be three date writes instead of two.
    p.clock.Then({Mar5(23, 59, 59), Mar6(0, 0, 0), Mar6(0, 0, 0)});
    p.display.ShowDate();
    p.display.ClockTick();
    EXPECT_EQ(p.clock.Reads(), 3u);
    EXPECT_EQ(p.clock.Left(), 0u);
    EXPECT_EQ(p.boxes.DateWrites(), 2u);
}

TEST(ClockDisplayTick, SameDayTicksNeverRewriteTheDate) {
    // The date box is left alone all day long, so whatever the user typed
    // into it stays until the date changes.
    Panel p;
    // ShowDate uses this reading, which puts 5 March on display before the ticks begin.
    p.clock.Then({Mar5(0, 0, 5)});
    for (std::uint16_t h = 0; h < 24; ++h) {
        for (std::uint16_t m : {0, 1, 30, 59}) {
            for (std::uint16_t s : {0, 1, 59}) {
                // 00:00:00 is left out because it would rewrite the date and use up a second
                // reading. That leaves 24 * 4 * 3 - 1 = 287 readings, one for each tick.
                if (h != 0 || m != 0 || s != 0) {
                    p.clock.Then({Mar5(h, m, s)});
                }
            }
        }
    }
    p.display.ShowDate();
    // Taken after ShowDate has used its reading and before the loop, because Left shrinks with
    // every read.
    const std::size_t ticks = p.clock.Left();
    for (std::size_t i = 0; i < ticks; ++i) {
        p.display.ClockTick();
    }
    EXPECT_EQ(p.clock.Reads(), ticks + 1);
    EXPECT_EQ(p.boxes.DateWrites(), 1u);
    // One date from start-up plus one time per tick: 288 writes for 287 ticks.
    EXPECT_EQ(p.boxes.writes.size(), ticks + 1);
}

TEST(ClockDisplayTick, BeforeAnyShowDateOnlyMidnightWritesTheDate) {
    Panel p;
    // The second tick falls on another day than the first, yet only times are expected from both:
    // without a ShowDate there is no shown day to compare with. The third tick is at midnight and
    // takes the last two readings.
    p.clock.Then({Mar5(10, 0, 0), Mar6(10, 0, 1), Mar6(0, 0, 0), Mar6(0, 0, 0)});
    p.display.ClockTick();
    p.display.ClockTick();
    p.display.ClockTick();
    EXPECT_EQ(p.clock.Left(), 0u);
    EXPECT_EQ(p.boxes.writes,
              (std::vector<Write>{TimeWrite("  10:00:00"), TimeWrite("  10:00:01"),
                                  DateWrite(kMar6), TimeWrite("  00:00:00")}));
}

// A missed 00:00:00 must not leave the old date up. Each scenario runs the
// start-up pair (ShowDate, ClockTick) and then the ticks; the clock script
// holds every read in order, including those of the ShowDate calls.
struct Scenario {
    const char* name;
    std::vector<LocalReading> reads;
    // Counts the ticks after the start-up pair, so reads must hold 2 + ticks + one for each
    // rewrite. The first scenario has 2 + 3 + 1 = 6.
    int ticks;
    std::vector<Write> writes;
};

TEST(ClockDisplayTick, ChangedDateIsRewrittenWithoutAnExactMidnight) {
    // The month scenario goes from 5 March to 5 April, so comparing the day of the month alone
    // would miss the change. The set-back scenario goes from the 6th to the 5th, so a rewrite must
    // follow any difference and not just a later date.
    const Scenario scenarios[] = {
        {"second 00:00:00 skipped",
         {Mar5(23, 59, 58), Mar5(23, 59, 58), Mar5(23, 59, 59), Mar6(0, 0, 1), Mar6(0, 0, 1),
          Mar6(0, 0, 2)},
         3,
         {DateWrite(kMar5), TimeWrite("  23:59:58"), TimeWrite("  23:59:59"), DateWrite(kMar6),
          TimeWrite("  00:00:01"), TimeWrite("  00:00:02")}},
        {"slept over midnight",
         {Mar5(22, 10, 0), Mar5(22, 10, 0), Mar6(7, 45, 30), Mar6(7, 45, 30), Mar6(7, 45, 31)},
         2,
         {DateWrite(kMar5), TimeWrite("  22:10:00"), DateWrite(kMar6), TimeWrite("  07:45:30"),
          TimeWrite("  07:45:31")}},
        {"clock set back a day",
         {Mar6(9, 0, 0), Mar6(9, 0, 0), Mar5(9, 0, 1), Mar5(9, 0, 1), Mar5(9, 0, 2)},
         2,
         {DateWrite(kMar6), TimeWrite("  09:00:00"), DateWrite(kMar5), TimeWrite("  09:00:01"),
          TimeWrite("  09:00:02")}},
        {"slept a month, same day of the month",
         {Mar5(20, 0, 0), Mar5(20, 0, 0), At(4, 6, 5, 8, 0, 0), At(4, 6, 5, 8, 0, 0)},
         1,
         {DateWrite(kMar5), TimeWrite("  20:00:00"), DateWrite("4月5日(土)"),
          TimeWrite("  08:00:00")}},
        {"new year, second skipped",
         {At(12, 2, 31, 23, 59, 59), At(12, 2, 31, 23, 59, 59), At(1, 3, 1, 0, 0, 1),
          At(1, 3, 1, 0, 0, 1)},
         1,
         {DateWrite("12月31日(火)"), TimeWrite("  23:59:59"), DateWrite("1月1日(水)"),
          TimeWrite("  00:00:01")}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        Panel p;
        for (const LocalReading& r : s.reads) {
            p.clock.Then({r});
        }
        p.display.ShowDate();
        p.display.ClockTick();
        for (int i = 0; i < s.ticks; ++i) {
            p.display.ClockTick();
        }
        // A missing rewrite leaves a reading unused and shows up here, while an extra one runs
        // past the script and fails inside the clock.
        EXPECT_EQ(p.clock.Left(), 0u);
        EXPECT_EQ(p.boxes.writes, s.writes);
    }
}

}  // namespace
}  // namespace mekkoro::testing

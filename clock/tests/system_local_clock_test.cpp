#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <time.h>

#include "clock/local_clock.h"
#include "clock_fakes.h"

namespace mekkoro::testing {
namespace {

// Puts TZ back as it was, so no other test sees our zones.
class TzRestorer {
public:
    TzRestorer() {
        if (const char* tz = std::getenv("TZ")) {
            saved_ = tz;
        }
    }
    ~TzRestorer() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    TzRestorer(const TzRestorer&) = delete;
    TzRestorer& operator=(const TzRestorer&) = delete;

private:
    std::optional<std::string> saved_;
};

// The local reading at `instant` in a zone `offset` seconds east of UTC,
// worked out from gmtime alone.
LocalReading ExpectedAt(time_t instant, long offset) {
    const time_t shifted = instant + offset;
    struct tm utc {};
    gmtime_r(&shifted, &utc);
    return LocalReading{static_cast<std::uint16_t>(utc.tm_mon + 1),
                        static_cast<std::uint16_t>(utc.tm_wday),
                        static_cast<std::uint16_t>(utc.tm_mday),
                        static_cast<std::uint16_t>(utc.tm_hour),
                        static_cast<std::uint16_t>(utc.tm_min),
                        static_cast<std::uint16_t>(utc.tm_sec > 59 ? 59 : utc.tm_sec)};
}

TEST(SystemLocalClock, FollowsTzSetWhileRunning) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "WebAssembly's C library takes the zone from the JavaScript engine, never from TZ";
#endif
    TzRestorer restore;
    // POSIX zone strings need no zone database. The second is half an hour
    // off the hour, so the minutes are checked as well as the hours.
    struct Zone {
        const char* tz;
        long offset;
    };
    const Zone zones[] = {{"JST-9", 9 * 3600L},
                          {"<-0330>3:30", -(3 * 3600L + 30 * 60)},
                          {"JST-9", 9 * 3600L},
                          {"UTC0", 0}};
    SystemLocalClock clock;
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.tz);
        // Only the environment changes here: Read must notice by itself.
        ASSERT_EQ(setenv("TZ", zone.tz, 1), 0);
        const time_t before = time(nullptr);
        const LocalReading reading = clock.Read();
        const time_t after = time(nullptr);
        // The read lies somewhere between the two instants; any second in
        // that span is a right answer.
        bool matched = false;
        for (time_t t = before; t <= after && !matched; ++t) {
            matched = reading == ExpectedAt(t, zone.offset);
        }
        EXPECT_TRUE(matched) << ::testing::PrintToString(reading) << " expected "
                             << ::testing::PrintToString(ExpectedAt(before, zone.offset));
    }
}

TEST(SystemLocalClock, FieldsAreInRange) {
    SystemLocalClock clock;
    const LocalReading r = clock.Read();
    EXPECT_GE(r.Month, 1);
    EXPECT_LE(r.Month, 12);
    EXPECT_LE(r.DayOfWeek, 6);
    EXPECT_GE(r.Day, 1);
    EXPECT_LE(r.Day, 31);
    EXPECT_LE(r.Hour, 23);
    EXPECT_LE(r.Minute, 59);
    EXPECT_LE(r.Second, 59);
}

}  // namespace
}  // namespace mekkoro::testing

// Run by CTest with the machine's clock held at one instant and zone (see
// CMakeLists.txt), and the reading expected there as the one argument:
//   clock_fixed_instant_tests MONTH,DAY_OF_WEEK,DAY,HOUR,MINUTE,SECOND
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "clock/local_clock.h"
#include "clock_fakes.h"

namespace mekkoro::testing {
namespace {

std::optional<LocalReading> expected;

std::optional<LocalReading> ParseReading(const char* text) {
    unsigned f[6];
    char tail;
    if (std::sscanf(text, "%u,%u,%u,%u,%u,%u%c", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &tail) != 6)
        return std::nullopt;
    return LocalReading{static_cast<std::uint16_t>(f[0]), static_cast<std::uint16_t>(f[1]),
                        static_cast<std::uint16_t>(f[2]), static_cast<std::uint16_t>(f[3]),
                        static_cast<std::uint16_t>(f[4]), static_cast<std::uint16_t>(f[5])};
}

TEST(SystemLocalClockAtAnInstant, ReadsTheExpectedLocalFields) {
    ASSERT_TRUE(expected) << "run with the expected reading as the argument";
    SystemLocalClock clock;
    const LocalReading reading = clock.Read();
    EXPECT_EQ(reading, *expected) << ::testing::PrintToString(reading) << " expected "
                                  << ::testing::PrintToString(*expected);
}

}  // namespace
}  // namespace mekkoro::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc == 2) mekkoro::testing::expected = mekkoro::testing::ParseReading(argv[1]);
    return RUN_ALL_TESTS();
}

#pragma once

#include <cstdint>

namespace mekkoro {

// The local date and time fields the clock panel uses; the year and the
// milliseconds are never shown, so they are not carried.
struct LocalReading {
    std::uint16_t Month;      // 1 to 12
    std::uint16_t DayOfWeek;  // 0 to 6, 0 = Sunday
    std::uint16_t Day;        // 1 to 31
    std::uint16_t Hour;       // 0 to 23
    std::uint16_t Minute;     // 0 to 59
    std::uint16_t Second;     // 0 to 59

    friend bool operator==(const LocalReading&, const LocalReading&) = default;
};

}  // namespace mekkoro

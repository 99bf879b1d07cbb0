#pragma once

#include <cstdint>
#include <optional>

#include "clock/clock_boxes.h"
#include "clock/local_clock.h"

namespace mekkoro {

// The clock panel's two operations. Start-up calls ShowDate, then
// ClockTick; the one-second timer calls ClockTick.
class ClockDisplay {
public:
    ClockDisplay(LocalClock& clock, ClockBoxes& boxes);

    // Reads the clock once and writes the date text.
    void ShowDate();

    // Reads the clock once and writes the time text. Before that it has
    // ShowDate write the date anew (ShowDate reads the clock for itself)
    // when the reading is exactly 00:00:00, or when its calendar date is not
    // the one ShowDate last wrote: a skipped second, a late timer or a sleep
    // over midnight would otherwise leave yesterday's date up for a day.
    void ClockTick();

private:
    struct CalendarDate {
        std::uint16_t Month;
        std::uint16_t Day;
        friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
    };

    LocalClock& clock_;
    ClockBoxes& boxes_;
    // What ShowDate last wrote; we compare against this, not against the
    // box, so text typed into the box stays until the date really changes.
    std::optional<CalendarDate> shown_date_;
};

}  // namespace mekkoro

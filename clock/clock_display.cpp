/*
 * Passes clock readings on as text to two boxes, remembering the last date written so that an
 * ordinary tick rewrites only the time.
 */
#include "clock/clock_display.h"

#include "clock/clock_texts.h"

namespace mekkoro {

ClockDisplay::ClockDisplay(LocalClock& clock, ClockBoxes& boxes) : clock_(clock), boxes_(boxes) {}

void ClockDisplay::ShowDate() {
    const LocalReading reading = clock_.Read();
    boxes_.SetDateText(DateText(reading));
    shown_date_ = CalendarDate{reading.Month, reading.Day};
}

void ClockDisplay::ClockTick() {
    const LocalReading reading = clock_.Read();
    const bool midnight = reading.Hour == 0 && reading.Minute == 0 && reading.Second == 0;
    // With no date written yet this stays false, and only a 00:00:00 reading brings one.
    const bool date_moved =
        shown_date_.has_value() && *shown_date_ != CalendarDate{reading.Month, reading.Day};
    if (midnight || date_moved) {
        ShowDate();
    }
    // Still the reading tested above, even if ShowDate has just taken a newer one.
    boxes_.SetTimeText(TimeText(reading));
}

}  // namespace mekkoro

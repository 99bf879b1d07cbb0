#include "clock/local_clock.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <time.h>
#endif

namespace mekkoro {

#ifdef _WIN32

LocalReading SystemLocalClock::Read() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return LocalReading{st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

#else

LocalReading SystemLocalClock::Read() {
    // localtime_r need not look at TZ again by itself; without this a zone
    // change made while the program runs would never show.
    tzset();
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // A leap second (tm_sec 60) is shown as the last ordinary second.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return LocalReading{
        static_cast<std::uint16_t>(local.tm_mon + 1),
        static_cast<std::uint16_t>(local.tm_wday),
        static_cast<std::uint16_t>(local.tm_mday),
        static_cast<std::uint16_t>(local.tm_hour),
        static_cast<std::uint16_t>(local.tm_min),
        static_cast<std::uint16_t>(second),
    };
}

#endif

}  // namespace mekkoro

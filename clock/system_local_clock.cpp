#include "clock/local_clock.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#else
#include <time.h>
#endif

#ifdef __EMSCRIPTEN__
// WebAssembly's time_t is 32 bits and its time() wraps in January 2038, so
// the fields come straight from the JavaScript engine's Date, in its zone.
// Date knows no leap seconds.
EM_JS(void, mekkoro_read_local_date, (std::uint16_t* fields), {
    const now = new Date();
    HEAPU16.set([now.getMonth() + 1, now.getDay(), now.getDate(),
                 now.getHours(), now.getMinutes(), now.getSeconds()], fields >> 1);
});
#endif

namespace mekkoro {

#ifdef _WIN32

LocalReading SystemLocalClock::Read() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return LocalReading{st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

#elif defined(__EMSCRIPTEN__)

LocalReading SystemLocalClock::Read() {
    std::uint16_t fields[6];
    mekkoro_read_local_date(fields);
    return LocalReading{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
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

#include "ui/web/page_clock.h"

#include <emscripten.h>

#include <cstdint>

namespace {

// Month, weekday, day, hour, minute, second of the page's current time,
// as the page's Date gives them in local time.
EM_JS(void, mk_js_read_clock, (std::uint16_t* fields), {
    const d = new Date(Module.page.now());
    const f = [d.getMonth() + 1, d.getDay(), d.getDate(), d.getHours(), d.getMinutes(),
               Math.min(d.getSeconds(), 59)];
    for (let i = 0; i < 6; i++) HEAPU16[(fields >> 1) + i] = f[i];
});

}  // namespace

namespace mekkoro::web {

LocalReading PageClock::Read() {
    std::uint16_t f[6] = {};
    mk_js_read_clock(f);
    return LocalReading{f[0], f[1], f[2], f[3], f[4], f[5]};
}

}  // namespace mekkoro::web

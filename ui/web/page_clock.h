#pragma once

#include "clock/local_clock.h"

namespace mekkoro::web {

// The page's own Date in the browser's time zone. Read through JavaScript
// rather than time_t, which is 32 bits here and would stop in 2038.
class PageClock final : public LocalClock {
public:
    LocalReading Read() override;
};

}  // namespace mekkoro::web

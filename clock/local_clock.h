#pragma once

#include "clock/local_reading.h"

namespace mekkoro {

// Source of the local date and time; every call is a fresh reading.
class LocalClock {
public:
    virtual ~LocalClock() = default;
    virtual LocalReading Read() = 0;
};

// The machine's own clock in its current local time zone.
class SystemLocalClock final : public LocalClock {
public:
    LocalReading Read() override;
};

}  // namespace mekkoro

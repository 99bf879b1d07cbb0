#pragma once

#include <string>

#include "clock/local_reading.h"

namespace mekkoro {

// "3月5日(水)": month and day without leading zeros, the one-character
// weekday in plain ASCII parentheses. UTF-8, whatever the locale.
std::string DateText(const LocalReading& reading);

// "  09:05:07": two blanks, then hour, minute and second as two digits each.
std::string TimeText(const LocalReading& reading);

}  // namespace mekkoro

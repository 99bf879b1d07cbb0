#pragma once

#include <array>
#include <string_view>

#include "clock/local_reading.h"

namespace mekkoro::testing {

struct TextCase {
    std::string_view name;
    LocalReading reading;
    std::string_view date;
    std::string_view time;
};

// Every weekday; one- and two-digit month, day, hour, minute and second;
// midnight and the last second of the day. The clock writes its texts as
// UTF-8, from UTF-8 literals, in every locale; the expectations here are
// spelled as the UTF-8 bytes themselves, so that a build that encoded the
// literals otherwise would fail these cases instead of agreeing with them:
// 月 E6 9C 88, 日 E6 97 A5, 火 E7 81 AB, 水 E6 B0 B4, 木 E6 9C A8,
// 金 E9 87 91, 土 E5 9C 9F.
inline constexpr std::array<TextCase, 9> kTextCases{{
    {"Wednesday 5 March 2025, one-digit day and hour",
     {3, 3, 5, 9, 5, 7}, "3\xE6\x9C\x88" "5\xE6\x97\xA5(\xE6\xB0\xB4)", "  09:05:07"},
    {"Tuesday 31 December 2024, the last second of the day",
     {12, 2, 31, 23, 59, 59}, "12\xE6\x9C\x88" "31\xE6\x97\xA5(\xE7\x81\xAB)", "  23:59:59"},
    {"Sunday 1 January, midnight",
     {1, 0, 1, 0, 0, 0}, "1\xE6\x9C\x88" "1\xE6\x97\xA5(\xE6\x97\xA5)", "  00:00:00"},
    {"Monday 10 October, two digits everywhere",
     {10, 1, 10, 10, 10, 10}, "10\xE6\x9C\x88" "10\xE6\x97\xA5(\xE6\x9C\x88)", "  10:10:10"},
    {"Thursday 9 September, one digit everywhere",
     {9, 4, 9, 9, 9, 9}, "9\xE6\x9C\x88" "9\xE6\x97\xA5(\xE6\x9C\xA8)", "  09:09:09"},
    {"Friday 30 November, a whole minute",
     {11, 5, 30, 13, 45, 0}, "11\xE6\x9C\x88" "30\xE6\x97\xA5(\xE9\x87\x91)", "  13:45:00"},
    {"Saturday 29 February, just past noon",
     {2, 6, 29, 12, 0, 59}, "2\xE6\x9C\x88" "29\xE6\x97\xA5(\xE5\x9C\x9F)", "  12:00:59"},
    {"Sunday 20 July, one-digit second",
     {7, 0, 20, 1, 59, 1}, "7\xE6\x9C\x88" "20\xE6\x97\xA5(\xE6\x97\xA5)", "  01:59:01"},
    {"Wednesday 2 April, one-digit day and minute",
     {4, 3, 2, 20, 3, 40}, "4\xE6\x9C\x88" "2\xE6\x97\xA5(\xE6\xB0\xB4)", "  20:03:40"},
}};

}  // namespace mekkoro::testing

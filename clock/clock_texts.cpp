#include "clock/clock_texts.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace mekkoro {

namespace {

// Plain decimal digits by hand (to_chars), so no locale can add separators
// or other digits.
void AppendDecimal(std::string& out, std::uint16_t value) {
    std::array<char, 8> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), result.ptr);
}

void AppendTwoDigits(std::string& out, std::uint16_t value) {
    if (value < 10) {
        out += '0';
    }
    AppendDecimal(out, value);
}

constexpr std::array<std::string_view, 7> kWeekdays{"日", "月", "火", "水", "木", "金", "土"};

}  // namespace

std::string DateText(const LocalReading& reading) {
    std::string text;
    text.reserve(24);
    AppendDecimal(text, reading.Month);
    text += "月";
    AppendDecimal(text, reading.Day);
    text += "日";
    text += '(';
    // The platform never gives more than 6; the modulo only keeps a bad
    // reading from indexing past the table.
    text += kWeekdays[reading.DayOfWeek % kWeekdays.size()];
    text += ')';
    return text;
}

std::string TimeText(const LocalReading& reading) {
    std::string text = "  ";
    AppendTwoDigits(text, reading.Hour);
    text += ':';
    AppendTwoDigits(text, reading.Minute);
    text += ':';
    AppendTwoDigits(text, reading.Second);
    return text;
}

}  // namespace mekkoro

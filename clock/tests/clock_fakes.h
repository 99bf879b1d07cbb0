#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "clock/clock_boxes.h"
#include "clock/local_clock.h"

namespace mekkoro::testing {

inline void PrintTo(const LocalReading& r, std::ostream* os) {
    *os << r.Month << "/" << r.Day << " dow " << r.DayOfWeek << " " << r.Hour << ":" << r.Minute
        << ":" << r.Second;
}

// Hands out the readings a test scripts, in order, and counts the reads; a
// read beyond the script fails the test and repeats the last reading.
class ScriptedClock final : public LocalClock {
public:
    ScriptedClock() = default;
    ScriptedClock(std::initializer_list<LocalReading> readings) : readings_(readings) {}

    void Then(std::initializer_list<LocalReading> readings) {
        readings_.insert(readings_.end(), readings);
    }
    LocalReading Read() override {
        const std::size_t index = reads_++;
        if (index >= readings_.size()) {
            ADD_FAILURE() << "unscripted read #" << index + 1;
            return readings_.empty() ? LocalReading{1, 0, 1, 12, 0, 0} : readings_.back();
        }
        return readings_[index];
    }
    std::size_t Reads() const { return reads_; }
    std::size_t Left() const { return reads_ < readings_.size() ? readings_.size() - reads_ : 0; }

private:
    std::vector<LocalReading> readings_;
    std::size_t reads_ = 0;
};

// Reads whatever `reading` holds, as often as asked: for tests that do not
// count the reads, and that move the clock by setting `reading`.
class StoppedClock final : public LocalClock {
public:
    explicit StoppedClock(LocalReading at) : reading(at) {}
    LocalReading Read() override { return reading; }

    LocalReading reading;
};

enum class Box { Date, Time };

struct Write {
    Box box;
    std::string text;
    friend bool operator==(const Write&, const Write&) = default;
};

inline void PrintTo(const Write& w, std::ostream* os) {
    *os << (w.box == Box::Date ? "Date \"" : "Time \"") << w.text << "\"";
}

inline Write DateWrite(std::string text) { return Write{Box::Date, std::move(text)}; }
inline Write TimeWrite(std::string text) { return Write{Box::Time, std::move(text)}; }

// Records every write to either box, in order.
class RecordingBoxes final : public ClockBoxes {
public:
    void SetDateText(std::string_view utf8) override { writes.push_back({Box::Date, std::string(utf8)}); }
    void SetTimeText(std::string_view utf8) override { writes.push_back({Box::Time, std::string(utf8)}); }

    std::size_t DateWrites() const {
        std::size_t n = 0;
        for (const Write& w : writes) {
            n += w.box == Box::Date ? 1 : 0;
        }
        return n;
    }

    std::vector<Write> writes;
};

}  // namespace mekkoro::testing

// Steps the walker against an in-memory stage and prints one JSON object
// per line: line 0 after the start values, line N after the N-th tick.

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "walker/behaviour.h"

namespace {

using namespace mekkoro;

// Remembers the draws of the current step so the line can print them.
class RecordingRandom final : public RandomSource {
public:
    float Draw() override {
        const float r = source_.Draw();
        draws_.push_back(r);
        return r;
    }
    // Hands over the draws and leaves the list empty for the next step. Calling it twice for one
    // line would lose that line's draws.
    std::vector<float> TakeDraws() { return std::exchange(draws_, {}); }

private:
    SeededRandom source_;
    std::vector<float> draws_;
};

// The sizes are in twips and count only for Outer; the other kinds leave them at 0.
struct Action {
    enum Kind { Jump, Cannon, Fall, Outer } kind;
    double width = 0, height = 0;
};

struct Options {
    std::int64_t ticks = 1000;
    double outerWidth = 5865, outerHeight = 7800;
    double tppX = 15, tppY = 15;
    double screenWidth = 28800;
    // A multimap keeps entries with the same tick in the order they were added, so several actions
    // for one tick run in command-line order.
    std::multimap<std::int64_t, Action> actions;
};

// Usage errors end with status 2, apart from the 1 that main returns when output fails. Since this
// never returns, ParseAction can end with a call to it.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "walker-trace: %s\n", message.c_str());
    std::exit(2);
}

// The whole text must be one number: "12abc" is refused, though the value may already hold 12 by
// then. Callers must not use it after false.
bool ParseNumber(std::string_view text, double& value) {
    if (text.empty()) return false;
#if __cpp_lib_to_chars >= 201611L
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
#else
    // This libc++ (WebAssembly's) has from_chars for integers only; strtod
    // reads the same in the C locale, which this program never leaves,
    // once the forms from_chars refuses are refused here too.
    const std::string copy(text);
    // strtod would skip leading blanks and take a plus sign or hexadecimal, such as "+1" or
    // "0x10".
    if (copy.find_first_of(" \t\n\v\f\r+xXpP") != std::string::npos) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    value = std::strtod(copy.c_str(), &end);
    return errno == 0 && end == copy.c_str() + copy.size();
#endif
}

// Splits at the first comma, so "1,2,3" fails: the second half "2,3" is not a number. The first
// value may be changed even when the second fails.
bool ParsePair(std::string_view text, double& a, double& b) {
    const auto comma = text.find(',');
    return comma != std::string_view::npos && ParseNumber(text.substr(0, comma), a) &&
           ParseNumber(text.substr(comma + 1), b);
}

// Takes a minus sign but no plus, and refuses counts beyond 64 bits. The callers check the lower
// limit themselves.
bool ParseCount(std::string_view text, std::int64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

Action ParseAction(std::string_view text) {
    if (text == "jump") return {Action::Jump};
    if (text == "cannon") return {Action::Cannon};
    if (text == "fall") return {Action::Fall};
    Action outer{Action::Outer};
    // A size that is malformed, zero or negative falls through to the same message as an unknown
    // word.
    if (text.starts_with("outer=") && ParsePair(text.substr(6), outer.width, outer.height) &&
        outer.width > 0 && outer.height > 0)
        return outer;
    Fail("unknown action '" + std::string(text) + "' (jump, cannon, fall or outer=W,H)");
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        // Every option takes a value, so this check comes before the option is looked up, and the
        // loop moves on two arguments at a time.
        if (i + 1 >= argc) Fail("missing value for " + std::string(flag));
        const std::string_view value = argv[++i];
        if (flag == "--ticks") {
            if (!ParseCount(value, options.ticks) || options.ticks < 0)
                Fail("--ticks takes a count of ticks, got '" + std::string(value) + "'");
        } else if (flag == "--outer") {
            if (!ParsePair(value, options.outerWidth, options.outerHeight) ||
                options.outerWidth <= 0 || options.outerHeight <= 0)
                Fail("--outer takes W,H in twips, got '" + std::string(value) + "'");
        } else if (flag == "--tpp") {
            if (!ParsePair(value, options.tppX, options.tppY) || options.tppX <= 0 ||
                options.tppY <= 0)
                Fail("--tpp takes X,Y twips per pixel, got '" + std::string(value) + "'");
        } else if (flag == "--screen") {
            if (!ParseNumber(value, options.screenWidth) || options.screenWidth <= 0)
                Fail("--screen takes a width in twips, got '" + std::string(value) + "'");
        } else if (flag == "--at") {
            const auto colon = value.find(':');
            std::int64_t tick = 0;
            if (colon == std::string_view::npos || !ParseCount(value.substr(0, colon), tick) ||
                tick < 1)
                Fail("--at takes T:ACTION with T at least 1, got '" + std::string(value) + "'");
            options.actions.emplace(tick, ParseAction(value.substr(colon + 1)));
        } else {
            Fail("unknown option '" + std::string(flag) + "'");
        }
    }
    return options;
}

// Numbers print so that they read back as the same float or double.
std::string Num(double value) {
    char buffer[32];
    // At 17 digits the longest finite result has 24 characters, with sign, point and a three-digit
    // exponent, so the buffer has room to spare.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}
// Nine digits are enough for a float: 0.1f prints as 0.100000001, where the double version would
// give 0.10000000149011612. The type of the field chooses the version, so a cast at the call would
// change the trace.
std::string Num(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}
const char* Bool(bool value) { return value ? "true" : "false"; }

// Fields are written by hand in a fixed order, so traces of two runs can be compared line by line.
// A new walker or stage field shows up only once it is added here.
void PrintLine(std::int64_t tick, const std::vector<float>& draws, const Walker& w, const Stage& s) {
    std::string line = "{\"tick\":" + std::to_string(tick) + ",\"draws\":[";
    for (std::size_t i = 0; i < draws.size(); ++i) line += (i ? "," : "") + Num(draws[i]);
    line += "],\"walker\":{\"PosX\":" + Num(w.PosX) + ",\"Phase\":" + std::to_string(w.Phase) +
            ",\"AreaWidth\":" + Num(w.AreaWidth) +
            ",\"Mode\":" + std::to_string(static_cast<int>(w.Mode)) +
            ",\"IdleCycles\":" + std::to_string(w.IdleCycles) +
            ",\"Gait\":" + std::to_string(w.Gait) + ",\"Speed\":" + std::to_string(w.Speed) +
            ",\"AreaHeight\":" + Num(w.AreaHeight) + ",\"VelY\":" + std::to_string(w.VelY) +
            ",\"LaunchTop\":" + Num(w.LaunchTop) + ",\"CannonRequest\":" + Bool(w.CannonRequest) +
            ",\"JumpRequest\":" + Bool(w.JumpRequest) + ",\"FallRequest\":" + Bool(w.FallRequest) +
            "},\"stage\":{\"Mekkoro\":{\"Left\":" + Num(s.Mekkoro.Left) +
            ",\"Top\":" + Num(s.Mekkoro.Top) + ",\"Width\":" + Num(s.Mekkoro.Width) +
            ",\"Height\":" + Num(s.Mekkoro.Height) + ",\"Frame\":" + std::to_string(s.Mekkoro.Frame) +
            "},\"Cannon1\":{\"Top\":" + Num(s.Cannon1.Top) + ",\"Height\":" + Num(s.Cannon1.Height) +
            ",\"Visible\":" + Bool(s.Cannon1.Visible) + "},\"Cannon2\":{\"Left\":" +
            Num(s.Cannon2.Left) + ",\"Top\":" + Num(s.Cannon2.Top) +
            ",\"Width\":" + Num(s.Cannon2.Width) + ",\"Height\":" + Num(s.Cannon2.Height) +
            ",\"Visible\":" + Bool(s.Cannon2.Visible) + "},\"Form1\":{\"OuterWidth\":" +
            Num(s.Form1.OuterWidth) + ",\"OuterHeight\":" + Num(s.Form1.OuterHeight) +
            "},\"Screen\":{\"TwipsPerPixelX\":" + Num(s.Screen.TwipsPerPixelX) +
            ",\"TwipsPerPixelY\":" + Num(s.Screen.TwipsPerPixelY) +
            ",\"Width\":" + Num(s.Screen.Width) + "}}}\n";
    std::fputs(line.c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    RecordingRandom random;
    Walker walker;
    Stage stage = DesignStage(options.outerWidth, options.outerHeight, options.tppX, options.tppY,
                              options.screenWidth);
    ApplyStartValues(walker, stage, random);
    PrintLine(0, random.TakeDraws(), walker, stage);

    for (std::int64_t tick = 1; tick <= options.ticks; ++tick) {
        // The range is empty for a tick without actions. Actions set for ticks beyond the last one
        // are never reached.
        const auto [first, last] = options.actions.equal_range(tick);
        for (auto it = first; it != last; ++it) {
            const Action& action = it->second;
            switch (action.kind) {
                // Requests are only flagged here, before the tick, so the walker sees them in this
                // same step and line N shows the state after it. Whatever the tick does to a flag
                // is in that line too.
                case Action::Jump: walker.JumpRequest = true; break;
                case Action::Cannon: walker.CannonRequest = true; break;
                case Action::Fall: walker.FallRequest = true; break;
                // Replaces both outer measures at once. Nothing in this loop puts the old size
                // back.
                case Action::Outer: stage.Form1 = {action.width, action.height}; break;
            }
        }
        WalkerTick(walker, stage, random);
        PrintLine(tick, random.TakeDraws(), walker, stage);
    }
    // Output may still sit in the buffer, so a full disk can show up only at this flush; the
    // status then tells the caller that the trace is incomplete.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The Wayland hold of the wanted outer size while a maximised window is
// being restored: each case drives the steps as the window would and reads
// what each step tells the window to do.

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "ui/qt/wayland/held_size.h"

namespace mekkoro::testing {
namespace {

using qt::HeldSize;

// One line of a case's script. Perform splits Do at the spaces and gives its answer as text, which
// must equal Then exactly, down to the order and the commas.
struct Step {
    std::string Do;    // ask normal|maximised [from maximised], width|height N, report normal|maximised, release
    std::string Then;  // what the window is told, "" for nothing
};

struct Case {
    const char* Name;
    bool Confirms;  // the compositor confirms state changes (Wayland)
    std::vector<Step> Steps;
};

// GoogleTest finds this by argument lookup and uses it when it prints the parameter, so a failure
// shows the case's name and not the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

// Keep leaves the switch and ends as the empty string, which a script reads as the window being
// told nothing about the timer.
std::string Text(HeldSize::Fallback fallback) {
    switch (fallback) {
        case HeldSize::Fallback::Start: return "start timer";
        case HeldSize::Fallback::Stop: return "stop timer";
        case HeldSize::Fallback::Keep: break;
    }
    return "";
}

// Runs one scripted step on the held size and turns the answer into text. The object keeps its
// state between calls, so a step's answer depends on the steps before it.
std::string Perform(HeldSize& held, const std::string& step) {
    std::istringstream in(step);
    std::string verb, what;
    in >> verb >> what;
    // The stream has read only two words, so the optional "from maximised" is looked for at the
    // end of the whole step. A second word other than "normal" counts as a request to maximise.
    if (verb == "ask") return Text(held.Ask(what == "normal", step.ends_with("from maximised")));
    if (verb == "width" || verb == "height") {
        const double twips = std::stod(what);
        // True means the size was kept for later, false that the window is to apply it at once.
        return (verb == "width" ? held.HoldWidth(twips) : held.HoldHeight(twips)) ? "held" : "now";
    }
    if (verb == "report") {
        // The parts of the answer are joined in a fixed order: restore again, release, timer.
        // RestoreAgain with Fallback::Start thus reads "restore again, start timer", and a report
        // that asks for nothing gives "".
        const HeldSize::Reported r = held.Report(what == "maximised");
        std::string out = r.RestoreAgain ? "restore again" : "";
        if (r.Release) out += out.empty() ? "release" : ", release";
        if (const std::string timer = Text(r.Timer); !timer.empty())
            out += out.empty() ? timer : ", " + timer;
        return out;
    }
    if (verb == "release") {
        // Letting go also empties the hold: in the fallback case a second release right after the
        // first must find that nothing waited.
        const auto sizes = held.Release();
        if (!sizes) return "nothing waited";
        std::ostringstream out;
        // Width and height are held separately, so one may be missing and shows as "-". The cast
        // drops the decimals that to_string would print for a double.
        out << "width " << (sizes->Width ? std::to_string(static_cast<int>(*sizes->Width)) : "-")
            << ", height " << (sizes->Height ? std::to_string(static_cast<int>(*sizes->Height)) : "-");
        return out.str();
    }
    // A misspelt verb must fail here; the empty text alone would pass wherever a script expects no
    // answer.
    ADD_FAILURE() << "unknown step " << step;
    return "";
}

// Each script starts from a new HeldSize, so a case that needs a confirmed maximise opens with
// "report maximised". Leaving that out is what makes the second case: the first "report normal" is
// then still the state before the maximise, and the restore must be asked for again once the
// maximise is reported.
const Case Cases[] = {
    {"restore from a confirmed maximise waits for the compositor", true,
     {{"report maximised", ""},
      {"ask normal from maximised", "start timer"},
      {"width 10560", "held"},
      {"height 8790", "held"},
      {"report maximised", ""},  // the answer is not in yet
      {"report normal", "release"},
      {"release", "width 10560, height 8790"},
      {"width 5865", "now"}}},
    {"restore asked before the maximise was confirmed is asked for again", true,
     {{"ask maximised", "stop timer"},
      {"ask normal from maximised", "start timer"},
      {"width 10560", "held"},
      {"report normal", ""},  // still the old state, before the maximise
      {"report maximised", "restore again, start timer"},
      {"report normal", "release"},
      {"release", "width 10560, height -"}}},
    {"maximising again drops the size still waiting", true,
     {{"report maximised", ""},
      {"ask normal from maximised", "start timer"},
      {"width 10560", "held"},
      {"ask maximised from maximised", "stop timer"},
      {"height 8790", "now"},
      {"report normal", ""},
      {"release", "nothing waited"}}},
    {"a second restore while one waits keeps waiting, with only its own sizes", true,
     {{"report maximised", ""},
      {"ask normal from maximised", "start timer"},
      {"width 5865", "held"},
      {"height 7800", "held"},
      {"ask normal", "start timer"},
      {"width 10560", "held"},
      {"report normal", "release"},
      {"release", "width 10560, height -"}}},
    {"no answer in time: the fallback lets the sizes go, once", true,
     {{"report maximised", ""},
      {"ask normal from maximised", "start timer"},
      {"width 10560", "held"},
      {"height 8790", "held"},
      {"release", "width 10560, height 8790"},
      {"release", "nothing waited"},
      {"report normal", ""},
      {"width 5865", "now"}}},
    {"a normal window takes its size at once", true,
     {{"ask normal", "stop timer"}, {"width 5865", "now"}, {"height 7800", "now"},
      {"report normal", ""}, {"release", "nothing waited"}}},
    {"where no compositor confirms states nothing is held", false,
     {{"report maximised", ""},
      {"ask normal from maximised", "stop timer"},
      {"width 10560", "now"},
      {"height 8790", "now"},
      {"report normal", ""},
      {"release", "nothing waited"}}},
};

// "restore from a confirmed maximise ..." -> "restore_from_a_confirmed_maximise_...".
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    // Parameter names may hold only letters, digits and underscores and must differ within the
    // suite. A run of other characters becomes one underscore, so "in time: the" gives
    // in_time_the; two case names that differ only in punctuation would clash.
    std::string name;
    for (const char* p = param.param.Name; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

class HeldSizeSteps : public ::testing::TestWithParam<Case> {};

TEST_P(HeldSizeSteps, TellTheWindowWhatToDo) {
    const Case& c = GetParam();
    HeldSize held(c.Confirms);
    // A mismatch does not stop the script. As the state carries over, later failures may follow
    // from the first, which is the one to read.
    for (std::size_t i = 0; i < c.Steps.size(); ++i)
        EXPECT_EQ(Perform(held, c.Steps[i].Do), c.Steps[i].Then)
            << "step " << i + 1 << ": " << c.Steps[i].Do;
}

INSTANTIATE_TEST_SUITE_P(Restores, HeldSizeSteps, ::testing::ValuesIn(Cases), CaseName);

}  // namespace
}  // namespace mekkoro::testing

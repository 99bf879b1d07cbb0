// Which frame the window's outer sizes are reckoned with, as Qt learns it
// late, guesses it, or sees a maximised one in between.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ui/qt/outer_frame.h"

namespace mekkoro::testing {
namespace {

using qt::OuterFrame;

// The margins run left, top, right, bottom. The three real frames differ in their sums, so an
// answer taken from the wrong one shows up.
constexpr QMargins None;
constexpr QMargins Normal{4, 28, 4, 4};
constexpr QMargins Maximised{0, 24, 0, 0};
constexpr QMargins Announced{3, 30, 3, 3};

// One question to the frame object: the frame Qt reports at that moment, whether the window is on
// screen, and the normal frame that must come back.
struct Seen {
    QMargins Frame;
    bool Visible;
    QMargins Expected;
};

struct FrameCase {
    const char* Name;
    // True when the frame Qt reports can be relied on, false when it is a guess; this decides
    // whether a later, wider frame may replace the first.
    bool Exact;
    // Empty when no frame was given before the window is shown.
    std::optional<QMargins> Announced;
    std::vector<Seen> Steps;
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.Name; }

// The last two cases are a pair. With an exact frame, the narrow maximised one is replaced when 4,
// 28, 4, 4 turns up; with a guessed one, 4, 28, 4, 4 is kept even when 6, 32, 6, 6 follows.
const FrameCase FrameCases[] = {
    {"the announced frame stands in until Qt knows one", true, Announced,
     {{None, false, Announced}, {Announced, true, Announced}}},
    {"with no word before showing, no frame", true, std::nullopt,
     {{None, false, None}, {Normal, true, Normal}}},
    {"a maximised frame in between leaves the normal one", true, std::nullopt,
     {{Normal, true, Normal}, {Maximised, true, Normal}, {None, true, Normal}}},
    {"a wider frame later is the normal one", true, std::nullopt,
     {{Maximised, true, Maximised}, {Normal, true, Normal}}},
    {"a guessed frame is the first one seen on screen, kept", false, std::nullopt,
     {{None, false, None}, {Normal, true, Normal}, {Maximised, true, Normal},
      {QMargins(6, 32, 6, 6), true, Normal}}},
};

class NormalFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(NormalFrame, FollowsWhatQtSees) {
    const FrameCase& c = GetParam();
    // One object serves all steps, because the answer depends on the frames seen earlier.
    OuterFrame frame(c.Exact, c.Announced);
    for (std::size_t i = 0; i < c.Steps.size(); ++i)
        EXPECT_EQ(frame.Normal(c.Steps[i].Frame, c.Steps[i].Visible), c.Steps[i].Expected)
            << "step " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Frames, NormalFrame, ::testing::ValuesIn(FrameCases));

// The announced frame 3, 30, 3, 3 makes 372 x 497 into 378 x 530. It is added only while the
// window is hidden and its outer size still equals the inner one; 380 x 529 already includes a
// frame and must come back as it is.
TEST(OuterFrameSize, BeforeShowingAddsTheAnnouncedFrameOnly) {
    const QSize inner(372, 497);
    const struct {
        const char* name;
        std::optional<QMargins> announced;
        QSize outer;
        bool visible;
        QSize expected;
    } cases[] = {
        {"hidden, frame announced", Announced, inner, false, QSize(378, 530)},
        {"hidden, nothing announced", std::nullopt, inner, false, inner},
        {"shown: as Qt has it", Announced, QSize(380, 529), true, QSize(380, 529)},
        {"shown without a frame yet", Announced, inner, true, inner},
        {"hidden, Qt knows the frame already", Announced, QSize(380, 529), false, QSize(380, 529)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OuterFrame(true, c.announced).Outer(c.outer, inner, c.visible), c.expected);
    }
}

// Left and right take 8 from the width: 300 gives 292, which an exact frame lets stand below the
// menu bar's 320 and a guessed one raises to 320. From 400 the result is 392, wide enough either
// way. Top and bottom take 32 from the height, so 520 gives 488.
TEST(OuterFrameSize, OnlyAGuessedFrameKeepsTheMenuBarWhole) {
    EXPECT_EQ(OuterFrame(true, std::nullopt).InnerWidth(300, Normal, 320), 292);
    EXPECT_EQ(OuterFrame(false, std::nullopt).InnerWidth(300, Normal, 320), 320);
    EXPECT_EQ(OuterFrame(false, std::nullopt).InnerWidth(400, Normal, 320), 392);
    EXPECT_EQ(OuterFrame::InnerHeight(520, Normal), 488);
}

}  // namespace
}  // namespace mekkoro::testing

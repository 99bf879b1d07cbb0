/*
 * Turns window events into calls on the walker, the clock and the window, and keeps the state they
 * share. Load sets the start values and starts Timer1; from then on each Timer1 tick reads the
 * window's measurements into stage_, advances walker_ and hands the resulting scene back to the
 * window. Menu clicks either leave a request in walker_ for a later tick or change the size level
 * at once. Resize keeps the clock panel in the bottom right corner.
 */
#include "ui/form1.h"

namespace mekkoro {

using design::ClockBox;
using design::MenuItem;

namespace {

Stage StageOf(const FormWindow& window) {
    const OuterTwips outer = window.OuterSize();
    const Stage::ScreenMetrics screen = window.Screen();
    return DesignStage(outer.Width, outer.Height, screen.TwipsPerPixelX, screen.TwipsPerPixelY,
                       screen.Width);
}

constexpr std::size_t IndexOf(MenuItem item) { return static_cast<std::size_t>(item); }

constexpr int LastSizeLevel = static_cast<int>(design::SizeLevels.size()) - 1;

}  // namespace

// stage_ has to be initialised before panel_, whose design boxes are converted from twips with
// stage_.Screen; the declaration order in the class ensures this.
Form1::Form1(FormWindow& window, RandomSource& random, LocalClock& clock)
    : window_(window), random_(random), clock_(clock, window), stage_(StageOf(window)),
      panel_{PixelsOf(design::DateBox.Place, stage_.Screen),
             PixelsOf(design::TimeBox.Place, stage_.Screen)} {
    menuEnabled_.fill(true);  // every item is enabled as designed
}

Scene Form1::SceneOf(const Stage& stage) const { return mekkoro::SceneOf(stage, panel_); }

void Form1::ShowScene() { window_.ShowScene(SceneOf(stage_)); }

void Form1::SetMenuEnabled(MenuItem item, bool enabled) {
    menuEnabled_[IndexOf(item)] = enabled;
    window_.SetMenuEnabled(item, enabled);
}

// Overwrites just the outer size and the screen metrics; the rest of stage_ carries over from tick
// to tick.
void Form1::ReadWindowIntoStage() {
    const OuterTwips outer = window_.OuterSize();
    stage_.Form1 = {outer.Width, outer.Height};
    stage_.Screen = window_.Screen();
}

void Form1::Load() {
    ReadWindowIntoStage();
    ApplyStartValues(walker_, stage_, random_);
    ShowScene();
    clock_.ShowDate();
    clock_.ClockTick();
    window_.StartTimer1();
    SetMenuEnabled(MenuItem::Smaller, false);
    SizeLevel_ = 0;
}

// Stacks the date box directly on the time box. With a 372 by 473 client, a date box 81 by 14 and
// a time box 81 by 32, both get Left 291, the date Top 427 and the time Top 441. No scene is shown
// here, so the new panel_ reaches one at the next ShowScene.
void Form1::Resize() {
    const PixelSize client = window_.ClientSize();
    const PixelSize date = window_.ClockBoxSize(ClockBox::Date);
    const PixelSize time = window_.ClockBoxSize(ClockBox::Time);
    panel_.Date = {client.Width - date.Width, client.Height - time.Height - date.Height,
                   date.Width, date.Height};
    panel_.Time = {client.Width - time.Width, client.Height - time.Height, time.Width, time.Height};
    window_.MoveClockBox(ClockBox::Date, panel_.Date.Left, panel_.Date.Top);
    window_.MoveClockBox(ClockBox::Time, panel_.Time.Left, panel_.Time.Top);
    window_.FocusSprite();
}

void Form1::Unload() {
    window_.ClearAndHide();
    window_.EndProgram();
}

void Form1::Timer1Tick() {
    ReadWindowIntoStage();
    WalkerTick(walker_, stage_, random_);
    ShowScene();
}

void Form1::Timer2Tick() { clock_.ClockTick(); }

void Form1::Click(MenuItem item) {
    if (!menuEnabled_[IndexOf(item)]) return;
    switch (item) {
        case MenuItem::Jump: walker_.JumpRequest = true; break;
        case MenuItem::Canon: walker_.CannonRequest = true; break;
        case MenuItem::Fall: walker_.FallRequest = true; break;
        // The greyed ends already keep the level within the table once Load
        // has run; the bounds keep it there before, too.
        case MenuItem::Smaller:
            if (SizeLevel_ <= 0) return;
            SizeLevel_ = static_cast<std::int16_t>(SizeLevel_ - 1);
            ApplySizeLevel();
            break;
        case MenuItem::Bigger:
            if (SizeLevel_ >= LastSizeLevel) return;
            SizeLevel_ = static_cast<std::int16_t>(SizeLevel_ + 1);
            ApplySizeLevel();
            break;
    }
}

// Each row switches only what its neighbours leave different: going from level 1 to 2 greys
// Bigger, while Smaller stays enabled from level 1.
void Form1::ApplySizeLevel() {
    if (SizeLevel_ < 0 || SizeLevel_ > LastSizeLevel) return;
    const design::SizeLevelDesign& level = design::SizeLevels[static_cast<std::size_t>(SizeLevel_)];
    window_.SetState(level.State);
    if (level.Outer) {
        window_.SetOuterWidth(level.Outer->Width);
        window_.SetOuterHeight(level.Outer->Height);
    }
    for (const std::optional<design::MenuSwitch>& change : level.Menu) {
        if (change) SetMenuEnabled(change->Item, change->Enabled);
    }
}

}  // namespace mekkoro

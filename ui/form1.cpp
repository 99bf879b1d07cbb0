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

}  // namespace

Form1::Form1(FormWindow& window, RandomSource& random, LocalClock& clock)
    : window_(window), random_(random), clock_(clock, window), stage_(StageOf(window)) {}

void Form1::ReadWindowIntoStage() {
    const OuterTwips outer = window_.OuterSize();
    stage_.Form1 = {outer.Width, outer.Height};
    stage_.Screen = window_.Screen();
}

void Form1::Load() {
    ReadWindowIntoStage();
    ApplyStartValues(walker_, stage_, random_);
    window_.ShowStage(stage_);
    clock_.ShowDate();
    clock_.ClockTick();
    window_.StartTimer1();
    window_.SetMenuEnabled(MenuItem::Smaller, false);
    SizeLevel_ = 0;
}

void Form1::Resize() {
    const PixelSize client = window_.ClientSize();
    const PixelSize date = window_.ClockBoxSize(ClockBox::Date);
    const PixelSize time = window_.ClockBoxSize(ClockBox::Time);
    window_.MoveClockBox(ClockBox::Date, client.Width - date.Width,
                         client.Height - time.Height - date.Height);
    window_.MoveClockBox(ClockBox::Time, client.Width - time.Width, client.Height - time.Height);
    window_.FocusSprite();
}

void Form1::Unload() {
    window_.ClearAndHide();
    window_.EndProgram();
}

void Form1::Timer1Tick() {
    ReadWindowIntoStage();
    WalkerTick(walker_, stage_, random_);
    window_.ShowStage(stage_);
}

void Form1::Timer2Tick() { clock_.ClockTick(); }

void Form1::Click(MenuItem item) {
    switch (item) {
        case MenuItem::Jump: walker_.JumpRequest = true; break;
        case MenuItem::Canon: walker_.CannonRequest = true; break;
        case MenuItem::Fall: walker_.FallRequest = true; break;
        case MenuItem::Smaller:
            SizeLevel_ = static_cast<std::int16_t>(SizeLevel_ - 1);
            ApplySizeLevel();
            break;
        case MenuItem::Bigger:
            SizeLevel_ = static_cast<std::int16_t>(SizeLevel_ + 1);
            ApplySizeLevel();
            break;
    }
}

void Form1::ApplySizeLevel() {
    switch (SizeLevel_) {
        case 0:
            window_.SetState(WindowState::Normal);
            window_.SetOuterWidth(design::Level0Size.Width);
            window_.SetOuterHeight(design::Level0Size.Height);
            window_.SetMenuEnabled(MenuItem::Smaller, false);
            break;
        case 1:
            window_.SetState(WindowState::Normal);
            window_.SetOuterWidth(design::Level1Size.Width);
            window_.SetOuterHeight(design::Level1Size.Height);
            window_.SetMenuEnabled(MenuItem::Smaller, true);
            window_.SetMenuEnabled(MenuItem::Bigger, true);
            break;
        case 2:
            window_.SetState(WindowState::Maximized);
            window_.SetMenuEnabled(MenuItem::Bigger, false);
            break;
        default:
            break;
    }
}

}  // namespace mekkoro

#pragma once

#include <array>
#include <cstdint>

#include "clock/clock_display.h"
#include "clock/local_clock.h"
#include "ui/form_window.h"
#include "ui/scene.h"
#include "walker/behaviour.h"

namespace mekkoro {

// The main window's handlers and variables, written once for every
// toolkit: the backend creates the window and its controls, starts Timer2,
// then raises these events one at a time.
class Form1 {
public:
    Form1(FormWindow& window, RandomSource& random, LocalClock& clock);

    void Load();    // start-up, once, before the window is first shown
    void Resize();  // at the first showing and after every change of the client area
    void Unload();  // the window is closing; it always closes

    void Timer1Tick();  // every 60 ms once Load has started it
    void Timer2Tick();  // every 1000 ms from the window's creation

    // A greyed item is never chosen, however the toolkit delivers the click.
    void Click(design::MenuItem item);

    const Walker& walker() const { return walker_; }
    const Stage& stage() const { return stage_; }
    std::int16_t SizeLevel() const { return SizeLevel_; }
    // What a stage looks like in this window, with the clock panel where
    // the last resize put it.
    Scene SceneOf(const Stage& stage) const;

private:
    void ApplySizeLevel();
    void ReadWindowIntoStage();
    void SetMenuEnabled(design::MenuItem item, bool enabled);
    void ShowScene();

    FormWindow& window_;
    RandomSource& random_;
    ClockDisplay clock_;
    Walker walker_;
    Stage stage_;
    std::int16_t SizeLevel_ = 0;
    std::array<bool, design::Menu.size()> menuEnabled_;  // as Form1 last set them
    ClockPanel panel_;
};

}  // namespace mekkoro

/*
 * Keeps a window's state in plain public fields for tests: the size and screen queries return
 * those fields, and the calls that change something store their arguments and add a line to one
 * shared log. A test sets client, outer or screen, drives the form, then compares the log with an
 * expected list, which checks both what was called and in which order. The fields are independent
 * of one another: setting an outer size or a window state leaves client as it was, so a test that
 * needs a new client size writes it itself.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ui/form_window.h"

namespace mekkoro::testing {

// A window that remembers its state and logs, in order, every call Form1
// makes that changes something.
class FakeWindow final : public FormWindow {
public:
    PixelSize client{372, 473};
    OuterTwips outer{5700, 7600};  // the design client area plus some frame
    Stage::ScreenMetrics screen{15, 15, 28800};
    WindowState state = WindowState::Normal;
    std::map<design::MenuItem, bool> enabled{
        {design::MenuItem::Jump, true},    {design::MenuItem::Canon, true},
        {design::MenuItem::Fall, true},    {design::MenuItem::Smaller, true},
        {design::MenuItem::Bigger, true}};
    std::map<design::ClockBox, PixelSize> boxPlace;
    std::string dateText, timeText;
    int scenesShown = 0;
    Scene lastScene;
    bool hidden = false;
    bool ended = false;
    // Copy of hidden taken when EndProgram runs, so a test can tell hiding before the end from
    // hiding after it.
    bool hiddenWhenEnded = false;
    std::vector<std::string> log;

    PixelSize ClientSize() const override { return client; }
    OuterTwips OuterSize() const override { return outer; }
    Stage::ScreenMetrics Screen() const override { return screen; }
    // Their design sizes on this screen, as a real window has them.
    PixelSize ClockBoxSize(design::ClockBox box) const override {
        // Worked out from screen at each call, so a test that swaps the screen metrics gets box
        // sizes to match.
        const StageRect place = PixelsOf(design::ClockBoxOf(box).Place, screen);
        return {place.Width, place.Height};
    }

    void SetState(WindowState s) override {
        state = s;
        log.push_back(s == WindowState::Normal ? "state normal" : "state maximized");
    }
    void SetOuterWidth(double twips) override {
        outer.Width = twips;
        log.push_back("width " + Num(twips));
    }
    void SetOuterHeight(double twips) override {
        outer.Height = twips;
        log.push_back("height " + Num(twips));
    }
    void SetMenuEnabled(design::MenuItem item, bool on) override {
        enabled[item] = on;
        log.push_back(std::string(NameOf(item)) + (on ? " enabled" : " disabled"));
    }
    void MoveClockBox(design::ClockBox box, double left, double top) override {
        // The pair type is borrowed here: its first member holds left and its second holds top.
        boxPlace[box] = {left, top};
        log.push_back(std::string(design::ClockBoxOf(box).Name) + " at " + Num(left) + "," +
                      Num(top));
    }
    void FocusSprite() override { log.push_back("focus sprite"); }
    void StartTimer1() override { log.push_back("start Timer1"); }
    void ShowScene(const Scene& scene) override {
        lastScene = scene;
        ++scenesShown;
        log.push_back("show scene");
    }
    void ClearAndHide() override {
        hidden = true;
        log.push_back("clear and hide");
    }
    void EndProgram() override {
        ended = true;
        hiddenWhenEnded = hidden;
        log.push_back("end program");
    }
    void SetDateText(std::string_view utf8) override {
        dateText = utf8;
        log.push_back("date " + dateText);
    }
    void SetTimeText(std::string_view utf8) override {
        timeText = utf8;
        log.push_back("time " + timeText);
    }

    static std::string_view NameOf(design::MenuItem item) {
        for (const auto& m : design::Menu)
            if (m.Item == item) return m.Name;
        return "?";
    }

private:
    // Shortens std::to_string's six decimals for the log: 10560.000000 loses its zeros back to the
    // point and then the point itself, giving 10560, while 0.500000 gives 0.5. The erase stops at
    // the point, so zeros of the whole part stay.
    static std::string Num(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    }
};

}  // namespace mekkoro::testing

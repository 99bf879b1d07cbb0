#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "ui/device_scene.h"
#include "ui/form1.h"
#include "ui/form_window.h"
#include "ui/win32/frame_pictures.h"

namespace mekkoro::win32 {

// Form1 as a native window. A stage pixel is the device-independent
// 1/96-inch pixel whatever the monitor: the scene is scaled to the
// monitor's resolution here and nowhere else, so the walker sees the same
// window at any dpi.
class Win32Form final : public FormWindow {
public:
    Win32Form(HINSTANCE instance, FramePictures& frames);
    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;
    ~Win32Form() override;

    // Creates the window and all its controls, hidden, and starts Timer2.
    bool Create();
    // From now on the window's events go to the form's handlers.
    void Attach(Form1& form) { form_ = &form; }
    // The first showing; the first Resize comes with it.
    void Show(int showCommand);
    // Tab and Shift+Tab move the keyboard focus in the design's tab order.
    // The message loop offers every message; true means it was handled.
    bool MoveFocusOnTab(const MSG& message);

    // FormWindow
    PixelSize ClientSize() const override;
    OuterTwips OuterSize() const override;
    Stage::ScreenMetrics Screen() const override;
    PixelSize ClockBoxSize(design::ClockBox box) const override;
    void SetState(WindowState state) override;
    void SetOuterWidth(double twips) override;
    void SetOuterHeight(double twips) override;
    void SetMenuEnabled(design::MenuItem item, bool enabled) override;
    void MoveClockBox(design::ClockBox box, double left, double top) override;
    void FocusSprite() override;
    void StartTimer1() override;
    void ShowScene(const Scene& scene) override;
    void ClearAndHide() override;
    void EndProgram() override;

    // ClockBoxes
    void SetDateText(std::string_view utf8) override;
    void SetTimeText(std::string_view utf8) override;

private:
    static LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SpriteProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMain(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnSprite(UINT message, WPARAM wParam, LPARAM lParam);

    bool CreateControls();
    void FitClientArea();
    void ApplyDpi();
    void ShowIconsForDpi();
    void PaintStage(HDC target, const RECT& area) const;
    void PlaceSpriteBox(const DeviceRect& place);
    void OnCommand(unsigned id);

    double Scale() const;  // device pixels per stage pixel
    int Px(double stagePixels) const;
    HWND BoxWindow(design::ClockBox box) const;
    HWND WindowOf(design::Control control) const;

    HINSTANCE instance_;
    FramePictures& frames_;
    Form1* form_ = nullptr;

    HWND main_ = nullptr;
    HWND sprite_ = nullptr;
    HWND date_ = nullptr;
    HWND time_ = nullptr;
    HWND lastFocus_ = nullptr;
    HMENU menu_ = nullptr;
    HFONT dateFont_ = nullptr;
    HFONT timeFont_ = nullptr;
    HBRUSH dateBrush_ = nullptr;
    HBRUSH timeBrush_ = nullptr;
    HICON smallIcon_ = nullptr;  // the caption's, for dpi_
    HICON bigIcon_ = nullptr;    // the task switcher's, for dpi_
    UINT dpi_ = 96;

    // Where Form1 last put the clock boxes, in stage pixels, so that a dpi
    // change can put them back at the new scale.
    struct StagePoint {
        double Left, Top;
    };
    StagePoint datePlace_;
    StagePoint timePlace_;

    std::optional<Scene> scene_;        // the last one shown, for a change of dpi
    std::optional<DeviceScene> shown_;  // what is on screen
    bool showing_ = false;        // Resize runs only from the first showing on
    bool resized_ = false;
};

}  // namespace mekkoro::win32

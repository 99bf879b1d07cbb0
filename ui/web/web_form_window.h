#pragma once

#include <optional>
#include <string_view>

#include "ui/form_window.h"
#include "ui/scene.h"
#include "ui/web/page_painter.h"

namespace mekkoro {
class Form1;
}

namespace mekkoro::web {

// Form1's window on the page: its frame, caption and menu bar, its size
// and state, the clock boxes; the stage inside it is the painter's. Sizes
// are CSS pixels, which are the stage's pixels; the page's
// devicePixelRatio only enters where the painter's scene is worked out.
// The page side is Module.page (mekkoro-window.js).
class WebFormWindow final : public FormWindow {
public:
    WebFormWindow();

    // The form whose Resize each change of the client area raises.
    void Attach(Form1& form) { form_ = &form; }

    // The browser's viewport or device pixel ratio changed.
    void ViewportChanged();
    void ScaleChanged();

    // The user dragged the frame to this outer size (CSS pixels), or
    // maximised or restored the window from its caption: the window
    // changes, SizeLevel and the size items do not.
    void UserResize(double width, double height);
    void UserToggleMaximized();

    // FormWindow: ui/form_window.h says what each does.
    void SetDateText(std::string_view utf8) override;
    void SetTimeText(std::string_view utf8) override;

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

    PagePainter& Painter() { return painter_; }

private:
    PixelSize Outer() const;  // CSS pixels
    // Lays the window out anew and raises Resize if the client area changed.
    void Relayout();

    Form1* form_ = nullptr;
    WindowState state_ = WindowState::Normal;
    PixelSize normalOuter_;  // kept while maximised, as a restored window returns to it
    PixelSize client_;
    std::optional<Scene> scene_;  // worked out again when the pixel ratio changes
    PagePainter painter_;
};

}  // namespace mekkoro::web

/*
 * Keeps the window's outer size, state and client area, and tells the page to draw what follows
 * from them. Changes of size or state go through Relayout, which works out the outer size, sends
 * the layout, derives the client area and, when that differs from the last one, resizes the
 * painter and raises the form's Resize. Scenes take another path: ShowScene keeps a copy and hands
 * the painter a version in device pixels. Until Attach is called, a change of size raises no
 * Resize.
 */
#include "ui/web/web_form_window.h"

#include <emscripten.h>

#include <algorithm>

#include "ui/form1.h"
#include "ui/web/page_frame.h"

namespace {

EM_JS(void, mk_js_set_text, (int box, const char* utf8, int length), {
    Module.page.setText(box, UTF8ToString(utf8, length));
});
EM_JS(double, mk_js_viewport_width, (), { return Module.page.viewportWidth(); });
EM_JS(double, mk_js_viewport_height, (), { return Module.page.viewportHeight(); });
EM_JS(void, mk_js_layout, (double outerWidth, double outerHeight, int maximized), {
    Module.page.layout(outerWidth, outerHeight, maximized != 0);
});
EM_JS(void, mk_js_menu, (int item, int enabled), { Module.page.setMenuEnabled(item, enabled != 0); });
EM_JS(void, mk_js_move_box, (int box, double left, double top, double width, double height), {
    Module.page.placeBox(box, left, top, width, height);
});
EM_JS(void, mk_js_focus_sprite, (), { Module.page.focusSprite(); });
EM_JS(void, mk_js_start_timer1, (), { Module.page.startTimer1(); });
EM_JS(void, mk_js_hide, (), { Module.page.hide(); });
EM_JS(void, mk_js_end, (), { Module.page.end(); });

}  // namespace

namespace mekkoro::web {

namespace {

bool IsMaximized(WindowState state) { return state == WindowState::Maximized; }

}  // namespace

// The frame is added to the design's client area: 4 + 4 = 8 pixels in width and 20 + 20 + 8 = 48
// in height. No form is attached yet, so the page and the painter are set up here without a
// Resize.
WebFormWindow::WebFormWindow()
    : normalOuter_{design::ClientWidth / frame::TwipsPerPixel + frame::ChromeWidth(false),
                   design::ClientHeight / frame::TwipsPerPixel + frame::ChromeHeight(false)} {
    const PixelSize outer = Outer();
    client_ = {outer.Width - frame::ChromeWidth(false), outer.Height - frame::ChromeHeight(false)};
    mk_js_layout(outer.Width, outer.Height, 0);
    painter_.Resize(client_);
    painter_.Upload();
}

PixelSize WebFormWindow::Outer() const {
    if (IsMaximized(state_)) return {mk_js_viewport_width(), mk_js_viewport_height()};
    return normalOuter_;
}

void WebFormWindow::Relayout() {
    const bool maximized = IsMaximized(state_);
    const PixelSize outer = Outer();
    mk_js_layout(outer.Width, outer.Height, maximized ? 1 : 0);
    // A maximised 1000 x 700 viewport leaves 1000 x 660, since just the caption and menu are taken
    // off. The area stops at zero when the viewport is smaller than the frame.
    const PixelSize client{std::max(0.0, outer.Width - frame::ChromeWidth(maximized)),
                           std::max(0.0, outer.Height - frame::ChromeHeight(maximized))};
    // client_ is stored before Resize is raised, so a form that changes the size from within it
    // meets the new value, and a nested call that changes nothing ends here.
    if (client.Width == client_.Width && client.Height == client_.Height) return;
    client_ = client;
    painter_.Resize(client_);
    if (form_ != nullptr) form_->Resize();
}

void WebFormWindow::ViewportChanged() {
    if (IsMaximized(state_)) Relayout();
}

void WebFormWindow::ScaleChanged() {
    // The scene is in stage pixels, so it can be worked out again at the new ratio without waiting
    // for a tick.
    if (scene_) ShowScene(*scene_);
    if (form_ != nullptr) form_->Resize();  // puts the clock boxes on the new device grid
}

void WebFormWindow::UserResize(double width, double height) {
    if (IsMaximized(state_)) return;
    // Never smaller than the frame itself.
    normalOuter_ = {std::max(width, frame::ChromeWidth(false)),
                    std::max(height, frame::ChromeHeight(false))};
    Relayout();
}

void WebFormWindow::UserToggleMaximized() {
    state_ = IsMaximized(state_) ? WindowState::Normal : WindowState::Maximized;
    Relayout();
}

void WebFormWindow::SetDateText(std::string_view utf8) {
    mk_js_set_text(0, utf8.data(), static_cast<int>(utf8.size()));
}

void WebFormWindow::SetTimeText(std::string_view utf8) {
    mk_js_set_text(1, utf8.data(), static_cast<int>(utf8.size()));
}

PixelSize WebFormWindow::ClientSize() const { return client_; }

OuterTwips WebFormWindow::OuterSize() const {
    const PixelSize outer = Outer();
    return {outer.Width * frame::TwipsPerPixel, outer.Height * frame::TwipsPerPixel};
}

Stage::ScreenMetrics WebFormWindow::Screen() const {
    // The viewport is the page's screen: a maximised window fills it.
    return {frame::TwipsPerPixel, frame::TwipsPerPixel,
            mk_js_viewport_width() * frame::TwipsPerPixel};
}

PixelSize WebFormWindow::ClockBoxSize(design::ClockBox box) const {
    const StageRect place = PixelsOf(design::ClockBoxOf(box).Place, Screen());
    return {place.Width, place.Height};
}

void WebFormWindow::SetState(WindowState state) {
    state_ = state;
    Relayout();
}

// While maximised this changes just the size to return to: Outer answers with the viewport, and
// the client area stays as it was.
void WebFormWindow::SetOuterWidth(double twips) {
    normalOuter_.Width = twips / frame::TwipsPerPixel;
    Relayout();
}

void WebFormWindow::SetOuterHeight(double twips) {
    normalOuter_.Height = twips / frame::TwipsPerPixel;
    Relayout();
}

void WebFormWindow::SetMenuEnabled(design::MenuItem item, bool enabled) {
    mk_js_menu(static_cast<int>(item), enabled ? 1 : 0);
}

void WebFormWindow::MoveClockBox(design::ClockBox box, double left, double top) {
    const PixelSize size = ClockBoxSize(box);
    // On the stage's device grid, as the sprite box is.
    const double scale = painter_.SceneScale();
    // Rounded to device pixels, then divided back into CSS pixels: at a scale of 1.5, device pixel
    // 151 is sent as 151 / 1.5 = 100.67.
    const DeviceRect place = ToDevice(StageRect{left, top, size.Width, size.Height}, scale);
    mk_js_move_box(box == design::ClockBox::Date ? 0 : 1, place.Left / scale, place.Top / scale,
                   place.Width() / scale, place.Height() / scale);
}

void WebFormWindow::FocusSprite() { mk_js_focus_sprite(); }

void WebFormWindow::StartTimer1() { mk_js_start_timer1(); }

// SceneScale has to be read before Show, because the painter stores the scale it last read as this
// scene's.
void WebFormWindow::ShowScene(const Scene& scene) {
    scene_ = scene;
    painter_.Show(DeviceSceneOf(scene, painter_.SceneScale()));
}

void WebFormWindow::ClearAndHide() { mk_js_hide(); }

void WebFormWindow::EndProgram() { mk_js_end(); }

}  // namespace mekkoro::web

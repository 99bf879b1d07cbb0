// The core's entry points for the page: one window per module instance,
// each event raised by mekkoro-window.js one at a time.

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <optional>

#include "ui/form1.h"
#include "ui/web/draw_log.h"
#include "ui/web/page_clock.h"
#include "ui/web/web_form_window.h"

namespace {

using namespace mekkoro;

// The form is built from the window, the random source and the clock, so those must be declared
// before it: members are made in this order and destroyed in reverse.
struct Program {
    web::DrawLog random;
    web::PageClock clock;
    web::WebFormWindow window;
    Form1 form{window, random, clock};
    bool ended = false;

    // The window has already laid itself out once in its own constructor, so that first layout
    // raises no Resize. Later ones reach the form through the pointer set here.
    Program() { window.Attach(form); }
};

// Empty until mk_create fills it. The program is built in place and not moved afterwards, which
// keeps the window's pointer to the form good.
std::optional<Program>& program() {
    static std::optional<Program> instance;
    return instance;
}

// False before mk_create and again after mk_unload; the entry points that raise an event do
// nothing then.
bool Running() { return program() && !program()->ended; }

// The walker, the stage and the last step's draws, in the order the page's
// test hook names them.
std::array<double, 44> state;

}  // namespace

extern "C" {

// A second call keeps the program there is, even one that has ended.
EMSCRIPTEN_KEEPALIVE void mk_create() {
    if (!program()) program().emplace();
}

EMSCRIPTEN_KEEPALIVE void mk_load() {
    if (!Running()) return;
    program()->random.Clear();
    program()->form.Load();
}

EMSCRIPTEN_KEEPALIVE void mk_resize() {
    if (Running()) program()->form.Resize();
}

// The draws are cleared before the tick, so that they are this tick's alone. mk_tick2 leaves them,
// so a clock tick in between does not lose them.
EMSCRIPTEN_KEEPALIVE void mk_tick1() {
    if (!Running()) return;
    program()->random.Clear();
    program()->form.Timer1Tick();
}

EMSCRIPTEN_KEEPALIVE void mk_tick2() {
    if (Running()) program()->form.Timer2Tick();
}

EMSCRIPTEN_KEEPALIVE void mk_click(int item) {
    if (Running() && item >= 0 && item < static_cast<int>(design::Menu.size()))
        program()->form.Click(static_cast<design::MenuItem>(item));
}

EMSCRIPTEN_KEEPALIVE void mk_viewport_changed() {
    if (Running()) program()->window.ViewportChanged();
}

EMSCRIPTEN_KEEPALIVE void mk_scale_changed() {
    if (Running()) program()->window.ScaleChanged();
}

EMSCRIPTEN_KEEPALIVE void mk_user_resize(double width, double height) {
    if (Running()) program()->window.UserResize(width, height);
}

EMSCRIPTEN_KEEPALIVE void mk_user_toggle_maximized() {
    if (Running()) program()->window.UserToggleMaximized();
}

// For the browser tests: every element placed anew, to hold against what
// the ticks placed one change at a time.
EMSCRIPTEN_KEEPALIVE void mk_redraw() {
    if (Running()) program()->window.Painter().Redraw();
}

// Marked as ended before Unload runs, so an event raised from within it already finds Running
// false.
EMSCRIPTEN_KEEPALIVE void mk_unload() {
    if (!Running()) return;
    program()->ended = true;
    program()->form.Unload();
}

// The design's captions, for the page to draw.
EMSCRIPTEN_KEEPALIVE const char* mk_window_caption() { return design::Caption.data(); }

EMSCRIPTEN_KEEPALIVE const char* mk_menu_caption(int item) {
    if (item < 0 || item >= static_cast<int>(design::Menu.size())) return "";
    return design::Menu[static_cast<std::size_t>(item)].Caption.data();
}

// Null before mk_create, but still answered after mk_unload. The pointer leads into one static
// array, which the next call overwrites.
EMSCRIPTEN_KEEPALIVE const double* mk_state() {
    if (!program()) return nullptr;
    const Walker& w = program()->form.walker();
    const Stage& s = program()->form.stage();
    const std::vector<float>& draws = program()->random.Draws();
    double* out = state.data();
    for (double v : {double(w.PosX), double(w.Phase), double(w.AreaWidth), double(w.Mode),
                     double(w.IdleCycles), double(w.Gait), double(w.Speed), double(w.AreaHeight),
                     double(w.VelY), double(w.LaunchTop), double(w.CannonRequest),
                     double(w.JumpRequest), double(w.FallRequest), s.Mekkoro.Left, s.Mekkoro.Top,
                     s.Mekkoro.Width, s.Mekkoro.Height, double(s.Mekkoro.Frame), s.Cannon1.Top,
                     s.Cannon1.Height, double(s.Cannon1.Visible), s.Cannon2.Left, s.Cannon2.Top,
                     s.Cannon2.Width, s.Cannon2.Height, double(s.Cannon2.Visible),
                     s.Form1.OuterWidth, s.Form1.OuterHeight, s.Screen.TwipsPerPixelX,
                     s.Screen.TwipsPerPixelY, s.Screen.Width,
                     double(program()->form.SizeLevel()), program()->window.OuterSize().Width,
                     program()->window.OuterSize().Height, double(draws.size())})
        *out++ = v;
    // 35 values are written above, so 44 - 35 = 9 places are left for draws. The 35th is the full
    // number of draws, even when more than nine were made; places past the last draw keep what an
    // earlier call wrote.
    const std::size_t room = static_cast<std::size_t>(state.data() + state.size() - out);
    for (std::size_t i = 0; i < std::min(room, draws.size()); ++i) *out++ = draws[i];
    return state.data();
}

}  // extern "C"

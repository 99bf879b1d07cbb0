/*
 * Hands device scenes to the page's painter as flat lists of 28 integers. SceneScale reads the
 * page's ratio and keeps it, Show stores that ratio with the scene, and Send passes both on, so
 * SceneScale has to be called before the Show that uses its scale. Redraw sends the stored pair
 * again with the whole flag set.
 */
#include "ui/web/page_painter.h"

#include <emscripten.h>

#include "ui/design.h"

namespace {

EM_JS(double, mk_js_scene_scale, (), { return Module.page.painter.sceneScale(); });
EM_JS(void, mk_js_upload, (int count), { Module.page.painter.upload(count); });
EM_JS(void, mk_js_resize, (double width, double height), {
    Module.page.painter.resize(width, height);
});
// The pointer is a byte address, so >> 2 makes it an index of 32-bit integers. The subarray is a
// view of the core's memory, not a copy.
EM_JS(void, mk_js_show, (const int* places, double scale, int whole), {
    Module.page.painter.show(HEAP32.subarray(places >> 2, (places >> 2) + 28), scale, whole != 0);
});

}  // namespace

namespace mekkoro::web {

namespace {

int* Put(int* out, const DeviceRect& r) {
    *out++ = r.Left;
    *out++ = r.Top;
    *out++ = r.Right;
    *out++ = r.Bottom;
    return out;
}

}  // namespace

double PagePainter::SceneScale() {
    scale_ = mk_js_scene_scale();
    return scale_;
}

void PagePainter::Upload() { mk_js_upload(design::FrameCount); }

void PagePainter::Resize(PixelSize client) { mk_js_resize(client.Width, client.Height); }

void PagePainter::Show(const DeviceScene& scene) {
    shown_ = scene;
    shownScale_ = scale_;
    Send(scene, false);
}

void PagePainter::Redraw() {
    if (shown_) Send(*shown_, true);
}

// In the order mekkoro-window.js reads them; at the scale the scene was
// worked out for, even where a Redraw comes after the ratio changed.
void PagePainter::Send(const DeviceScene& scene, bool whole) {
    // 1 + 4 + 4 + 1 + 4 + 4 + 1 + 4 + 4 + 1 = 28, the length the page's subarray takes. An absent
    // cannon part still fills its eight places, so later ones do not shift.
    int places[28] = {};
    int* out = places;
    *out++ = scene.Frame;
    out = Put(out, scene.Sprite);
    out = Put(out, scene.Picture);
    *out++ = scene.Cannon1 ? 1 : 0;
    out = Put(out, scene.Cannon1 ? scene.Cannon1->Oval : DeviceRect{});
    out = Put(out, scene.Cannon1 ? scene.Cannon1->Shown : DeviceRect{});
    *out++ = scene.Cannon2 ? 1 : 0;
    out = Put(out, scene.Cannon2 ? scene.Cannon2->Border : DeviceRect{});
    out = Put(out, scene.Cannon2 ? scene.Cannon2->Inside : DeviceRect{});
    *out++ = scene.BorderWidth;
    mk_js_show(places, shownScale_, whole ? 1 : 0);
}

}  // namespace mekkoro::web

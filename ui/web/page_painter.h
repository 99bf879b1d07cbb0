#pragma once

// The stage drawn by the browser.
//
// Where: elements of the window's shadow root, made and placed by the
// page's painter (PagePainter in mekkoro-window.js): the black client
// area, which clips the beam (an element with its inside as a child) and
// the sprite box; the box clips the ten frames, each an <img> on a layer
// of its own, and the glow, an oval element. Every place is a transform
// and a size in CSS pixels, a whole number of device pixels over
// devicePixelRatio. The browser fetches the frames itself and picks each
// one's 1x or 2x source (srcset); its compositor does the rest.
//
// One ordinary tick: the ratio read from the page, then one call into it
// with the device scene as 28 integers; the page writes the transform and
// size of only the elements whose places changed, and moves the class
// "on" from one frame to the next where the frame changed. Nothing comes
// back, and no pixel is painted anew: the browser moves and shows layers.
//
// Why it does not paint what RepaintBetween names: it paints no pixels
// but places whole elements, so the page compares each element's place
// with the one it last wrote. At a new pixel ratio the same device
// numbers stand for other CSS pixels, so the page places everything anew.
//
// Fallbacks: none within the page, and no switch. Where WebAssembly
// cannot run there is no painter: the element shows one line saying so.

#include <optional>

#include "ui/device_scene.h"
#include "ui/form_window.h"

namespace mekkoro::web {

class PagePainter {
public:
    // Device pixels per stage pixel: the page's devicePixelRatio, a stage
    // pixel being a CSS pixel. Show takes scenes at the scale it last gave.
    double SceneScale();

    // Makes the ten frame pictures on the page, none shown: until the
    // first Show the sprite box is black. One call serves every scale,
    // since the browser picks each picture's source as the ratio changes.
    void Upload();

    // The client area's size, in CSS pixels: the page lays out in those
    // and leaves the device pixels to the browser.
    void Resize(PixelSize client);

    // Brings the page up to date with `scene`: only the
    // elements whose places changed are written.
    void Show(const DeviceScene& scene);

    // Places every element of the last scene again, changed or not: what
    // a first Show of it gives.
    void Redraw();

    // What the page was last told to show.
    const std::optional<DeviceScene>& Shown() const { return shown_; }

private:
    void Send(const DeviceScene& scene, bool whole);

    double scale_ = 1;  // as SceneScale last read it
    std::optional<DeviceScene> shown_;
    double shownScale_ = 1;
};

}  // namespace mekkoro::web

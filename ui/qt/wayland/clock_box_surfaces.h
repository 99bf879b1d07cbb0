#pragma once

// The Wayland half of the clock-box copies (ClockBoxCopies takes the
// pictures from Qt): each copy on a surface of its own on the stage's
// ground, in front of everything else there, with two buffers taken in
// turn and made again when the box's size changes. While the compositor
// reads both, the picture waits for the next tick. It shows with the
// ground's commit. Each picture keeps the buffer scale it was taken at, so
// that a change of scale moves or resizes no copy until Qt has painted
// the box at the new one.

#include <QImage>
#include <QPoint>

#include "ui/qt/wayland/shm_pool.h"
#include "ui/qt/wayland/stage_surface.h"

namespace mekkoro::qt {

class CompositorGlobals;

class ClockBoxSurface {
public:
    // Made after every other surface on `ground` that is there from the
    // start, so that it lies in front of them.
    ClockBoxSurface(const CompositorGlobals& globals, wl_surface* ground);

    // The latest picture, in device pixels of buffer scale `scale` (null
    // hides the copy), its top-left at `at` in those pixels of the client
    // area.
    void Take(const QImage& picture, QPoint at, int scale);
    // Whether a picture waits for a buffer the compositor has let go of.
    bool Waiting() const { return waiting_; }
    // Sends the latest picture where a buffer is free, and commits the
    // ground so that it shows.
    void Send(wl_surface* ground);

private:
    const CompositorGlobals& globals_;
    StageSurface surface_;
    BufferPair buffers_;
    RetiredBuffers retired_;
    QImage picture_;  // the latest; null hides the copy
    QPoint at_;
    int scale_ = 1;      // the latest picture's
    int sentScale_ = 1;  // the surface's
    bool waiting_ = false;
    bool mapped_ = false;
};

}  // namespace mekkoro::qt

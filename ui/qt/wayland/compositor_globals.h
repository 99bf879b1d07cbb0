#pragma once

// The compositor's globals the Wayland stage needs, bound on an event
// queue of the stage's own, so that Qt's dispatching is left alone: Qt
// dispatches its own queue on its threads, this one is looked at only by
// the stage, on the main thread. All of it goes with this object.

#include <memory>

#include <wayland-client.h>

struct wp_viewporter;

namespace mekkoro::qt {

class CompositorGlobals {
public:
    // Subsurfaces (wl_compositor 4 or later, wl_subcompositor) and shared
    // memory on `display`, with the viewporter where the stage may cut
    // frames with it; nothing where the compositor does not answer or
    // lacks one of the first three.
    static std::unique_ptr<CompositorGlobals> Bind(wl_display* display);
    ~CompositorGlobals();
    CompositorGlobals(const CompositorGlobals&) = delete;
    CompositorGlobals& operator=(const CompositorGlobals&) = delete;

    wl_display* Display = nullptr;
    wl_event_queue* Queue = nullptr;
    wl_compositor* Compositor = nullptr;
    wl_subcompositor* Subcompositor = nullptr;
    wl_shm* Shm = nullptr;
    // None where the stage composes wherever it must cut: no protocol
    // code built in, none offered, a wlroots compositor (below), or
    // MEKKORO_STAGE_COMPOSES set to anything but empty (a test's way to
    // see the composed sprite box on a compositor that could cut).
    wp_viewporter* Viewporter = nullptr;
    // sway 1.7 (wlroots 0.15) drawing with pixman shows a cut surface from
    // its buffer's corner, whatever the source's offset; its renderer
    // cannot be asked for, so wlroots' compositors, known by a global of
    // theirs, get the composed way.
    bool Wlroots = false;

    // Handles what the compositor has sent to the stage's queue.
    void DispatchPending() { wl_display_dispatch_queue_pending(Display, Queue); }
    void Flush() { wl_display_flush(Display); }
    // Whether the compositor takes what is sent: false while the socket
    // takes no more of what waits in libwayland's buffer (a stopped or
    // busy compositor). The stage then sends nothing, since a request
    // that finds that buffer full ends the connection; the scene waits.
    bool Reading();
    // Waits until the compositor has dealt with every request sent so far.
    void Roundtrip() { wl_display_roundtrip_queue(Display, Queue); }

private:
    CompositorGlobals() = default;

    wl_display* wrapper_ = nullptr;  // the display, on the stage's queue
    wl_registry* registry_ = nullptr;
};

}  // namespace mekkoro::qt

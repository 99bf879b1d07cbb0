/*
 * Gives every frame a surface that keeps its buffer, so that a tick is mostly subsurface requests:
 * one position for all of them and one change of order for the frame shown. Show compares the box
 * and the frame with what it last sent (size_, at_, top_) and sends only what differs. Positions
 * and order take effect with the parent's next commit, which Show leaves to its caller.
 */
#include "ui/qt/wayland/frames_moved_whole.h"

#include <climits>

#include "ui/qt/wayland/compositor_globals.h"
#include "ui/qt/wayland/frame_store.h"

namespace mekkoro::qt {

FramesMovedWhole::FramesMovedWhole(const CompositorGlobals& globals, wl_surface* ground, int scale) {
    wl_region* all = wl_compositor_create_region(globals.Compositor);
    wl_region_add(all, 0, 0, INT32_MAX, INT32_MAX);
    for (auto& surface : surfaces_) {
        surface = std::make_unique<StageSurface>(globals, ground, false);
        // Opaque: the compositor draws nothing of what they cover.
        wl_surface_set_opaque_region(surface->Surface(), all);
    }
    // The compositor copies a region when it is set, so one serves all the surfaces and can go at
    // once.
    wl_region_destroy(all);
    SetScale(scale);
}

void FramesMovedWhole::SetScale(int scale) {
    for (auto& surface : surfaces_) wl_surface_set_buffer_scale(surface->Surface(), scale);
}

void FramesMovedWhole::Show(int k, const QRect& box, FrameStore& store, wl_surface* ground,
                            int scale) {
    if (!attached_ || restack_ || size_ != box.size()) {
        for (int f = 0; f < design::FrameCount; ++f) {
            StageSurface& frame = At(f);
            wl_surface_attach(frame.Surface(), store.FrameBuffer(f, box.size()), 0, 0);
            wl_surface_damage_buffer(frame.Surface(), 0, 0, box.width(), box.height());
            wl_surface_commit(frame.Surface());
        }
        size_ = box.size();
        attached_ = true;
        // No box lies there, so the position is sent again below even if the box has not moved.
        at_ = QPoint(INT_MIN, INT_MIN);
    }
    if (box.topLeft() != at_) {
        at_ = box.topLeft();
        // Positions are in surface units: x 30 at scale 2 is sent as 15.
        for (auto& frame : surfaces_)
            wl_subsurface_set_position(frame->Subsurface(), box.x() / scale, box.y() / scale);
    }
    if (restack_) {
        // Each goes just above the ground, so the first of them ends
        // highest; then the one shown above that.
        int highest = -1;
        for (int f = 0; f < design::FrameCount; ++f) {
            if (f == k) continue;
            wl_subsurface_place_above(At(f).Subsurface(), ground);
            // With k = 0, frame 1 goes above the ground first and each later frame slips in
            // beneath it, so 1 ends highest.
            if (highest < 0) highest = f;
        }
        wl_subsurface_place_above(At(k).Subsurface(), At(highest).Surface());
        restack_ = false;
    } else if (k != top_) {
        wl_subsurface_place_above(At(k).Subsurface(), At(top_).Surface());
    }
    top_ = k;
}

void FramesMovedWhole::Detach() {
    if (!attached_) return;
    for (auto& frame : surfaces_) {
        wl_surface_attach(frame->Surface(), nullptr, 0, 0);
        wl_surface_commit(frame->Surface());
    }
    // size_ stays, so this flag alone makes the next Show attach the buffers again.
    attached_ = false;
}

}  // namespace mekkoro::qt

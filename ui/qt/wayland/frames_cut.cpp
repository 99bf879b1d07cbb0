#include "ui/qt/wayland/frames_cut.h"

#include <climits>

#include "ui/qt/wayland/compositor_globals.h"
#include "ui/qt/wayland/frame_store.h"

namespace mekkoro::qt {

FramesCut::FramesCut(const CompositorGlobals& globals, wl_surface* ground, int scale,
                     const QColor& glowFill)
    : globals_(globals), ground_(ground), scale_(scale), glowFill_(glowFill) {
    wl_region* all = wl_compositor_create_region(globals.Compositor);
    wl_region_add(all, 0, 0, INT32_MAX, INT32_MAX);
    for (auto& surface : surfaces_) {
        surface = std::make_unique<StageSurface>(globals, ground, true);
        // Opaque: the compositor draws nothing of what they cover.
        wl_surface_set_opaque_region(surface->Surface(), all);
        wl_surface_set_buffer_scale(surface->Surface(), scale);
    }
    wl_region_destroy(all);
}

void FramesCut::SetScale(int scale) {
    scale_ = scale;
    for (auto& surface : surfaces_) wl_surface_set_buffer_scale(surface->Surface(), scale);
    size_ = QSize();
    shownGlow_ = nullptr;
    glows_.clear();
}

void FramesCut::AttachWholeSlots(int shown, FrameStore& store) {
    const QSize slot = store.SlotSize();
    if (size_ == slot) return;
    for (int f = 0; f < design::FrameCount; ++f) {
        StageSurface& frame = At(f);
        wl_surface_attach(frame.Surface(), store.SlotBuffer(f), 0, 0);
        wl_surface_damage_buffer(frame.Surface(), 0, 0, slot.width(), slot.height());
        frame.At = QPoint(INT_MIN, INT_MIN);
        frame.Cut = QRect();
        if (f != shown) Tuck(frame);  // the shown one is cut by the caller
    }
    size_ = slot;
    shown_ = -1;
}

void FramesCut::Tuck(StageSurface& surface) {
    wl_subsurface_place_below(surface.Subsurface(), ground_);
    Move(surface, QPoint(0, 0), QRect(0, 0, scale_, scale_));
}

// weston draws a surface that was hidden beneath another and comes up
// only where it is damaged, so `raised` damages it whole (damage brings
// nothing back; only an attached buffer does).
void FramesCut::Move(StageSurface& surface, QPoint at, const QRect& cut, bool raised) {
    if (surface.At != at) {
        surface.At = at;
        wl_subsurface_set_position(surface.Subsurface(), at.x() / scale_, at.y() / scale_);
    }
    if (surface.Cut != cut || raised) {
        surface.Cut = cut;
        surface.CutTo(cut, scale_);
        wl_surface_damage(surface.Surface(), 0, 0, cut.width() / scale_, cut.height() / scale_);
        wl_surface_commit(surface.Surface());
    }
}

GlowSurface* FramesCut::GlowFor(const QRect& oval) {
    const QPoint offset = GlowOffsetOf(oval, scale_);
    for (const auto& glow : glows_)
        if (glow->Oval == oval.size() && glow->Offset == offset) return glow.get();
    // A shot shows a few sizes, so a few are kept.
    if (glows_.size() >= 8) return nullptr;
    // Shown as soon as it is made: its first commit is its first cut.
    auto glow = std::make_unique<GlowSurface>(globals_, ground_, oval, scale_, glowFill_);
    if (!glow->Ok()) return nullptr;
    glows_.push_back(std::move(glow));
    return glows_.back().get();
}

void FramesCut::Show(int k, const QRect& box, const QRect& cut, GlowSurface* glow,
                     const QRect& oval, const QRect& glowShown, FrameStore& store) {
    AttachWholeSlots(k, store);
    const bool raised = k != shown_;
    if (raised) {
        if (shown_ >= 0) Tuck(At(shown_));
        wl_subsurface_place_above(At(k).Subsurface(), ground_);
        shown_ = k;
    }
    // In the slot the frame lies Lead() in from its corner.
    Move(At(k), cut.topLeft(), cut.translated(FrameStore::Lead(scale_) - box.topLeft()), raised);
    if (glow != nullptr) ShowGlow(*glow, oval, glowShown);
    else TuckGlow();
}

// `visible` is what of the glow lies in the sprite box and the client
// area, rounded out to whole pixels of the compositor's scale (the buffer
// is clear around the oval).
void FramesCut::ShowGlow(GlowSurface& glow, const QRect& oval, const QRect& visible) {
    const QPoint origin = oval.topLeft() - glow.Offset;
    const bool raised = &glow != shownGlow_;
    if (raised) {
        TuckGlow();
        wl_subsurface_place_above(glow.Surface().Subsurface(), At(shown_).Surface());
        shownGlow_ = &glow;
    }
    Move(glow.Surface(), visible.topLeft(), visible.translated(-origin), raised);
}

void FramesCut::TuckGlow() {
    if (shownGlow_ == nullptr) return;
    wl_subsurface_place_below(shownGlow_->Surface().Subsurface(), ground_);
    Move(shownGlow_->Surface(), QPoint(0, 0), QRect(0, 0, scale_, scale_));
    shownGlow_ = nullptr;
}

void FramesCut::TuckAll() {
    TuckGlow();
    if (shown_ >= 0) Tuck(At(shown_));
    shown_ = -1;
}

}  // namespace mekkoro::qt

#include "ui/qt/wayland/wayland_stage.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/device_scene.h"
#include "ui/qt/device_rect.h"

#ifdef MEKKORO_HAVE_WAYLAND
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <wayland-client.h>

#include "ui/qt/wayland/clock_box_surfaces.h"
#include "ui/qt/wayland/compositor_globals.h"
#include "ui/qt/wayland/glow_surface.h"
#include "ui/qt/wayland/scale_steps.h"
#include "ui/qt/wayland/shm_pool.h"
#include "ui/qt/wayland/stage_surface.h"
#endif

namespace mekkoro::qt {

#ifdef MEKKORO_HAVE_WAYLAND

namespace {

// The scale of the window's buffers, which ours take too.
int BufferScale(QWindow& window) {
    return window.handle() == nullptr
               ? 1
               : std::max(1, static_cast<int>(std::lround(window.handle()->devicePixelRatio())));
}

class CompositorStage final : public WaylandStage {
public:
    CompositorStage(std::unique_ptr<CompositorGlobals> globals, const StageColours& colours)
        : globals_(std::move(globals)), fill_(colours.Fill), border_(colours.Border) {}

    ~CompositorStage() override {
        // Children before their parents, then the globals with the queue.
        boxes_ = {};
        glows_.clear();
        frameSurfaces_ = {};
        sprite_.reset();
        ground_.reset();
        retiredGround_.clear();
        retiredSprite_.clear();
        frameBuffers_.clear();
        composed_ = {};
        grounds_ = BufferPair();
        framePool_.reset();
    }

    bool Place(QWidget& client, QSize sprite) override {
        QWindow* window = client.window()->windowHandle();
        if (window == nullptr || window->handle() == nullptr) return false;
        auto* parent = static_cast<wl_surface*>(
            QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", window));
        if (parent == nullptr) return false;
        // The surfaces take the compositor's buffer scale; Qt's own scale
        // factor on top of it must be whole, so that the client area
        // starts on a whole pixel of theirs.
        scale_ = BufferScale(*window);
        const double extra = window->devicePixelRatio() / scale_;
        if (std::abs(extra - std::round(extra)) > 1e-6) return false;
        if (!MakeSpritePool(sprite)) return false;

        client_ = &client;
        ground_ = std::make_unique<StageSurface>(*globals_, parent, false);
        sprite_ = std::make_unique<StageSurface>(*globals_, Ground(), false);
        wl_region* all = wl_compositor_create_region(globals_->Compositor);
        wl_region_add(all, 0, 0, INT32_MAX, INT32_MAX);
        for (auto& frame : frameSurfaces_) {
            frame = std::make_unique<StageSurface>(*globals_, Ground(), true);
            // Opaque: the compositor draws nothing of what they cover.
            wl_surface_set_opaque_region(frame->Surface(), all);
            wl_surface_set_buffer_scale(frame->Surface(), scale_);
        }
        wl_region_destroy(all);
        // In front of the window's surface, which is opaque, so that the
        // compositor blends nothing over the stage; its own commits show
        // at once, not with Qt's.
        wl_subsurface_place_above(ground_->Subsurface(), parent);
        wl_subsurface_set_desync(ground_->Subsurface());
        // The copies of the clock boxes, made last, lie in front of all
        // else on the ground: every later surface there is put beneath
        // them (just above a frame, or below the ground) before it shows.
        for (auto& box : boxes_) box = std::make_unique<ClockBoxSurface>(*globals_, Ground(), scale_);
        wl_surface_set_buffer_scale(Ground(), scale_);
        wl_surface_set_buffer_scale(sprite_->Surface(), scale_);
        globals_->Flush();
        return true;
    }

    void Upload(std::array<QImage, design::FrameCount> images, QSize sprite) override {
        globals_->DispatchPending();
        // Frames the compositor may be showing are never drawn over: a
        // second set gets a pool of its own.
        if ((uploaded_ || sprite + Margin() != slotSize_) && !MakeSpritePool(sprite)) return;
        for (std::size_t k = 0; k < images.size(); ++k) {
            const QImage frame = images[k].convertToFormat(QImage::Format_RGB32);
            QImage slot = Slot(static_cast<int>(k));
            slot.fill(Qt::black);
            const int rows = std::min(frame.height(), sprite.height());
            const int bytes = std::min(frame.width(), sprite.width()) * 4;
            for (int y = 0; y < rows; ++y) std::memcpy(slot.scanLine(y), frame.constScanLine(y), bytes);
        }
        uploaded_ = true;
        spriteDirty_ = true;
        SendChanges();
    }

    void Resize(QSize device) override {
        if (device.isEmpty()) return;
        if (ground_ == nullptr) {
            size_ = device;
            return;
        }
        globals_->DispatchPending();
        LeaveReferencePicture();
        // Where the client area starts on the window's surface: past the
        // frame Qt draws there and the menu bar. The subsurface's place
        // takes effect with the window's next commit, which the resize
        // brings.
        QWidget* top = client_->window();
        QWindow* window = top->windowHandle();
        const qreal ratio = window->devicePixelRatio();
        // Moved to an output of another scale: the surfaces follow Qt's.
        if (const int scale = BufferScale(*window); scale != scale_) {
            scale_ = scale;
            wl_surface_set_buffer_scale(Ground(), scale_);
            wl_surface_set_buffer_scale(sprite_->Surface(), scale_);
            for (auto& frame : frameSurfaces_) wl_surface_set_buffer_scale(frame->Surface(), scale_);
            for (auto& box : boxes_) box->SetScale(scale_);
            // Cuts are in surface coordinates: the frames are cut afresh,
            // and the glows drawn again at their new sizes.
            framesSize_ = QSize();
            shownGlow_ = nullptr;
            glows_.clear();
            grounds_.Retire(retiredGround_);
            spriteDirty_ = true;
        }
        const QMargins frame = window->frameMargins();
        const QPoint at = client_->mapTo(top, QPoint(0, 0)) + QPoint(frame.left(), frame.top());
        const QPoint origin(ToDevice(at.x(), ratio) / scale_, ToDevice(at.y(), ratio) / scale_);
        if (origin != origin_) {
            origin_ = origin;
            wl_subsurface_set_position(ground_->Subsurface(), origin.x(), origin.y());
        }
        const QSize buffer(UpToStep(device.width(), scale_), UpToStep(device.height(), scale_));
        if (buffer != grounds_.Size()) {
            if (!grounds_.Make(globals_->Shm, buffer, retiredGround_)) return;
            groundDirty_ = true;
        }
        if (device != size_) {
            size_ = device;
            groundDirty_ = true;
            // What the sprite shows may be cut differently now.
            spriteDirty_ = true;
        }
        SendChanges();
    }

    void ShowClockBox(design::ClockBox box, const QImage& picture, QPoint at) override {
        if (ground_ == nullptr) return;
        globals_->DispatchPending();
        ClockBoxSurface& copy = *boxes_[box == design::ClockBox::Date ? 0 : 1];
        copy.Take(picture, at);
        if (!globals_->Reading()) return;  // it waits for the next tick
        copy.Send(Ground(), scale_);
        globals_->Flush();
    }

    void Show(const DeviceScene& scene) override {
        globals_->DispatchPending();
        SendWaitingBoxes();
        LeaveReferencePicture();
        latest_ = SurfaceSceneOf(scene);
        SendChanges();
    }

    // Composed whole, whatever the compositor could do: the picture the
    // tests hold the ordinary ways against. It stays until the next Show
    // or Resize.
    void Redraw() override {
        globals_->DispatchPending();
        groundDirty_ = true;
        spriteDirty_ = true;
        restack_ = true;  // and the frames attached again, whole
        reference_ = true;
        SendChanges();
    }

    void Settle() override {
        globals_->Flush();
        globals_->Roundtrip();
        // What waited for a buffer the compositor has let go of since.
        const bool boxWaits = ground_ != nullptr && (boxes_[0]->Waiting() || boxes_[1]->Waiting());
        if (latest_ != shown_ || groundDirty_ || spriteDirty_ || boxWaits) {
            SendWaitingBoxes();
            SendChanges();
            globals_->Roundtrip();
        }
    }

private:
    // The device scene as the surfaces show it; empty rectangles are
    // hidden shapes. It is compared here by surface, not by repaint
    // rectangles (the header says why).
    struct SurfaceScene {
        int Frame = NoFrame;
        QRect Sprite;
        QRect Picture;  // the frame's part of the box, black beyond
        QRect Oval;     // the glow's, and the part of it inside the box
        QRect Glow;
        QRect Border;   // the beam: all of it in the border colour, then its inside
        QRect Inside;
        bool operator==(const SurfaceScene&) const = default;
    };

    static SurfaceScene SurfaceSceneOf(const DeviceScene& scene) {
        SurfaceScene shown;
        shown.Frame = scene.Frame;
        shown.Sprite = QRectOf(scene.Sprite);
        shown.Picture = QRectOf(scene.Picture);
        if (scene.Cannon1) {
            shown.Oval = QRectOf(scene.Cannon1->Oval);
            shown.Glow = QRectOf(scene.Cannon1->Shown);
        }
        if (scene.Cannon2) {
            shown.Border = QRectOf(scene.Cannon2->Border);
            shown.Inside = QRectOf(scene.Cannon2->Inside);
        }
        return shown;
    }

    // The three ways of showing the sprite box.
    enum class SpriteWay {
        // The frames' surfaces, each holding its buffer whole, moved to
        // the box (no viewports: only where the box lies wholly inside the
        // client area, with no glow over it).
        FramesWhole,
        // The frames' surfaces cut by viewports to the part of the box in
        // the client area, the glow on a surface of its own above them.
        FramesCut,
        // The box drawn into a buffer of its own, clear where it leaves
        // the client area: wherever the other two cannot show it.
        Composed,
    };

    struct FrameBuffer {
        int Frame;
        QSize Size;
        std::unique_ptr<ShmBuffer> Buffer;
    };

    wl_surface* Ground() const { return ground_->Surface(); }
    StageSurface& FrameAt(int k) { return *frameSurfaces_[static_cast<std::size_t>(k)]; }

    void SendWaitingBoxes() {
        if (ground_ == nullptr || !globals_->Reading()) return;
        for (auto& box : boxes_)
            if (box->Waiting()) box->Send(Ground(), scale_);
    }

    // Room around a composed sprite box for rounding it out to whole
    // pixels of the compositor's scale.
    QSize Margin() const { return QSize(2 * scale_, 2 * scale_); }
    // A composed picture: the sprite box rounded out to whole pixels of
    // the compositor's scale, wherever it starts.
    QSize ComposedSize() const {
        const QSize sprite = slotSize_ - Margin();
        return QSize(UpToStep(sprite.width() + scale_ - 1, scale_),
                     UpToStep(sprite.height() + scale_ - 1, scale_));
    }
    std::size_t ComposedOffset(int k) const {
        return SlotBytes() * static_cast<std::size_t>(design::FrameCount + k);
    }
    int Stride() const { return slotSize_.width() * 4; }
    std::size_t SlotBytes() const {
        return static_cast<std::size_t>(Stride()) * static_cast<std::size_t>(slotSize_.height());
    }
    // Slots 0 to 9 hold the frames, the two after them composed pictures.
    QImage Slot(int k, QSize size = {}) const {
        if (size.isEmpty()) size = slotSize_;
        return QImage(framePool_->At(SlotBytes() * static_cast<std::size_t>(k)), size.width(),
                      size.height(), Stride(), QImage::Format_RGB32);
    }

    // The sprite's buffers, made again for another size: the frames' and
    // the composed ones go once the sprite shows a buffer of the new pool.
    bool MakeSpritePool(QSize sprite) {
        const QSize slot = sprite + Margin();
        const std::size_t bytes = static_cast<std::size_t>(slot.width()) * 4 *
                                  static_cast<std::size_t>(slot.height()) *
                                  (design::FrameCount + composed_.size());
        auto pool = std::make_unique<ShmPool>(globals_->Shm, bytes);
        if (!pool->Ok()) return false;
        for (FrameBuffer& frame : frameBuffers_) retiredSprite_.push_back(std::move(frame.Buffer));
        frameBuffers_.clear();
        framesSize_ = QSize();  // the frames' surfaces take the new buffers
        for (auto& composed : composed_) {
            if (composed == nullptr) continue;
            composed->StopTracking();
            retiredSprite_.push_back(std::move(composed));
        }
        framePool_ = std::move(pool);
        slotSize_ = slot;
        uploaded_ = false;
        spriteDirty_ = true;
        return true;
    }

    // The index of a composed buffer the compositor does not read, or -1.
    int FreeComposed() const {
        for (std::size_t i = 0; i < composed_.size(); ++i)
            if (composed_[i] == nullptr || !composed_[i]->Busy()) return static_cast<int>(i);
        return -1;
    }

    wl_buffer* FrameBufferOf(int k, QSize size) {
        for (const FrameBuffer& frame : frameBuffers_)
            if (frame.Frame == k && frame.Size == size) return frame.Buffer->Get();
        frameBuffers_.push_back(
            {k, size, framePool_->Buffer(SlotBytes() * static_cast<std::size_t>(k), size, Stride())});
        return frameBuffers_.back().Buffer->Get();
    }

    // FramesWhole: the ten frames stand on surfaces of their own, each
    // holding its buffer for good: a tick moves them all to the sprite box
    // and puts the one it shows on top of the others, which it hides
    // exactly. The compositor gives back a buffer each time one is
    // attached; this way a walking tick attaches none, and nothing comes
    // back to wake us.
    void ShowFrameWhole(int k, const QRect& box) {
        if (!framesAttached_ || restack_ || framesSize_ != box.size()) {
            for (int f = 0; f < design::FrameCount; ++f) {
                StageSurface& frame = FrameAt(f);
                wl_surface_attach(frame.Surface(), FrameBufferOf(f, box.size()), 0, 0);
                wl_surface_damage_buffer(frame.Surface(), 0, 0, box.width(), box.height());
                wl_surface_commit(frame.Surface());
            }
            framesSize_ = box.size();
            framesAttached_ = true;
            framesAt_ = QPoint(INT_MIN, INT_MIN);
        }
        if (box.topLeft() != framesAt_) {
            framesAt_ = box.topLeft();
            for (auto& frame : frameSurfaces_)
                wl_subsurface_set_position(frame->Subsurface(), box.x() / scale_, box.y() / scale_);
        }
        if (restack_) {
            // Each goes just above the ground, so the first of them ends
            // highest; then the one shown above that.
            int highest = -1;
            for (int f = 0; f < design::FrameCount; ++f) {
                if (f == k) continue;
                wl_subsurface_place_above(FrameAt(f).Subsurface(), Ground());
                if (highest < 0) highest = f;
            }
            wl_subsurface_place_above(FrameAt(k).Subsurface(), FrameAt(highest).Surface());
            restack_ = false;
        } else if (k != topFrame_) {
            wl_subsurface_place_above(FrameAt(k).Subsurface(), FrameAt(topFrame_).Surface());
        }
        topFrame_ = k;
    }

    // Where the box is composed instead, the frames' surfaces go empty.
    void DetachFrames() {
        if (!framesAttached_) return;
        for (auto& frame : frameSurfaces_) {
            wl_surface_attach(frame->Surface(), nullptr, 0, 0);
            wl_surface_commit(frame->Surface());
        }
        framesAttached_ = false;
    }

    // Back from the reference picture (Redraw) to the ordinary ways.
    void LeaveReferencePicture() {
        if (!reference_) return;
        reference_ = false;
        spriteDirty_ = true;
    }

    bool Cuts() const { return globals_->Viewporter != nullptr; }
    QRect InSurface(const QRect& r) const {
        return QRect(r.x() / scale_, r.y() / scale_, r.width() / scale_, r.height() / scale_);
    }

    // FramesCut: every frame holds its buffer whatever the box shows: the
    // one shown stands just above the ground, cut to the part of the box
    // inside the client area; the others wait beneath the opaque ground,
    // cut to one pixel at its corner, so that none of them shows or
    // reaches past it. Then a tick moves and cuts at most the frame it
    // leaves and the one it shows, and attaches nothing. The buffers are
    // the whole slots, black beyond the frame, so that a box a pixel
    // larger where it is rounded still fits.
    // A surface is committed once per tick: weston checks a cut against
    // the buffer the surface shows, not one waiting for the ground's
    // commit.
    void AttachWholeSlots(int shown) {
        if (framesSize_ == slotSize_) return;
        for (int f = 0; f < design::FrameCount; ++f) {
            StageSurface& frame = FrameAt(f);
            wl_surface_attach(frame.Surface(), FrameBufferOf(f, slotSize_), 0, 0);
            wl_surface_damage_buffer(frame.Surface(), 0, 0, slotSize_.width(), slotSize_.height());
            frame.At = QPoint(INT_MIN, INT_MIN);
            frame.Cut = QRect();
            if (f != shown) Tuck(frame);  // the shown one is cut by the caller
        }
        framesSize_ = slotSize_;
        shownFrame_ = -1;
    }
    // Beneath the ground, cut to one pixel at its corner.
    void Tuck(StageSurface& surface) {
        wl_subsurface_place_below(surface.Subsurface(), Ground());
        Move(surface, QPoint(0, 0), QRect(0, 0, scale_, scale_));
    }
    // Puts `surface` at `at` on the ground, showing `cut` of its buffer.
    // weston draws a surface that was hidden beneath another and comes up
    // only where it is damaged, so `raised` damages it whole (damage
    // brings nothing back; only an attached buffer does).
    void Move(StageSurface& surface, QPoint at, const QRect& cut, bool raised = false) {
        if (surface.At != at) {
            surface.At = at;
            wl_subsurface_set_position(surface.Subsurface(), at.x() / scale_, at.y() / scale_);
        }
        if (surface.Cut != cut || raised) {
            surface.Cut = cut;
            const QRect shown = InSurface(cut);
            surface.CutTo(shown);
            wl_surface_damage(surface.Surface(), 0, 0, shown.width(), shown.height());
            wl_surface_commit(surface.Surface());
        }
    }
    void ShowFrameCut(int k, const QRect& box, const QRect& visible) {
        AttachWholeSlots(k);
        const bool raised = k != shownFrame_;
        if (raised) {
            if (shownFrame_ >= 0) Tuck(FrameAt(shownFrame_));
            wl_subsurface_place_above(FrameAt(k).Subsurface(), Ground());
            shownFrame_ = k;
        }
        Move(FrameAt(k), visible.topLeft(), visible.translated(-box.topLeft()), raised);
    }
    void TuckGlow() {
        if (shownGlow_ == nullptr) return;
        wl_subsurface_place_below(shownGlow_->Surface().Subsurface(), Ground());
        Move(shownGlow_->Surface(), QPoint(0, 0), QRect(0, 0, scale_, scale_));
        shownGlow_ = nullptr;
    }
    // Leaving FramesCut: the glow and the shown frame beneath the ground.
    void TuckCutSurfaces() {
        TuckGlow();
        if (shownFrame_ >= 0) Tuck(FrameAt(shownFrame_));
        shownFrame_ = -1;
    }

    // The glow's surface for an oval of this size, made when first asked
    // for; a shot shows a few sizes, so a few are kept.
    GlowSurface* GlowOf(const QRect& oval) {
        const QPoint offset = GlowOffsetOf(oval, scale_);
        for (const auto& glow : glows_)
            if (glow->Oval == oval.size() && glow->Offset == offset) return glow.get();
        if (glows_.size() >= 8) return nullptr;
        // Shown as soon as it is made: its first commit is its first cut.
        auto glow = std::make_unique<GlowSurface>(*globals_, Ground(), oval, scale_, fill_);
        if (!glow->Ok()) return nullptr;
        glows_.push_back(std::move(glow));
        return glows_.back().get();
    }
    // The glow over the shown frame, `visible` being what of it lies in
    // the sprite box and the client area, rounded out to whole pixels of
    // the compositor's scale (the buffer is clear around the oval).
    void CutGlow(GlowSurface& glow, const QRect& oval, const QRect& visible) {
        const QPoint origin = oval.topLeft() - glow.Offset;
        const bool raised = &glow != shownGlow_;
        if (raised) {
            TuckGlow();
            wl_subsurface_place_above(glow.Surface().Subsurface(), FrameAt(shownFrame_).Surface());
            shownGlow_ = &glow;
        }
        Move(glow.Surface(), visible.topLeft(), visible.translated(-origin), raised);
    }

    QRect RoundedOut(const QRect& r) const {
        if (r.isEmpty()) return r;
        return QRect(QPoint(DownToStep(r.left(), scale_), DownToStep(r.top(), scale_)),
                     QPoint(UpToStep(r.right() + 1, scale_) - 1, UpToStep(r.bottom() + 1, scale_) - 1));
    }

    bool Aligned(const QRect& r) const {
        return r.x() % scale_ == 0 && r.y() % scale_ == 0 && r.width() % scale_ == 0 &&
               r.height() % scale_ == 0;
    }

    bool Framed(const SurfaceScene& scene) const {
        return uploaded_ && scene.Frame >= 0 && scene.Frame < design::FrameCount;
    }

    // How the sprite box of `scene` is shown, `visible` being the part of
    // it in the client area and `glowShown` what shows of the glow,
    // rounded out to the compositor's scale. The frames go as they are
    // wherever the box lies on whole pixels of that scale: cut by
    // viewports where the compositor has them, else only where the box
    // lies wholly inside the client area with no glow over it. Anywhere
    // else the box is composed (subsurfaces are not cut to their parent:
    // beyond the window nothing would hide it).
    SpriteWay WayFor(const SurfaceScene& scene, const QRect& visible, const QRect& glowShown) const {
        const bool asTheyAre = !reference_ && Framed(scene) && Aligned(scene.Sprite) &&
                               scene.Sprite.width() <= slotSize_.width() &&
                               scene.Sprite.height() <= slotSize_.height();
        if (!asTheyAre) return SpriteWay::Composed;
        if (!Cuts())
            return visible == scene.Sprite && scene.Glow.isEmpty() ? SpriteWay::FramesWhole
                                                                    : SpriteWay::Composed;
        return !visible.isEmpty() && Aligned(visible) && (glowShown.isEmpty() || Aligned(glowShown))
                   ? SpriteWay::FramesCut
                   : SpriteWay::Composed;
    }

    // The ground's picture: black and the beam.
    void PaintGround(QImage& image) const {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::black);
        if (!latest_.Border.isEmpty()) {
            painter.fillRect(latest_.Border, border_);
            if (!latest_.Inside.isEmpty()) painter.fillRect(latest_.Inside, fill_);
        }
    }

    // The sprite box's picture within `image`, whose top-left lies at
    // `origin` of the client area: its frame unscaled at its top-left,
    // black where the box is larger, the glow cut to the box; clear
    // outside the box and the client area, where the ground or nothing
    // shows.
    void PaintSprite(QImage& image, QPoint origin) const {
        const SurfaceScene& scene = latest_;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(-origin);
        const QRect box = scene.Sprite & QRect(origin, image.size()) & QRect(QPoint(0, 0), size_);
        if (box.isEmpty()) return;
        painter.setClipRect(box);
        // The frame's slot is black beyond the frame's picture.
        if (Framed(scene)) {
            painter.drawImage(box.topLeft(), Slot(scene.Frame),
                              box.translated(-scene.Sprite.topLeft()));
        } else {
            painter.fillRect(box, Qt::black);
        }
        if (scene.Glow.isEmpty()) return;
        painter.setClipRect(scene.Glow & box);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawEllipse(scene.Oval);
    }

    // Sends what differs between what the compositor shows and the latest
    // scene, and commits the ground once.
    void SendChanges() {
        if (ground_ == nullptr || size_.isEmpty() || grounds_.Size().isEmpty()) return;
        // A compositor that does not read gets nothing more; the latest
        // scene goes once it reads again.
        if (!globals_->Reading()) return;
        const QRect area(QPoint(0, 0), size_);
        const SurfaceScene& scene = latest_;
        const bool groundChanged =
            groundDirty_ || scene.Border != shown_.Border || scene.Inside != shown_.Inside;
        const QRect visible = scene.Sprite & area;
        // What of the glow shows, rounded out to the compositor's scale
        // but no further than the box and the area, which are aligned
        // wherever the frames are cut.
        const QRect glowShown = RoundedOut(scene.Glow & area) & scene.Sprite & area;
        SpriteWay way = WayFor(scene, visible, glowShown);
        const bool spriteChanged = spriteDirty_ || scene.Sprite != shown_.Sprite ||
                                   scene.Picture != shown_.Picture || scene.Frame != shown_.Frame ||
                                   scene.Oval != shown_.Oval || scene.Glow != shown_.Glow;
        if (!groundChanged && !spriteChanged) return;
        GlowSurface* glow = nullptr;
        if (spriteChanged && way == SpriteWay::FramesCut && !glowShown.isEmpty()) {
            glow = GlowOf(scene.Oval);
            if (glow == nullptr) way = SpriteWay::Composed;
        }
        // Both buffers still read by the compositor: the next tick tries again.
        const int ground = groundChanged ? grounds_.FreeIndex() : 0;
        const int composed =
            spriteChanged && way == SpriteWay::Composed && !visible.isEmpty() ? FreeComposed() : 0;
        if (ground < 0 || composed < 0) return;

        if (groundChanged) {
            QImage image = grounds_.Pixels(ground);
            PaintGround(image);
            ShmBuffer& buffer = grounds_.At(ground);
            wl_surface_attach(Ground(), buffer.Get(), 0, 0);
            const QSize groundSize = grounds_.Size();
            if (groundDirty_) {
                // The compositor need draw nothing beneath the ground.
                wl_region* opaque = wl_compositor_create_region(globals_->Compositor);
                wl_region_add(opaque, 0, 0, groundSize.width() / scale_, groundSize.height() / scale_);
                wl_surface_set_opaque_region(Ground(), opaque);
                wl_region_destroy(opaque);
                wl_surface_damage_buffer(Ground(), 0, 0, groundSize.width(), groundSize.height());
            } else {
                for (const QRect& beam : {shown_.Border, scene.Border}) {
                    const QRect part = beam & area;
                    if (!part.isEmpty())
                        wl_surface_damage_buffer(Ground(), part.x(), part.y(), part.width(), part.height());
                }
            }
            buffer.MarkBusy();
        }
        if (spriteChanged && !groundDirty_) {
            // Not every compositor repaints where a subsurface moved, was
            // restacked or recut: the ground is damaged at the box's old
            // and new places (damage alone brings nothing back).
            for (const QRect& box : {shown_.Sprite & area, visible})
                if (!box.isEmpty())
                    wl_surface_damage_buffer(Ground(), box.x(), box.y(), box.width(), box.height());
        }

        if (spriteChanged) {
            switch (way) {
                case SpriteWay::FramesCut:
                    ShowFrameCut(scene.Frame, scene.Sprite, visible);
                    if (glow != nullptr) CutGlow(*glow, scene.Oval, glowShown);
                    else TuckGlow();
                    UnmapComposed();
                    break;
                case SpriteWay::FramesWhole:
                    ShowFrameWhole(scene.Frame, scene.Sprite);
                    UnmapComposed();
                    break;
                case SpriteWay::Composed:
                    if (Cuts()) TuckCutSurfaces();
                    else DetachFrames();
                    if (visible.isEmpty()) {
                        if (spriteMapped_) wl_surface_attach(sprite_->Surface(), nullptr, 0, 0);
                        spriteMapped_ = false;
                    } else {
                        ComposeSprite(composed);
                    }
                    wl_surface_commit(sprite_->Surface());
                    break;
            }
        }
        // The sprite's buffer and place take effect with this commit.
        wl_surface_commit(Ground());
        globals_->Flush();
        shown_ = scene;
        groundDirty_ = false;
        spriteDirty_ = false;
        if (groundChanged) retiredGround_.clear();
        if (spriteChanged) retiredSprite_.clear();
    }

    void UnmapComposed() {
        if (!spriteMapped_) return;
        wl_surface_attach(sprite_->Surface(), nullptr, 0, 0);
        wl_surface_commit(sprite_->Surface());
        spriteMapped_ = false;
    }

    // Composed: the box drawn into composed buffer `k` on the sprite's
    // surface.
    void ComposeSprite(int k) {
        const SurfaceScene& scene = latest_;
        const QPoint at(DownToStep(scene.Sprite.x(), scale_), DownToStep(scene.Sprite.y(), scale_));
        const QSize size = ComposedSize();
        QImage image(framePool_->At(ComposedOffset(k)), size.width(), size.height(), Stride(),
                     QImage::Format_ARGB32_Premultiplied);
        PaintSprite(image, at);
        std::unique_ptr<ShmBuffer>& buffer = composed_[static_cast<std::size_t>(k)];
        if (buffer == nullptr) {
            buffer = framePool_->Buffer(ComposedOffset(k), size, Stride(), WL_SHM_FORMAT_ARGB8888);
            buffer->TrackRelease();
        }
        buffer->MarkBusy();
        wl_surface_attach(sprite_->Surface(), buffer->Get(), 0, 0);
        wl_surface_damage_buffer(sprite_->Surface(), 0, 0, size.width(), size.height());
        if (!spriteMapped_ || at != spriteAt_) {
            spriteAt_ = at;
            wl_subsurface_set_position(sprite_->Subsurface(), at.x() / scale_, at.y() / scale_);
        }
        spriteMapped_ = true;
    }

    std::unique_ptr<CompositorGlobals> globals_;
    QColor fill_;
    QColor border_;

    QWidget* client_ = nullptr;
    // The ground: the client area's surface, black with the beam; every
    // other surface of the stage stands on it.
    std::unique_ptr<StageSurface> ground_;
    std::unique_ptr<StageSurface> sprite_;  // the composed sprite box
    std::array<std::unique_ptr<StageSurface>, design::FrameCount> frameSurfaces_;
    std::array<std::unique_ptr<ClockBoxSurface>, 2> boxes_;
    bool framesAttached_ = false;  // the frames' surfaces hold buffers of framesSize_
    QSize framesSize_;
    QPoint framesAt_;
    int topFrame_ = design::FrameCount - 1;  // each new subsurface goes on top
    bool restack_ = false;
    int shownFrame_ = -1;  // with viewports, the frame above the ground
    std::vector<std::unique_ptr<GlowSurface>> glows_;
    GlowSurface* shownGlow_ = nullptr;
    bool reference_ = false;  // composed whole, until the next Show or Resize
    int scale_ = 1;
    QPoint origin_{-1, -1};
    QSize size_;

    // The frames' slots, then the two composed pictures, in one pool.
    std::unique_ptr<ShmPool> framePool_;
    QSize slotSize_;
    bool uploaded_ = false;
    std::vector<FrameBuffer> frameBuffers_;
    std::array<std::unique_ptr<ShmBuffer>, 2> composed_;
    BufferPair grounds_;
    RetiredBuffers retiredGround_;
    RetiredBuffers retiredSprite_;

    SurfaceScene latest_;
    SurfaceScene shown_;
    bool groundDirty_ = true;
    bool spriteDirty_ = true;
    bool spriteMapped_ = false;
    QPoint spriteAt_;
};

}  // namespace

std::unique_ptr<WaylandStage> WaylandStage::Create(const StageColours& colours) {
    if (const char* forced = std::getenv("MEKKORO_QT_PAINTS_STAGE"); forced != nullptr && *forced != '\0')
        return nullptr;
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) return nullptr;
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (display == nullptr) return nullptr;
    std::unique_ptr<CompositorGlobals> globals = CompositorGlobals::Bind(display);
    if (globals == nullptr) return nullptr;
    return std::make_unique<CompositorStage>(std::move(globals), colours);
}

#else

std::unique_ptr<WaylandStage> WaylandStage::Create(const StageColours&) { return nullptr; }

#endif

}  // namespace mekkoro::qt

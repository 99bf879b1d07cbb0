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
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#ifdef MEKKORO_HAVE_VIEWPORTER
#include "viewporter-client-protocol.h"
#endif
#endif

namespace mekkoro::qt {

#ifdef MEKKORO_HAVE_WAYLAND

namespace {

// A buffer whose storage we draw into again once the compositor lets go
// of it.
struct Reused {
    wl_buffer* Buffer = nullptr;
    bool Busy = false;
};

void Released(void* data, wl_buffer*) {
    if (data != nullptr) static_cast<Reused*>(data)->Busy = false;
}
const wl_buffer_listener ReleaseListener = {Released};

// Shared memory the compositor reads our pictures from, XRGB8888 (which
// is QImage's RGB32 as it lies in memory).
class Pool {
public:
    Pool(wl_shm* shm, std::size_t bytes) : bytes_(bytes) {
        const int fd = memfd_create("mekkoro-stage", MFD_CLOEXEC);
        if (fd < 0) return;
        if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
            void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (data != MAP_FAILED) {
                data_ = static_cast<uchar*>(data);
                pool_ = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
            }
        }
        close(fd);
    }
    ~Pool() {
        if (pool_ != nullptr) wl_shm_pool_destroy(pool_);
        if (data_ != nullptr) munmap(data_, bytes_);
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    bool Ok() const { return pool_ != nullptr; }
    uchar* At(std::size_t offset) const { return data_ + offset; }
    wl_buffer* Buffer(std::size_t offset, QSize size, int stride,
                      std::uint32_t format = WL_SHM_FORMAT_XRGB8888) const {
        return wl_shm_pool_create_buffer(pool_, static_cast<std::int32_t>(offset), size.width(),
                                         size.height(), stride, format);
    }

private:
    std::size_t bytes_;
    uchar* data_ = nullptr;
    wl_shm_pool* pool_ = nullptr;
};

#ifndef MEKKORO_HAVE_VIEWPORTER
// Without the protocol's code the stage composes wherever it must cut.
struct wp_viewporter;
struct wp_viewport;
#endif

struct Globals {
    wl_compositor* Compositor = nullptr;
    wl_subcompositor* Subcompositor = nullptr;
    wl_shm* Shm = nullptr;
    wp_viewporter* Viewporter = nullptr;  // none where the stage must compose
    // sway 1.7 (wlroots 0.15) drawing with pixman shows a cut surface from
    // its buffer's corner, whatever the source's offset; its renderer
    // cannot be asked for, so wlroots' compositors (known by a global of
    // theirs) get the composed way.
    bool Wlroots = false;
};

// MEKKORO_STAGE_COMPOSES set to anything but empty leaves the viewporter
// unused, so that tests see the composed sprite box on a compositor that
// could cut the frames.
bool Composes() {
    const char* forced = std::getenv("MEKKORO_STAGE_COMPOSES");
    return forced != nullptr && *forced != '\0';
}

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    // Version 4 of the compositor's surfaces takes damage in buffer pixels.
    if (std::strcmp(interface, "zwlr_screencopy_manager_v1") == 0) globals->Wlroots = true;
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4 &&
        globals->Compositor == nullptr) {
        globals->Compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 &&
               globals->Subcompositor == nullptr) {
        globals->Subcompositor = static_cast<wl_subcompositor*>(
            wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && globals->Shm == nullptr) {
        globals->Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
#ifdef MEKKORO_HAVE_VIEWPORTER
    else if (std::strcmp(interface, wp_viewporter_interface.name) == 0 &&
             globals->Viewporter == nullptr && !Composes()) {
        globals->Viewporter = static_cast<wp_viewporter*>(
            wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    }
#endif
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemoved};

// The scale of the window's buffers, which ours take too.
int BufferScale(QWindow& window) {
    return window.handle() == nullptr
               ? 1
               : std::max(1, static_cast<int>(std::lround(window.handle()->devicePixelRatio())));
}

#ifdef MEKKORO_HAVE_VIEWPORTER
wp_viewport* ViewportOf(wp_viewporter* viewporter, wl_surface* surface) {
    return wp_viewporter_get_viewport(viewporter, surface);
}
void DestroyViewport(wp_viewport* viewport) { wp_viewport_destroy(viewport); }
void DestroyViewporter(wp_viewporter* viewporter) { wp_viewporter_destroy(viewporter); }
// Shows `source` of the buffer, in surface coordinates, unscaled.
void CutTo(wp_viewport* viewport, const QRect& source) {
    wp_viewport_set_source(viewport, wl_fixed_from_int(source.x()), wl_fixed_from_int(source.y()),
                           wl_fixed_from_int(source.width()), wl_fixed_from_int(source.height()));
    wp_viewport_set_destination(viewport, source.width(), source.height());
}
#else
wp_viewport* ViewportOf(wp_viewporter*, wl_surface*) { return nullptr; }
void DestroyViewport(wp_viewport*) {}
void DestroyViewporter(wp_viewporter*) {}
void CutTo(wp_viewport*, const QRect&) {}
#endif

int Down(int v, int step) { return v >= 0 ? v / step * step : -((-v + step - 1) / step * step); }
int Up(int v, int step) { return -Down(-v, step); }

// The glow at one size of its oval, drawn once into a buffer the surface
// holds for good, as the other painters draw it: an aliased oval in the
// fill colour, clear around it. The buffer starts on a whole pixel of the
// compositor's scale, so the oval lies `offset` into it. Shown, it stands
// above the frame, cut to what of the oval lies in the sprite box and the
// client area.
struct GlowSurface {
    GlowSurface(const Globals& globals, wl_surface* parent, QRect oval, int scale, const QColor& fill)
        : Oval(oval.size()), Offset(oval.x() - Down(oval.x(), scale), oval.y() - Down(oval.y(), scale)),
          Size(Up(Offset.x() + oval.width(), scale), Up(Offset.y() + oval.height(), scale)),
          Memory(globals.Shm, static_cast<std::size_t>(Size.width()) * 4 *
                                  static_cast<std::size_t>(Size.height())) {
        if (!Memory.Ok()) return;
        QImage image(Memory.At(0), Size.width(), Size.height(), Size.width() * 4,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawEllipse(QRect(Offset, Oval));
        }
        Buffer = Memory.Buffer(0, Size, Size.width() * 4, WL_SHM_FORMAT_ARGB8888);
        Surface = wl_compositor_create_surface(globals.Compositor);
        Subsurface = wl_subcompositor_get_subsurface(globals.Subcompositor, Surface, parent);
        Viewport = ViewportOf(globals.Viewporter, Surface);
        wl_region* none = wl_compositor_create_region(globals.Compositor);
        wl_surface_set_input_region(Surface, none);
        wl_region_destroy(none);
        wl_surface_set_buffer_scale(Surface, scale);
        wl_surface_attach(Surface, Buffer, 0, 0);
        wl_surface_damage_buffer(Surface, 0, 0, Size.width(), Size.height());
    }
    ~GlowSurface() {
        if (Viewport != nullptr) DestroyViewport(Viewport);
        if (Subsurface != nullptr) wl_subsurface_destroy(Subsurface);
        if (Surface != nullptr) wl_surface_destroy(Surface);
        if (Buffer != nullptr) wl_buffer_destroy(Buffer);
    }
    GlowSurface(const GlowSurface&) = delete;
    GlowSurface& operator=(const GlowSurface&) = delete;

    bool Ok() const { return Surface != nullptr; }

    QSize Oval;
    QPoint Offset;
    QSize Size;  // the buffer's: the oval rounded out to the scale
    Pool Memory;
    wl_buffer* Buffer = nullptr;
    wl_surface* Surface = nullptr;
    wl_subsurface* Subsurface = nullptr;
    wp_viewport* Viewport = nullptr;
    QPoint At{INT_MIN, INT_MIN};
    QRect Cut;
};

class CompositorStage final : public WaylandStage {
public:
    CompositorStage(wl_display* display, wl_event_queue* queue, wl_display* wrapper,
                    wl_registry* registry, const Globals& globals, const StageColours& colours)
        : display_(display), queue_(queue), wrapper_(wrapper), registry_(registry),
          globals_(globals), fill_(colours.Fill), border_(colours.Border) {}

    ~CompositorStage() override {
        Forget(staleGround_);
        Forget(staleSprite_);
        for (FrameBuffer& frame : frameBuffers_) wl_buffer_destroy(frame.Buffer);
        for (Reused* slots : {composed_.data(), grounds_.data()})
            for (std::size_t i = 0; i < 2; ++i)
                if (slots[i].Buffer != nullptr) wl_buffer_destroy(slots[i].Buffer);
        frames_.reset();
        groundPool_.reset();
        glows_.clear();
        for (FrameSurface& frame : frameSurfaces_) {
            if (frame.Viewport != nullptr) DestroyViewport(frame.Viewport);
            if (frame.Subsurface != nullptr) wl_subsurface_destroy(frame.Subsurface);
            if (frame.Surface != nullptr) wl_surface_destroy(frame.Surface);
        }
        for (BoxCopy& copy : boxes_) {
            Forget(copy.Stale);
            for (Reused& buffer : copy.Buffers)
                if (buffer.Buffer != nullptr) wl_buffer_destroy(buffer.Buffer);
            copy.Storage.reset();
            if (copy.Subsurface != nullptr) wl_subsurface_destroy(copy.Subsurface);
            if (copy.Surface != nullptr) wl_surface_destroy(copy.Surface);
        }
        if (spriteSub_ != nullptr) wl_subsurface_destroy(spriteSub_);
        if (sprite_ != nullptr) wl_surface_destroy(sprite_);
        if (groundSub_ != nullptr) wl_subsurface_destroy(groundSub_);
        if (ground_ != nullptr) wl_surface_destroy(ground_);
        if (globals_.Viewporter != nullptr) DestroyViewporter(globals_.Viewporter);
        wl_shm_destroy(globals_.Shm);
        wl_subcompositor_destroy(globals_.Subcompositor);
        wl_compositor_destroy(globals_.Compositor);
        wl_registry_destroy(registry_);
        wl_proxy_wrapper_destroy(wrapper_);
        wl_display_flush(display_);
        wl_event_queue_destroy(queue_);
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
        ground_ = wl_compositor_create_surface(globals_.Compositor);
        sprite_ = wl_compositor_create_surface(globals_.Compositor);
        groundSub_ = wl_subcompositor_get_subsurface(globals_.Subcompositor, ground_, parent);
        spriteSub_ = wl_subcompositor_get_subsurface(globals_.Subcompositor, sprite_, ground_);
        wl_region* all = wl_compositor_create_region(globals_.Compositor);
        wl_region_add(all, 0, 0, INT32_MAX, INT32_MAX);
        for (FrameSurface& frame : frameSurfaces_) {
            frame.Surface = wl_compositor_create_surface(globals_.Compositor);
            frame.Subsurface =
                wl_subcompositor_get_subsurface(globals_.Subcompositor, frame.Surface, ground_);
            if (globals_.Viewporter != nullptr)
                frame.Viewport = ViewportOf(globals_.Viewporter, frame.Surface);
            // Opaque: the compositor draws nothing of what they cover.
            wl_surface_set_opaque_region(frame.Surface, all);
        }
        // In front of the window's surface, which is opaque, so that the
        // compositor blends nothing over the stage; its own commits show
        // at once, not with Qt's.
        wl_subsurface_place_above(groundSub_, parent);
        wl_subsurface_set_desync(groundSub_);
        // The copies of the clock boxes, made last, lie in front of all
        // else on the ground: every later surface there is put beneath
        // them (just above a frame, or below the ground) before it shows.
        for (BoxCopy& copy : boxes_) {
            copy.Surface = wl_compositor_create_surface(globals_.Compositor);
            copy.Subsurface = wl_subcompositor_get_subsurface(globals_.Subcompositor, copy.Surface, ground_);
            wl_surface_set_opaque_region(copy.Surface, all);
        }
        wl_region_destroy(all);
        // Clicks and keys stay the window's.
        wl_region* none = wl_compositor_create_region(globals_.Compositor);
        wl_surface_set_input_region(ground_, none);
        wl_surface_set_input_region(sprite_, none);
        for (FrameSurface& frame : frameSurfaces_) {
            wl_surface_set_input_region(frame.Surface, none);
            wl_surface_set_buffer_scale(frame.Surface, scale_);
        }
        for (BoxCopy& copy : boxes_) {
            wl_surface_set_input_region(copy.Surface, none);
            wl_surface_set_buffer_scale(copy.Surface, scale_);
        }
        wl_region_destroy(none);
        wl_surface_set_buffer_scale(ground_, scale_);
        wl_surface_set_buffer_scale(sprite_, scale_);
        wl_display_flush(display_);
        return true;
    }

    void Upload(std::array<QImage, design::FrameCount> images, QSize sprite) override {
        wl_display_dispatch_queue_pending(display_, queue_);
        // Frames the compositor may be showing are never drawn over: a
        // second set gets a pool of its own.
        if ((uploaded_ || sprite + Margin() != slot_) && !MakeSpritePool(sprite)) return;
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
        Bring();
    }

    void Resize(QSize device) override {
        if (device.isEmpty()) return;
        if (ground_ == nullptr) {
            size_ = device;
            return;
        }
        wl_display_dispatch_queue_pending(display_, queue_);
        Ordinary();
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
            wl_surface_set_buffer_scale(ground_, scale_);
            wl_surface_set_buffer_scale(sprite_, scale_);
            for (FrameSurface& frame : frameSurfaces_) wl_surface_set_buffer_scale(frame.Surface, scale_);
            for (BoxCopy& copy : boxes_) wl_surface_set_buffer_scale(copy.Surface, scale_);
            // Cuts are in surface coordinates: the frames are cut afresh,
            // and the glows drawn again at their new sizes.
            framesSize_ = QSize();
            glows_.clear();
            groundSize_ = QSize();
            spriteDirty_ = true;
        }
        const QMargins frame = window->frameMargins();
        const QPoint at = client_->mapTo(top, QPoint(0, 0)) + QPoint(frame.left(), frame.top());
        const QPoint origin(ToDevice(at.x(), ratio) / scale_, ToDevice(at.y(), ratio) / scale_);
        if (origin != origin_) {
            origin_ = origin;
            wl_subsurface_set_position(groundSub_, origin.x(), origin.y());
        }
        const QSize buffer(Up(device.width(), scale_), Up(device.height(), scale_));
        if (buffer != groundSize_ && !MakeGround(buffer)) return;
        if (device != size_) {
            size_ = device;
            groundDirty_ = true;
            // What the sprite shows may be cut differently now.
            spriteDirty_ = true;
        }
        Bring();
    }

    void ShowClockBox(design::ClockBox box, const QImage& picture, QPoint at) override {
        if (ground_ == nullptr) return;
        wl_display_dispatch_queue_pending(display_, queue_);
        BoxCopy& copy = boxes_[box == design::ClockBox::Date ? 0 : 1];
        copy.Picture = picture;
        copy.At = at;
        copy.Waiting = true;
        SendBox(copy);
        wl_display_flush(display_);
    }

    void Show(const DeviceScene& scene) override {
        wl_display_dispatch_queue_pending(display_, queue_);
        for (BoxCopy& copy : boxes_)
            if (copy.Waiting) SendBox(copy);
        Ordinary();
        Stage stage;
        stage.Frame = scene.Frame;
        stage.Sprite = QRectOf(scene.Sprite);
        stage.Picture = QRectOf(scene.Picture);
        if (scene.Cannon1) {
            stage.Oval = QRectOf(scene.Cannon1->Oval);
            stage.Glow = QRectOf(scene.Cannon1->Shown);
        }
        if (scene.Cannon2) {
            stage.Border = QRectOf(scene.Cannon2->Border);
            stage.Inside = QRectOf(scene.Cannon2->Inside);
        }
        latest_ = stage;
        Bring();
    }

    // Composed whole, whatever the compositor could do: the picture the
    // tests hold the ordinary ways against. It stays until the next Show
    // or Resize.
    void Redraw() override {
        wl_display_dispatch_queue_pending(display_, queue_);
        groundDirty_ = true;
        spriteDirty_ = true;
        restack_ = true;  // and the frames attached again, whole
        reference_ = true;
        Bring();
    }

    void Settle() override {
        wl_display_flush(display_);
        wl_display_roundtrip_queue(display_, queue_);
        // What waited for a buffer the compositor has let go of since.
        if (latest_ != shown_ || groundDirty_ || spriteDirty_ || boxes_[0].Waiting || boxes_[1].Waiting) {
            for (BoxCopy& copy : boxes_)
                if (copy.Waiting) SendBox(copy);
            Bring();
            wl_display_roundtrip_queue(display_, queue_);
        }
    }

private:
    // The scene as the stage paints it; empty rectangles are hidden shapes.
    struct Stage {
        int Frame = NoFrame;
        QRect Sprite;
        QRect Picture;  // the frame's part of the box, black beyond
        QRect Oval;     // the glow's, and the part of it inside the box
        QRect Glow;
        QRect Border;   // the beam: all of it in the border colour, then its inside
        QRect Inside;
        bool operator==(const Stage&) const = default;
    };

    struct FrameSurface {
        wl_surface* Surface = nullptr;
        wl_subsurface* Subsurface = nullptr;
        wp_viewport* Viewport = nullptr;
        QPoint At;   // where it stands on the ground, and the part of its
        QRect Cut;   // buffer it shows, in device pixels
    };

    // A copy of a clock box on a surface of its own, with two buffers.
    struct BoxCopy {
        wl_surface* Surface = nullptr;
        wl_subsurface* Subsurface = nullptr;
        std::unique_ptr<Pool> Storage;
        std::array<Reused, 2> Buffers{};
        std::vector<wl_buffer*> Stale;
        QSize Size;
        QImage Picture;  // the latest; null hides the copy
        QPoint At;       // in the client area, device pixels
        bool Waiting = false;  // for a buffer the compositor has let go of
        bool Mapped = false;
    };

    struct FrameBuffer {
        int Frame;
        QSize Size;
        wl_buffer* Buffer;
    };

    // Room around a composed sprite box for rounding it out to whole
    // pixels of the compositor's scale.
    QSize Margin() const { return QSize(2 * scale_, 2 * scale_); }
    // A composed picture: the sprite box rounded out to whole pixels of
    // the compositor's scale, wherever it starts.
    QSize ComposedSize() const {
        const QSize sprite = slot_ - Margin();
        return QSize(Up(sprite.width() + scale_ - 1, scale_), Up(sprite.height() + scale_ - 1, scale_));
    }
    std::size_t ComposedOffset(int k) const {
        return SlotBytes() * static_cast<std::size_t>(design::FrameCount + k);
    }
    int Stride() const { return slot_.width() * 4; }
    std::size_t SlotBytes() const {
        return static_cast<std::size_t>(Stride()) * static_cast<std::size_t>(slot_.height());
    }
    // Slots 0 to 9 hold the frames, the two after them composed pictures.
    QImage Slot(int k, QSize size = {}) const {
        if (size.isEmpty()) size = slot_;
        return QImage(frames_->At(SlotBytes() * static_cast<std::size_t>(k)), size.width(),
                      size.height(), Stride(), QImage::Format_RGB32);
    }

    // The sprite's buffers, made again for another size: the frames' and
    // the composed ones go once the sprite shows a buffer of the new pool.
    bool MakeSpritePool(QSize sprite) {
        const QSize slot = sprite + Margin();
        const std::size_t bytes = static_cast<std::size_t>(slot.width()) * 4 *
                                  static_cast<std::size_t>(slot.height()) *
                                  (design::FrameCount + composed_.size());
        auto pool = std::make_unique<Pool>(globals_.Shm, bytes);
        if (!pool->Ok()) return false;
        for (FrameBuffer& frame : frameBuffers_) staleSprite_.push_back(frame.Buffer);
        frameBuffers_.clear();
        framesSize_ = QSize();  // the frames' surfaces take the new buffers
        Retire(composed_, staleSprite_);
        frames_ = std::move(pool);
        slot_ = slot;
        uploaded_ = false;
        spriteDirty_ = true;
        return true;
    }

    // Two XRGB buffers of `size` taken in turn, in a pool of their own: the
    // pool, with `slots` holding them and the ones they replace retired to
    // `stale`; none, and the old ones kept, where there is no memory.
    std::unique_ptr<Pool> MakeAlternating(QSize size, std::array<Reused, 2>& slots,
                                          std::vector<wl_buffer*>& stale) const {
        const int stride = size.width() * 4;
        const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height());
        auto pool = std::make_unique<Pool>(globals_.Shm, 2 * bytes);
        if (!pool->Ok()) return nullptr;
        Retire(slots, stale);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            slots[i].Buffer = pool->Buffer(i * bytes, size, stride);
            wl_buffer_add_listener(slots[i].Buffer, &ReleaseListener, &slots[i]);
        }
        return pool;
    }

    bool MakeGround(QSize size) {
        auto pool = MakeAlternating(size, grounds_, staleGround_);
        if (pool == nullptr) return false;
        groundPool_ = std::move(pool);
        groundSize_ = size;
        groundDirty_ = true;
        return true;
    }

    // Buffers replaced by new ones: they no longer mark their slot free,
    // and go once a commit has put others in their place.
    template <std::size_t N>
    static void Retire(std::array<Reused, N>& slots, std::vector<wl_buffer*>& stale) {
        for (Reused& slot : slots) {
            if (slot.Buffer != nullptr) {
                wl_buffer_set_user_data(slot.Buffer, nullptr);
                stale.push_back(slot.Buffer);
            }
            slot = {};
        }
    }
    static void Forget(std::vector<wl_buffer*>& stale) {
        for (wl_buffer* buffer : stale) wl_buffer_destroy(buffer);
        stale.clear();
    }

    template <std::size_t N>
    static int Free(const std::array<Reused, N>& slots) {
        for (std::size_t i = 0; i < N; ++i)
            if (!slots[i].Busy) return static_cast<int>(i);
        return -1;
    }

    wl_buffer* FrameBufferOf(int k, QSize size) {
        for (const FrameBuffer& frame : frameBuffers_)
            if (frame.Frame == k && frame.Size == size) return frame.Buffer;
        wl_buffer* buffer = frames_->Buffer(SlotBytes() * static_cast<std::size_t>(k), size, Stride());
        frameBuffers_.push_back({k, size, buffer});
        return buffer;
    }

    // The ten frames stand on surfaces of their own, each holding its
    // buffer for good: a tick moves them all to the sprite box and puts
    // the one it shows on top of the others, which it hides exactly. The
    // compositor gives back a buffer each time one is attached; this way
    // a walking tick attaches none, and nothing comes back to wake us.
    void ShowFrame(int k, const QRect& box) {
        if (!framesHeld_ || restack_ || framesSize_ != box.size()) {
            for (int f = 0; f < design::FrameCount; ++f) {
                FrameSurface& frame = frameSurfaces_[static_cast<std::size_t>(f)];
                wl_surface_attach(frame.Surface, FrameBufferOf(f, box.size()), 0, 0);
                wl_surface_damage_buffer(frame.Surface, 0, 0, box.width(), box.height());
                wl_surface_commit(frame.Surface);
            }
            framesSize_ = box.size();
            framesHeld_ = true;
            framesAt_ = QPoint(INT_MIN, INT_MIN);
        }
        if (box.topLeft() != framesAt_) {
            framesAt_ = box.topLeft();
            for (FrameSurface& frame : frameSurfaces_)
                wl_subsurface_set_position(frame.Subsurface, box.x() / scale_, box.y() / scale_);
        }
        const auto sub = [this](int f) { return frameSurfaces_[static_cast<std::size_t>(f)].Subsurface; };
        const auto surface = [this](int f) { return frameSurfaces_[static_cast<std::size_t>(f)].Surface; };
        if (restack_) {
            // Each goes just above the ground, so the first of them ends
            // highest; then the one shown above that.
            int highest = -1;
            for (int f = 0; f < design::FrameCount; ++f) {
                if (f == k) continue;
                wl_subsurface_place_above(sub(f), ground_);
                if (highest < 0) highest = f;
            }
            wl_subsurface_place_above(sub(k), surface(highest));
            restack_ = false;
        } else if (k != topFrame_) {
            wl_subsurface_place_above(sub(k), surface(topFrame_));
        }
        topFrame_ = k;
    }

    // Where the box is composed instead, the frames' surfaces go empty.
    void HideFrames() {
        if (!framesHeld_) return;
        for (FrameSurface& frame : frameSurfaces_) {
            wl_surface_attach(frame.Surface, nullptr, 0, 0);
            wl_surface_commit(frame.Surface);
        }
        framesHeld_ = false;
    }

    // Back from the reference picture to the ordinary ways.
    void Ordinary() {
        if (!reference_) return;
        reference_ = false;
        spriteDirty_ = true;
    }

    bool Cuts() const { return globals_.Viewporter != nullptr; }
    FrameSurface& FrameAt(int k) { return frameSurfaces_[static_cast<std::size_t>(k)]; }
    QRect InSurface(const QRect& r) const {
        return QRect(r.x() / scale_, r.y() / scale_, r.width() / scale_, r.height() / scale_);
    }

    // With viewports every frame holds its buffer whatever the box shows:
    // the one shown stands just above the ground, cut to the part of the
    // box inside the client area; the others wait beneath the opaque
    // ground, cut to one pixel at its corner, so that none of them shows
    // or reaches past it. Then a tick moves and cuts at most the frame it
    // leaves and the one it shows, and attaches nothing. The buffers are
    // the whole slots, black beyond the frame, so that a box a pixel
    // larger where it is rounded still fits.
    // A surface is committed once per tick: weston checks a cut against
    // the buffer the surface shows, not one waiting for the ground's
    // commit.
    void HoldFrames(int shown) {
        if (framesSize_ == slot_) return;
        for (int f = 0; f < design::FrameCount; ++f) {
            FrameSurface& frame = FrameAt(f);
            wl_surface_attach(frame.Surface, FrameBufferOf(f, slot_), 0, 0);
            wl_surface_damage_buffer(frame.Surface, 0, 0, slot_.width(), slot_.height());
            frame.At = QPoint(INT_MIN, INT_MIN);
            frame.Cut = QRect();
            if (f != shown) Tuck(frame);  // the shown one is cut by the caller
        }
        framesSize_ = slot_;
        shownFrame_ = -1;
    }
    void Tuck(FrameSurface& frame) {
        wl_subsurface_place_below(frame.Subsurface, ground_);
        Move(frame, QPoint(0, 0), QRect(0, 0, scale_, scale_));
    }
    // Puts `held` at `at` on the ground, showing `cut` of its buffer.
    // weston draws a surface that was hidden beneath another and comes up
    // only where it is damaged, so `raised` damages it whole (damage
    // brings nothing back; only an attached buffer does).
    template <typename Held>
    void Move(Held& held, QPoint at, const QRect& cut, bool raised = false) {
        if (held.At != at) {
            held.At = at;
            wl_subsurface_set_position(held.Subsurface, at.x() / scale_, at.y() / scale_);
        }
        if (held.Cut != cut || raised) {
            held.Cut = cut;
            const QRect shown = InSurface(cut);
            CutTo(held.Viewport, shown);
            wl_surface_damage(held.Surface, 0, 0, shown.width(), shown.height());
            wl_surface_commit(held.Surface);
        }
    }
    void CutFrame(int k, const QRect& box, const QRect& visible) {
        HoldFrames(k);
        const bool raised = k != shownFrame_;
        if (raised) {
            if (shownFrame_ >= 0) Tuck(FrameAt(shownFrame_));
            wl_subsurface_place_above(FrameAt(k).Subsurface, ground_);
            shownFrame_ = k;
        }
        Move(FrameAt(k), visible.topLeft(), visible.translated(-box.topLeft()), raised);
    }
    void TuckGlow() {
        if (shownGlow_ == nullptr) return;
        wl_subsurface_place_below(shownGlow_->Subsurface, ground_);
        Move(*shownGlow_, QPoint(0, 0), QRect(0, 0, scale_, scale_));
        shownGlow_ = nullptr;
    }
    void TuckHeld() {
        TuckGlow();
        if (shownFrame_ >= 0) Tuck(FrameAt(shownFrame_));
        shownFrame_ = -1;
    }

    // The glow's surface for an oval of this size, made when first asked
    // for; a shot shows a few sizes, so a few are kept.
    GlowSurface* GlowOf(const QRect& oval) {
        const QPoint offset(oval.x() - Down(oval.x(), scale_), oval.y() - Down(oval.y(), scale_));
        for (const auto& glow : glows_)
            if (glow->Oval == oval.size() && glow->Offset == offset) return glow.get();
        if (glows_.size() >= 8) return nullptr;
        // Shown as soon as it is made: its first commit is its first cut.
        auto glow = std::make_unique<GlowSurface>(globals_, ground_, oval, scale_, fill_);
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
            wl_subsurface_place_above(glow.Subsurface, FrameAt(shownFrame_).Surface);
            shownGlow_ = &glow;
        }
        Move(glow, visible.topLeft(), visible.translated(-origin), raised);
    }

    QRect RoundedOut(const QRect& r) const {
        if (r.isEmpty()) return r;
        return QRect(QPoint(Down(r.left(), scale_), Down(r.top(), scale_)),
                     QPoint(Up(r.right() + 1, scale_) - 1, Up(r.bottom() + 1, scale_) - 1));
    }

    bool Aligned(const QRect& r) const {
        return r.x() % scale_ == 0 && r.y() % scale_ == 0 && r.width() % scale_ == 0 &&
               r.height() % scale_ == 0;
    }

    bool Framed(const Stage& stage) const {
        return uploaded_ && stage.Frame >= 0 && stage.Frame < design::FrameCount;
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
        const Stage& stage = latest_;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(-origin);
        const QRect box = stage.Sprite & QRect(origin, image.size()) & QRect(QPoint(0, 0), size_);
        if (box.isEmpty()) return;
        painter.setClipRect(box);
        // The frame's slot is black beyond the frame's picture.
        if (Framed(stage)) {
            painter.drawImage(box.topLeft(), Slot(stage.Frame),
                              box.translated(-stage.Sprite.topLeft()));
        } else {
            painter.fillRect(box, Qt::black);
        }
        if (stage.Glow.isEmpty()) return;
        painter.setClipRect(stage.Glow & box);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawEllipse(stage.Oval);
    }

    // Sends what differs between what the compositor shows and the latest
    // stage, and commits once. The frames go as they are wherever the
    // sprite box lies on whole pixels of the compositor's scale: cut to
    // the client area by viewports, with the glow on a surface of its own
    // over them, where the compositor has viewports; without them only
    // where the box lies wholly inside the client area with no glow over
    // it. Anywhere else the box is composed into a buffer of its own,
    // clear where it leaves the client area (subsurfaces are not cut to
    // their parent: beyond the window nothing would hide it).
    // A box's copy, on its own: two buffers in turn, made again when its
    // size changes; while the compositor holds both, it waits for the
    // next tick. It shows with the ground's commit.
    void SendBox(BoxCopy& copy) {
        if (copy.Picture.isNull()) {
            if (copy.Mapped) {
                wl_surface_attach(copy.Surface, nullptr, 0, 0);
                wl_surface_commit(copy.Surface);
                wl_surface_commit(ground_);
                copy.Mapped = false;
            }
            copy.Waiting = false;
            return;
        }
        const QSize size = copy.Picture.size();
        if (size != copy.Size) {
            auto pool = MakeAlternating(size, copy.Buffers, copy.Stale);
            if (pool == nullptr) return;
            copy.Storage = std::move(pool);
            copy.Size = size;
        }
        const int free = Free(copy.Buffers);
        if (free < 0) return;
        const std::size_t offset = static_cast<std::size_t>(free) * 4 *
                                   static_cast<std::size_t>(size.width()) *
                                   static_cast<std::size_t>(size.height());
        const int bytes = size.width() * 4;
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(copy.Storage->At(offset + static_cast<std::size_t>(y) * bytes),
                        copy.Picture.constScanLine(y), static_cast<std::size_t>(bytes));
        Reused& buffer = copy.Buffers[static_cast<std::size_t>(free)];
        buffer.Busy = true;
        wl_surface_attach(copy.Surface, buffer.Buffer, 0, 0);
        wl_surface_damage_buffer(copy.Surface, 0, 0, size.width(), size.height());
        wl_subsurface_set_position(copy.Subsurface, copy.At.x() / scale_, copy.At.y() / scale_);
        wl_surface_commit(copy.Surface);
        wl_surface_commit(ground_);
        copy.Mapped = true;
        Forget(copy.Stale);
        copy.Waiting = false;
    }

    void Bring() {
        if (ground_ == nullptr || size_.isEmpty() || groundSize_.isEmpty()) return;
        const QRect area(QPoint(0, 0), size_);
        const Stage& stage = latest_;
        const bool groundChanged =
            groundDirty_ || stage.Border != shown_.Border || stage.Inside != shown_.Inside;
        const QRect visible = stage.Sprite & area;
        // What of the glow shows, rounded out to the compositor's scale
        // but no further than the box and the area, which are aligned
        // wherever the frames are cut.
        const QRect glowShown = RoundedOut(stage.Glow & area) & stage.Sprite & area;
        const bool framed = !reference_ && Framed(stage) && Aligned(stage.Sprite) &&
                            stage.Sprite.width() <= slot_.width() &&
                            stage.Sprite.height() <= slot_.height();
        const bool plain = !Cuts() && framed && visible == stage.Sprite && stage.Glow.isEmpty();
        bool cut = Cuts() && framed && !visible.isEmpty() && Aligned(visible) &&
                   (glowShown.isEmpty() || Aligned(glowShown));
        const bool spriteChanged = spriteDirty_ || stage.Sprite != shown_.Sprite ||
                                   stage.Picture != shown_.Picture || stage.Frame != shown_.Frame ||
                                   stage.Oval != shown_.Oval || stage.Glow != shown_.Glow;
        if (!groundChanged && !spriteChanged) return;
        GlowSurface* glow = nullptr;
        if (spriteChanged && cut && !glowShown.isEmpty()) {
            glow = GlowOf(stage.Oval);
            cut = glow != nullptr;
        }
        // Both buffers still read by the compositor: the next tick tries again.
        const int ground = groundChanged ? Free(grounds_) : 0;
        const int slot = spriteChanged && !plain && !cut && !visible.isEmpty() ? Free(composed_) : 0;
        if (ground < 0 || slot < 0) return;

        if (groundChanged) {
            Reused& buffer = grounds_[static_cast<std::size_t>(ground)];
            QImage image(groundPool_->At(static_cast<std::size_t>(ground) * 4 *
                                         static_cast<std::size_t>(groundSize_.width()) *
                                         static_cast<std::size_t>(groundSize_.height())),
                         groundSize_.width(), groundSize_.height(), groundSize_.width() * 4,
                         QImage::Format_RGB32);
            PaintGround(image);
            wl_surface_attach(ground_, buffer.Buffer, 0, 0);
            if (groundDirty_) {
                // The compositor need draw nothing beneath the ground.
                wl_region* opaque = wl_compositor_create_region(globals_.Compositor);
                wl_region_add(opaque, 0, 0, groundSize_.width() / scale_, groundSize_.height() / scale_);
                wl_surface_set_opaque_region(ground_, opaque);
                wl_region_destroy(opaque);
                wl_surface_damage_buffer(ground_, 0, 0, groundSize_.width(), groundSize_.height());
            } else {
                for (const QRect& beam : {shown_.Border, stage.Border}) {
                    const QRect part = beam & area;
                    if (!part.isEmpty())
                        wl_surface_damage_buffer(ground_, part.x(), part.y(), part.width(), part.height());
                }
            }
            buffer.Busy = true;
        }
        if (spriteChanged && !groundDirty_) {
            // Not every compositor repaints where a subsurface moved, was
            // restacked or recut: the ground is damaged at the box's old
            // and new places (damage alone brings nothing back).
            for (const QRect& box : {shown_.Sprite & area, visible})
                if (!box.isEmpty())
                    wl_surface_damage_buffer(ground_, box.x(), box.y(), box.width(), box.height());
        }

        if (spriteChanged) {
            if (cut) {
                CutFrame(stage.Frame, stage.Sprite, visible);
                if (glow != nullptr) CutGlow(*glow, stage.Oval, glowShown);
                else TuckGlow();
                Unmap();
            } else if (plain) {
                ShowFrame(stage.Frame, stage.Sprite);
                Unmap();
            } else {
                if (Cuts()) TuckHeld();
                else HideFrames();
                if (visible.isEmpty()) {
                    if (spriteMapped_) wl_surface_attach(sprite_, nullptr, 0, 0);
                    spriteMapped_ = false;
                } else {
                    ComposeSprite(composed_[static_cast<std::size_t>(slot)]);
                }
                wl_surface_commit(sprite_);
            }
        }
        // The sprite's buffer and place take effect with this commit.
        wl_surface_commit(ground_);
        wl_display_flush(display_);
        shown_ = stage;
        groundDirty_ = false;
        spriteDirty_ = false;
        if (groundChanged) Forget(staleGround_);
        if (spriteChanged) Forget(staleSprite_);
    }

    void Unmap() {
        if (!spriteMapped_) return;
        wl_surface_attach(sprite_, nullptr, 0, 0);
        wl_surface_commit(sprite_);
        spriteMapped_ = false;
    }

    void ComposeSprite(Reused& reused) {
        const Stage& stage = latest_;
        const QPoint at(Down(stage.Sprite.x(), scale_), Down(stage.Sprite.y(), scale_));
        const QSize size = ComposedSize();
        const int slot = static_cast<int>(&reused - composed_.data());
        QImage image(frames_->At(ComposedOffset(slot)), size.width(), size.height(), Stride(),
                     QImage::Format_ARGB32_Premultiplied);
        PaintSprite(image, at);
        if (reused.Buffer == nullptr) {
            reused.Buffer = frames_->Buffer(ComposedOffset(slot), size, Stride(), WL_SHM_FORMAT_ARGB8888);
            wl_buffer_add_listener(reused.Buffer, &ReleaseListener, &reused);
        }
        reused.Busy = true;
        wl_surface_attach(sprite_, reused.Buffer, 0, 0);
        wl_surface_damage_buffer(sprite_, 0, 0, size.width(), size.height());
        if (!spriteMapped_ || at != spriteAt_) {
            spriteAt_ = at;
            wl_subsurface_set_position(spriteSub_, at.x() / scale_, at.y() / scale_);
        }
        spriteMapped_ = true;
    }

    wl_display* display_;
    wl_event_queue* queue_;
    wl_display* wrapper_;
    wl_registry* registry_;
    Globals globals_;
    QColor fill_;
    QColor border_;

    QWidget* client_ = nullptr;
    wl_surface* ground_ = nullptr;
    wl_surface* sprite_ = nullptr;
    wl_subsurface* groundSub_ = nullptr;
    wl_subsurface* spriteSub_ = nullptr;
    std::array<FrameSurface, design::FrameCount> frameSurfaces_{};
    std::array<BoxCopy, 2> boxes_{};
    bool framesHeld_ = false;  // they hold buffers, of this size, from this pool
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

    std::unique_ptr<Pool> frames_;
    QSize slot_;
    bool uploaded_ = false;
    std::vector<FrameBuffer> frameBuffers_;
    std::array<Reused, 2> composed_{};
    std::unique_ptr<Pool> groundPool_;
    QSize groundSize_;
    std::array<Reused, 2> grounds_{};
    std::vector<wl_buffer*> staleGround_;
    std::vector<wl_buffer*> staleSprite_;

    Stage latest_;
    Stage shown_;
    bool groundDirty_ = true;
    bool spriteDirty_ = true;
    bool spriteMapped_ = false;
    QSize spriteSize_;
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
    // Our own queue: Qt dispatches its own on its threads; ours is looked
    // at only by the stage, on the main thread.
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    Globals globals;
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    const bool answered = wl_display_roundtrip_queue(display, queue) >= 0;
    if (!answered || globals.Compositor == nullptr || globals.Subcompositor == nullptr ||
        globals.Shm == nullptr) {
        if (globals.Compositor != nullptr) wl_compositor_destroy(globals.Compositor);
        if (globals.Subcompositor != nullptr) wl_subcompositor_destroy(globals.Subcompositor);
        if (globals.Shm != nullptr) wl_shm_destroy(globals.Shm);
        wl_registry_destroy(registry);
        wl_proxy_wrapper_destroy(wrapper);
        wl_event_queue_destroy(queue);
        return nullptr;
    }
    if (globals.Wlroots && globals.Viewporter != nullptr) {
        DestroyViewporter(globals.Viewporter);
        globals.Viewporter = nullptr;
    }
    return std::make_unique<CompositorStage>(display, queue, wrapper, registry, globals, colours);
}

#else

std::unique_ptr<WaylandStage> WaylandStage::Create(const StageColours&) { return nullptr; }

#endif

}  // namespace mekkoro::qt

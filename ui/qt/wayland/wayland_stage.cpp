#include "ui/qt/wayland/wayland_stage.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/device_scene.h"
#include "ui/qt/device_rect.h"

#ifdef MEKKORO_HAVE_WAYLAND
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <wayland-client.h>

#include "ui/qt/wayland/clock_box_surfaces.h"
#include "ui/qt/wayland/composed_sprite.h"
#include "ui/qt/wayland/compositor_globals.h"
#include "ui/qt/wayland/frame_store.h"
#include "ui/qt/wayland/frames_cut.h"
#include "ui/qt/wayland/frames_moved_whole.h"
#include "ui/qt/wayland/glow_surface.h"
#include "ui/qt/wayland/scale_steps.h"
#include "ui/qt/wayland/shm_pool.h"
#include "ui/qt/wayland/stage_surface.h"
#endif

namespace mekkoro::qt {

#ifdef MEKKORO_HAVE_WAYLAND

namespace {

// The scale of the window's buffers, as Qt draws them.
int BufferScale(const QWindow& window) {
    return window.handle() == nullptr
               ? 1
               : std::max(1, static_cast<int>(std::lround(window.handle()->devicePixelRatio())));
}

// The scale our surfaces take: the output's. Qt's widgets know it even
// where the window's buffers keep an older one; Qt's own scale factor on
// top of the compositor's is the window's ratio over its buffers' scale.
int StageScale(const QWidget& top) {
    const QWindow* window = top.windowHandle();
    if (window == nullptr) return 1;
    const double factor = window->devicePixelRatio() / BufferScale(*window);
    return std::max(1, static_cast<int>(std::lround(top.devicePixelRatioF() / factor)));
}

class CompositorStage final : public WaylandStage {
public:
    CompositorStage(std::unique_ptr<CompositorGlobals> globals, const StageColours& colours)
        : globals_(std::move(globals)), fill_(colours.Fill), border_(colours.Border) {}

    ~CompositorStage() override {
        // Children before their parents, then the globals with the queue.
        boxes_ = {};
        cut_.reset();
        whole_.reset();
        composed_.reset();
        ground_.reset();
        retiredGround_.clear();
        grounds_ = BufferPair();
        store_ = FrameStore();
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
        scale_ = StageScale(*client.window());
        const double extra = DeviceRatio(*client.window()) / scale_;
        if (std::abs(extra - std::round(extra)) > 1e-6) return false;
        if (!MakeFrameStore(sprite)) return false;

        client_ = &client;
        ground_ = std::make_unique<StageSurface>(*globals_, parent, false);
        composed_ = std::make_unique<ComposedSprite>(*globals_, Ground(), scale_);
        if (Cuts()) cut_ = std::make_unique<FramesCut>(*globals_, Ground(), scale_, fill_);
        else whole_ = std::make_unique<FramesMovedWhole>(*globals_, Ground(), scale_);
        // In front of the window's surface, which is opaque, so that the
        // compositor blends nothing over the stage; its own commits show
        // at once, not with Qt's.
        wl_subsurface_place_above(ground_->Subsurface(), parent);
        wl_subsurface_set_desync(ground_->Subsurface());
        // The copies of the clock boxes, made last, lie in front of all
        // else on the ground: every later surface there is put beneath
        // them (just above a frame, or below the ground) before it shows.
        for (auto& box : boxes_) box = std::make_unique<ClockBoxSurface>(*globals_, Ground());
        wl_surface_set_buffer_scale(Ground(), scale_);
        globals_->Flush();
        return true;
    }

    void Upload(std::array<QImage, design::FrameCount> images, QSize sprite) override {
        globals_->DispatchPending();
        // Frames the compositor may be showing are never drawn over: a
        // second set gets a pool of its own.
        if ((store_.Uploaded() || sprite != store_.SpriteSize()) &&
            !MakeFrameStore(sprite))
            return;
        QSize pictures(0, 0);
        for (std::size_t k = 0; k < images.size(); ++k) {
            const QImage frame = images[k].convertToFormat(QImage::Format_RGB32);
            store_.Slot(static_cast<int>(k)).fill(Qt::black);
            QImage into = store_.Frame(static_cast<int>(k));
            const int rows = std::min(frame.height(), sprite.height());
            const int bytes = std::min(frame.width(), sprite.width()) * 4;
            for (int y = 0; y < rows; ++y) std::memcpy(into.scanLine(y), frame.constScanLine(y), bytes);
            pictures = pictures.expandedTo(QSize(bytes / 4, rows));
        }
        store_.SetUploaded(pictures);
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
        // Moved to an output of another scale, or its scale changed: the
        // surfaces follow it.
        if (const int scale = StageScale(*top); scale != scale_) {
            scale_ = scale;
            wl_surface_set_buffer_scale(Ground(), scale_);
            composed_->SetScale(scale_);
            if (cut_ != nullptr) cut_->SetScale(scale_);
            if (whole_ != nullptr) {
                whole_->SetScale(scale_);
                whole_->BuffersReplaced();
            }
            grounds_.Retire(retiredGround_);
            spriteDirty_ = true;
        }
        const QMargins frame = window->frameMargins();
        const QPoint at = client_->mapTo(top, QPoint(0, 0)) + QPoint(frame.left(), frame.top());
        // In the window surface's own pixels, whatever scale Qt draws it at.
        const qreal ratio = window->devicePixelRatio();
        const int qtScale = BufferScale(*window);
        const QPoint origin(ToDevice(at.x(), ratio) / qtScale, ToDevice(at.y(), ratio) / qtScale);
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
        // Qt paints the box at the window's scale of the moment, which may
        // have changed before the stage's next Resize.
        copy.Take(picture, at, BufferScale(*client_->window()->windowHandle()));
        if (!globals_->Reading()) return;  // it waits for the next tick
        copy.Send(Ground());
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
        if (whole_ != nullptr) whole_->Restack();  // and the frames attached again, whole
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

    bool Composed() const override { return composedShown_; }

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

    // The three ways of showing the sprite box, each a class of its own.
    enum class SpriteWay {
        FramesWhole,  // FramesMovedWhole, where the compositor has no viewports
        FramesCut,    // FramesCut, where it has them
        Composed,     // ComposedSprite, wherever neither can show the box
    };

    wl_surface* Ground() const { return ground_->Surface(); }
    bool Cuts() const { return globals_->Viewporter != nullptr; }

    void SendWaitingBoxes() {
        if (ground_ == nullptr || !globals_->Reading()) return;
        for (auto& box : boxes_)
            if (box->Waiting()) box->Send(Ground());
    }

    // The frames' pool made again for another size: the frames' surfaces
    // take its buffers from the next tick on.
    bool MakeFrameStore(QSize sprite) {
        if (!store_.Make(globals_->Shm, sprite, scale_)) return false;
        if (cut_ != nullptr) cut_->BuffersReplaced();
        if (whole_ != nullptr) whole_->BuffersReplaced();
        spriteDirty_ = true;
        return true;
    }

    // A composed picture: the sprite box rounded out to whole pixels of
    // the compositor's scale, wherever it starts.
    QSize ComposedSize() const {
        const QSize sprite = store_.SpriteSize();
        return QSize(UpToStep(sprite.width() + scale_ - 1, scale_),
                     UpToStep(sprite.height() + scale_ - 1, scale_));
    }

    // Back from the reference picture (Redraw) to the ordinary ways.
    void LeaveReferencePicture() {
        if (!reference_) return;
        reference_ = false;
        spriteDirty_ = true;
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
        return store_.Uploaded() && scene.Frame >= 0 && scene.Frame < design::FrameCount;
    }

    // How the sprite box of `scene` is shown, `visible` being the part of
    // it in the client area, `cut` that rounded out to whole pixels of the
    // compositor's scale and `glowShown` what shows of the glow, rounded
    // out the same way. Without viewports the frames go as they are only
    // where the box lies on whole pixels of that scale, wholly inside the
    // client area with no glow over it. With them a frame is cut to `cut`
    // wherever that shows nothing of the box beyond `visible`, what it
    // takes in beside the box is black lying on black ground (not on the
    // beam), and its start is one the viewport's fixed point says exactly:
    // at scale 2 a box between two pixels of the scale is cut from the one
    // before it. Anywhere else the box is composed.
    SpriteWay WayFor(const SurfaceScene& scene, const QRect& visible, const QRect& cut,
                     const QRect& glowShown) const {
        if (reference_ || !Framed(scene)) return SpriteWay::Composed;
        const QSize room = store_.FrameRoom();
        if (!Cuts()) {
            const bool whole = Aligned(scene.Sprite) && visible == scene.Sprite &&
                               scene.Glow.isEmpty() && scene.Sprite.width() <= room.width() &&
                               scene.Sprite.height() <= room.height();
            return whole ? SpriteWay::FramesWhole : SpriteWay::Composed;
        }
        if (visible.isEmpty() || (cut & scene.Sprite) != visible ||
            !QRect(QPoint(0, 0), grounds_.Size()).contains(cut))
            return SpriteWay::Composed;
        const QRect source = cut.translated(FrameStore::Lead(scale_) - scene.Sprite.topLeft());
        if (!QRect(QPoint(0, 0), store_.SlotSize()).contains(source) ||
            !FixedExactly(source.x(), scale_) || !FixedExactly(source.y(), scale_))
            return SpriteWay::Composed;
        if (cut != visible) {
            // A box rounded a pixel smaller than the frames leaves a frame's
            // edge beyond it, which must not show; nor may the slot's black
            // over the beam.
            const QRect frames(scene.Sprite.topLeft(), store_.PictureSize());
            if (!(QRegion(cut & frames) - QRegion(scene.Sprite)).isEmpty() ||
                (QRegion(cut) - QRegion(visible)).intersects(scene.Border))
                return SpriteWay::Composed;
        }
        return glowShown.isEmpty() || Aligned(glowShown) ? SpriteWay::FramesCut : SpriteWay::Composed;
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
            painter.drawImage(box.topLeft(), store_.Frame(scene.Frame),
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
        const QRect cut = RoundedOut(visible);
        SpriteWay way = WayFor(scene, visible, cut, glowShown);
        const bool spriteChanged = spriteDirty_ || scene.Sprite != shown_.Sprite ||
                                   scene.Picture != shown_.Picture || scene.Frame != shown_.Frame ||
                                   scene.Oval != shown_.Oval || scene.Glow != shown_.Glow;
        if (!groundChanged && !spriteChanged) return;
        GlowSurface* glow = nullptr;
        if (spriteChanged && way == SpriteWay::FramesCut && !glowShown.isEmpty()) {
            glow = cut_->GlowFor(scene.Oval);
            if (glow == nullptr) way = SpriteWay::Composed;
        }
        // Both buffers still read by the compositor: the next tick tries again.
        const int ground = groundChanged ? grounds_.FreeIndex() : 0;
        const int composed = spriteChanged && way == SpriteWay::Composed && !visible.isEmpty()
                                 ? store_.FreeComposed()
                                 : 0;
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
            composedShown_ = way == SpriteWay::Composed;
            switch (way) {
                case SpriteWay::FramesCut:
                    cut_->Show(scene.Frame, scene.Sprite, cut, glow, scene.Oval, glowShown, store_);
                    composed_->Unmap();
                    break;
                case SpriteWay::FramesWhole:
                    whole_->Show(scene.Frame, scene.Sprite, store_, Ground(), scale_);
                    composed_->Unmap();
                    break;
                case SpriteWay::Composed:
                    if (cut_ != nullptr) cut_->TuckAll();
                    else whole_->Detach();
                    if (visible.isEmpty()) {
                        composed_->Clear();
                    } else {
                        const QPoint at(DownToStep(scene.Sprite.x(), scale_),
                                        DownToStep(scene.Sprite.y(), scale_));
                        composed_->Show(composed, at, ComposedSize(), store_,
                                        [this](QImage& image, QPoint origin) { PaintSprite(image, origin); },
                                        scale_);
                    }
                    composed_->Commit();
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
        if (spriteChanged) store_.Retired().clear();
    }

    std::unique_ptr<CompositorGlobals> globals_;
    QColor fill_;
    QColor border_;

    QWidget* client_ = nullptr;
    // The ground: the client area's surface, black with the beam; every
    // other surface of the stage stands on it.
    std::unique_ptr<StageSurface> ground_;
    // The ways of showing the sprite box: composed, and one of the two
    // that show the frames as they are.
    std::unique_ptr<ComposedSprite> composed_;
    std::unique_ptr<FramesCut> cut_;
    std::unique_ptr<FramesMovedWhole> whole_;
    std::array<std::unique_ptr<ClockBoxSurface>, 2> boxes_;
    bool reference_ = false;  // composed whole, until the next Show or Resize
    bool composedShown_ = false;
    int scale_ = 1;
    QPoint origin_{-1, -1};
    QSize size_;

    FrameStore store_;
    BufferPair grounds_;
    RetiredBuffers retiredGround_;

    SurfaceScene latest_;
    SurfaceScene shown_;
    bool groundDirty_ = true;
    bool spriteDirty_ = true;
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

qreal WaylandStage::DeviceRatio(const QWidget& window) const {
    const QWindow* handle = window.windowHandle();
    if (handle == nullptr) return DeviceRatioOf(window);
    return handle->devicePixelRatio() / BufferScale(*handle) * StageScale(window);
}

#else

std::unique_ptr<WaylandStage> WaylandStage::Create(const StageColours&) { return nullptr; }

qreal WaylandStage::DeviceRatio(const QWidget& window) const { return DeviceRatioOf(window); }

#endif

}  // namespace mekkoro::qt

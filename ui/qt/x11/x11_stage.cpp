#include "ui/qt/x11/x11_stage.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "ui/device_scene.h"

#ifdef MEKKORO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace mekkoro::qt {

#ifdef MEKKORO_HAVE_XCB

namespace {

// A device scene cuts the beam to 16 bits; the sprite box and its glow
// lie far inside them unless the scale is absurd, and are clamped then.
xcb_rectangle_t XcbRect(const DeviceRect& r) {
    const auto clamp16 = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
    return {clamp16(r.Left), clamp16(r.Top), static_cast<std::uint16_t>(std::clamp(r.Width(), 0, 65535)),
            static_cast<std::uint16_t>(std::clamp(r.Height(), 0, 65535))};
}

// Rectangles to fill in one colour, sent in one request. A full list is
// sent at once and begins again, so none is ever dropped; the rectangles
// of one paint do not overlap, so their order makes no difference.
class Fills {
public:
    Fills(xcb_connection_t* connection, xcb_window_t window)
        : connection_(connection), window_(window) {}
    void SetGc(xcb_gcontext_t gc) { gc_ = gc; }

    void Add(const DeviceRect& r) {
        if (r.IsEmpty()) return;
        if (count_ == items_.size()) Send();
        items_[count_++] = XcbRect(r);
    }
    void Send() {
        if (count_ == 0) return;
        xcb_poly_fill_rectangle(connection_, window_, gc_, static_cast<std::uint32_t>(count_),
                                items_.data());
        count_ = 0;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_gcontext_t gc_ = 0;
    // A tick fills a few dozen at most; a large Expose may bring more.
    std::array<xcb_rectangle_t, 64> items_{};
    std::size_t count_ = 0;
};

const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t id,
                                   std::uint8_t* depth) {
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == id) {
                    *depth = depths.data->depth;
                    return visuals.data;
                }
            }
        }
    }
    return nullptr;
}

QSize LargestOf(const std::array<QImage, design::FrameCount>& images) {
    QSize largest;
    for (const QImage& image : images) largest = largest.expandedTo(image.size());
    return largest;
}

int BitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
        if (formats.data->depth == depth) return formats.data->bits_per_pixel;
    }
    return 0;
}

class XcbStage final : public X11Stage, public QAbstractNativeEventFilter {
public:
    XcbStage(xcb_connection_t* connection, xcb_window_t parent, std::uint8_t depth,
             const StageColours& colours)
        : connection_(connection), depth_(depth), window_(xcb_generate_id(connection_)),
          blacks_(connection_, window_), borders_(connection_, window_),
          fills_(connection_, window_) {
        // The server fills what it exposes with black itself; the Expose
        // that follows redraws the rest. Growing keeps what is there.
        const std::uint32_t values[] = {Pixel(Qt::black), XCB_GRAVITY_NORTH_WEST,
                                        XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, parent, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK, values);
        // Beneath every other child of the client area: the clock boxes.
        const std::uint32_t below[] = {XCB_STACK_MODE_BELOW};
        xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, below);
        black_ = MakeGc(Qt::black);
        fill_ = MakeGc(colours.Fill);
        border_ = MakeGc(colours.Border);
        glow_ = MakeGc(colours.Fill);
        blacks_.SetGc(black_);
        borders_.SetGc(border_);
        fills_.SetGc(fill_);
        QCoreApplication::instance()->installNativeEventFilter(this);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }

    ~XcbStage() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
        for (xcb_pixmap_t pixmap : frames_)
            if (pixmap != 0) xcb_free_pixmap(connection_, pixmap);
        for (xcb_gcontext_t gc : {black_, fill_, border_, glow_}) xcb_free_gc(connection_, gc);
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
    }

    // Each frame into a pixmap the sprite box's size, sent in strips that
    // stay within the server's request size.
    void Upload(std::array<QImage, design::FrameCount> images, QSize sprite) override {
        if (sprite.isEmpty()) return;
        for (xcb_pixmap_t& frame : frames_) {
            if (frame != 0) xcb_free_pixmap(connection_, frame);
            frame = 0;
        }
        // The pixmaps need no more than the frames: the rest of a larger
        // box is black.
        sprite = sprite.boundedTo(LargestOf(images));
        QImage picture(sprite, QImage::Format_RGB32);
        if (picture.isNull()) return;  // no memory for it: the box stays black
        pixmapSize_ = sprite;
        const std::size_t maxBytes =
            std::min<std::size_t>(std::size_t{xcb_get_maximum_request_length(connection_)} * 4,
                                  std::size_t{1} << 20) - 64;
        const int stride = static_cast<int>(picture.bytesPerLine());
        const int rowsPerStrip = std::max(1, static_cast<int>(maxBytes / static_cast<std::size_t>(stride)));
        for (std::size_t k = 0; k < images.size(); ++k) {
            const QImage frame = images[k].convertToFormat(QImage::Format_RGB32);
            picture.fill(Qt::black);
            const int rows = std::min(frame.height(), sprite.height());
            const int bytes = std::min(frame.width(), sprite.width()) * 4;
            for (int y = 0; y < rows; ++y) std::memcpy(picture.scanLine(y), frame.constScanLine(y), bytes);
            frames_[k] = xcb_generate_id(connection_);
            xcb_create_pixmap(connection_, depth_, frames_[k], window_,
                              static_cast<std::uint16_t>(sprite.width()),
                              static_cast<std::uint16_t>(sprite.height()));
            for (int top = 0; top < sprite.height(); top += rowsPerStrip) {
                const int strip = std::min(rowsPerStrip, sprite.height() - top);
                xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, frames_[k], black_,
                              static_cast<std::uint16_t>(sprite.width()),
                              static_cast<std::uint16_t>(strip), 0, static_cast<std::int16_t>(top),
                              0, depth_, static_cast<std::uint32_t>(strip * stride),
                              picture.constScanLine(top));
            }
        }
        // A tick may have come before the frames.
        if (shown_) Paint(shown_->Sprite);
        Send();
    }

    void Resize(QSize device) override {
        if (device == size_ || device.isEmpty()) return;
        size_ = device;
        const std::uint32_t values[] = {static_cast<std::uint32_t>(device.width()),
                                        static_cast<std::uint32_t>(device.height())};
        xcb_configure_window(connection_, window_,
                             XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_flush(connection_);
    }

    void Show(const DeviceScene& scene) override {
        if (shown_ == scene) return;
        const RepaintList repaint = RepaintBetween(shown_, scene);
        shown_ = scene;
        for (const DeviceRect& area : repaint) Paint(area);
        Send();
    }

    void Redraw() override {
        Paint(Area());
        Send();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_EXPOSE) return false;
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        if (expose->window != window_) return false;
        Paint({expose->x, expose->y, expose->x + expose->width, expose->y + expose->height});
        Send();
        return true;
    }

private:
    xcb_gcontext_t MakeGc(const QColor& colour) {
        const xcb_gcontext_t gc = xcb_generate_id(connection_);
        // No GraphicsExpose or NoExpose for every copy of a frame.
        const std::uint32_t values[] = {Pixel(colour), 0};
        xcb_create_gc(connection_, gc, window_, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                      values);
        return gc;
    }

    std::uint32_t Pixel(const QColor& colour) const {
        const std::uint32_t rgb = static_cast<std::uint32_t>(colour.rgb()) & 0xffffffu;
        return depth_ == 32 ? rgb | 0xff000000u : rgb;
    }

    DeviceRect Area() const { return {0, 0, size_.width(), size_.height()}; }

    // Everything of the scene within `area`: black and the beam around the
    // sprite box, then the box itself.
    void Paint(const DeviceRect& area) {
        const DeviceRect cut = Intersection(area, Area());
        if (cut.IsEmpty() || !shown_) return;
        for (const DeviceRect& piece : Subtract(cut, shown_->Sprite)) Background(piece);
        Sprite(Intersection(cut, shown_->Sprite));
    }

    // Black and the beam, within `area`, which lies outside the sprite box.
    // The beam's border is filled as a ring, so that no pixel is filled twice.
    void Background(const DeviceRect& area) {
        if (!shown_->Cannon2) {
            blacks_.Add(area);
            return;
        }
        const BeamFills& beam = *shown_->Cannon2;
        for (const DeviceRect& dark : Subtract(area, beam.Border)) blacks_.Add(dark);
        const DeviceRect inside = Intersection(area, beam.Inside);
        fills_.Add(inside);
        for (const DeviceRect& ring : Subtract(Intersection(area, beam.Border), beam.Inside))
            borders_.Add(ring);
    }

    // The sprite box within `area`: the frame's pixmap, then the glow over
    // it, filled only within the part of it that shows.
    void Sprite(const DeviceRect& area) {
        if (area.IsEmpty()) return;
        const DeviceScene& scene = *shown_;
        const xcb_pixmap_t frame =
            scene.HasFrame() ? frames_[static_cast<std::size_t>(scene.Frame)] : xcb_pixmap_t{0};
        if (frame != 0) {
            const DeviceRect pixmap{scene.Sprite.Left, scene.Sprite.Top,
                                    scene.Sprite.Left + pixmapSize_.width(),
                                    scene.Sprite.Top + pixmapSize_.height()};
            for (const DeviceRect& beyond : Subtract(area, pixmap)) blacks_.Add(beyond);
            xcb_copy_area(connection_, frame, window_, black_,
                          static_cast<std::int16_t>(area.Left - scene.Sprite.Left),
                          static_cast<std::int16_t>(area.Top - scene.Sprite.Top),
                          static_cast<std::int16_t>(area.Left), static_cast<std::int16_t>(area.Top),
                          static_cast<std::uint16_t>(area.Width()),
                          static_cast<std::uint16_t>(area.Height()));
        } else {
            blacks_.Add(area);
        }
        if (!scene.Cannon1) return;
        const DeviceRect glow = Intersection(area, scene.Cannon1->Shown);
        if (glow.IsEmpty()) return;
        Send();  // any black first (also beside a small pixmap), then the glow over it
        const xcb_rectangle_t clip = XcbRect(glow);
        xcb_set_clip_rectangles(connection_, XCB_CLIP_ORDERING_UNSORTED, glow_, 0, 0, 1, &clip);
        const xcb_rectangle_t oval = XcbRect(scene.Cannon1->Oval);
        const xcb_arc_t arc{oval.x, oval.y, oval.width, oval.height, 0, 360 * 64};
        xcb_poly_fill_arc(connection_, window_, glow_, 1, &arc);
    }

    void Send() {
        blacks_.Send();
        borders_.Send();
        fills_.Send();
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_;
    std::uint8_t depth_;
    xcb_window_t window_;
    xcb_gcontext_t black_ = 0, fill_ = 0, border_ = 0, glow_ = 0;
    std::array<xcb_pixmap_t, design::FrameCount> frames_{};
    QSize size_{1, 1};
    QSize pixmapSize_;
    std::optional<DeviceScene> shown_;
    Fills blacks_, borders_, fills_;
};

}  // namespace

std::unique_ptr<X11Stage> X11Stage::Create(QWidget& client, const StageColours& colours) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return nullptr;
    // The visual is the top-level window's; only once it suits is the
    // client area given an X window of its own to hold the stage.
    QWidget* top = client.window();
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(top->winId())),
        nullptr);
    if (attributes == nullptr) return nullptr;
    const xcb_visualid_t visualId = attributes->visual;
    std::free(attributes);

    // The frames go to the server as they lie in memory: 32 bits a pixel,
    // blue in the lowest byte.
    const xcb_setup_t* setup = xcb_get_setup(connection);
    std::uint8_t depth = 0;
    const xcb_visualtype_t* visual = FindVisual(setup, visualId, &depth);
    if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) return nullptr;
    if (depth != 24 && depth != 32) return nullptr;
    if (visual->red_mask != 0xff0000u || visual->green_mask != 0xff00u ||
        visual->blue_mask != 0xffu)
        return nullptr;
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || BitsPerPixel(setup, depth) != 32)
        return nullptr;

    // Only the clock boxes join the client area as X windows; the menu bar
    // and the rest stay drawn by Qt into the top-level window.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    const auto parent = static_cast<xcb_window_t>(client.winId());
    return std::make_unique<XcbStage>(connection, parent, depth, colours);
}

#else

std::unique_ptr<X11Stage> X11Stage::Create(QWidget&, const StageColours&) {
    return nullptr;
}

#endif

}  // namespace mekkoro::qt

#include "ui/qt/x11/x11_stage.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/scene.h"

#ifdef MEKKORO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace mekkoro::qt {

#ifdef MEKKORO_HAVE_XCB

namespace {

// A few rectangles, without allocating: a tick cuts at most a handful.
class Rects {
public:
    void Add(const QRect& r) {
        if (r.isEmpty() || count_ == items_.size()) return;
        const auto clamp16 = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
        items_[count_++] = {clamp16(r.x()), clamp16(r.y()),
                            static_cast<std::uint16_t>(std::min(r.width(), 65535)),
                            static_cast<std::uint16_t>(std::min(r.height(), 65535))};
    }
    bool Empty() const { return count_ == 0; }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(count_); }
    const xcb_rectangle_t* Data() const { return items_.data(); }
    void Clear() { count_ = 0; }

private:
    std::array<xcb_rectangle_t, 160> items_{};
    std::size_t count_ = 0;
};

// a less b, as up to four rectangles handed to `out`.
template <typename Out>
void Subtract(const QRect& a, const QRect& b, Out&& out) {
    const QRect cut = a & b;
    if (cut.isEmpty()) {
        out(a);
        return;
    }
    // Full-width bands above and below, then what is left and right of
    // the cut between them.
    if (cut.top() > a.top()) out(QRect(a.left(), a.top(), a.width(), cut.top() - a.top()));
    if (cut.bottom() < a.bottom())
        out(QRect(a.left(), cut.bottom() + 1, a.width(), a.bottom() - cut.bottom()));
    if (cut.left() > a.left()) out(QRect(a.left(), cut.top(), cut.left() - a.left(), cut.height()));
    if (cut.right() < a.right())
        out(QRect(cut.right() + 1, cut.top(), a.right() - cut.right(), cut.height()));
}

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
        : connection_(connection), depth_(depth) {
        window_ = xcb_generate_id(connection_);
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
        borderWidth_ = std::max(1, colours.BorderWidth);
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
    void Upload(const std::array<QImage, design::FrameCount>& images, QSize sprite) override {
        spriteSize_ = sprite;
        QImage picture(sprite, QImage::Format_RGB32);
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
        Sprite(shown_.Sprite & Area());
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

    void Show(const DeviceStage& stage) override {
        if (stage == shown_) return;
        const DeviceStage before = shown_;
        shown_ = stage;
        const QRect area = Area();
        const bool spriteMoved = before.Sprite != stage.Sprite;
        if (spriteMoved) Background(before.Sprite & area);
        if (before.Beam != stage.Beam) {
            Background(BeamOuter(before.Beam));
            Background(BeamOuter(stage.Beam));
        }
        if (spriteMoved || before.Frame != stage.Frame || before.Glow != stage.Glow)
            Sprite(stage.Sprite & area);
        Send();
    }

    void Redraw() override { Paint(Area()); }

    unsigned long WindowId() const override { return window_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_EXPOSE) return false;
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        if (expose->window != window_) return false;
        Paint(QRect(expose->x, expose->y, expose->width, expose->height));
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

    QRect Area() const { return QRect(QPoint(0, 0), size_); }

    // The beam cut to a little more than the window, as both windows cut
    // it: its border still falls outside there, and no coordinate leaves
    // 16 bits. The whole of it is border colour, then the inside fill.
    BeamFills Beam(const QRect& beam) const {
        if (beam.isEmpty()) return {};
        return BeamFillsOf(DeviceRect{beam.left(), beam.top(), beam.right() + 1, beam.bottom() + 1},
                           borderWidth_, DeviceRect{0, 0, size_.width(), size_.height()});
    }
    static QRect QRectOf(const DeviceRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
    QRect BeamOuter(const QRect& beam) const { return QRectOf(Beam(beam).Border); }

    void Paint(const QRect& area) {
        const QRect cut = area & Area();
        if (cut.isEmpty()) return;
        Background(cut);
        Sprite(shown_.Sprite & cut);
        Send();
    }

    // Everything in `area` outside the sprite box: black and the beam.
    void Background(const QRect& area) {
        const QRect visible = area & Area();
        if (visible.isEmpty()) return;
        const BeamFills fills = Beam(shown_.Beam);
        const QRect outer = QRectOf(fills.Border);
        const QRect inner = QRectOf(fills.Inside);
        const int b = borderWidth_;
        const std::array<QRect, 4> edges{
            QRect(outer.left(), outer.top(), outer.width(), b),
            QRect(outer.left(), outer.bottom() - b + 1, outer.width(), b),
            QRect(outer.left(), outer.top() + b, b, outer.height() - 2 * b),
            QRect(outer.right() - b + 1, outer.top() + b, b, outer.height() - 2 * b)};
        Subtract(visible, shown_.Sprite, [&](const QRect& piece) {
            Subtract(piece, outer, [&](const QRect& dark) { blacks_.Add(dark); });
            if (outer.isEmpty()) return;
            fills_.Add(piece & inner);
            if (inner.isEmpty()) {
                borders_.Add(piece & outer);
                return;
            }
            for (const QRect& edge : edges) borders_.Add(piece & edge);
        });
    }

    // The sprite box within `area`: the frame's pixmap, then the glow cut
    // to the box.
    void Sprite(const QRect& area) {
        if (area.isEmpty()) return;
        const bool framed = shown_.Frame >= 0 && shown_.Frame < design::FrameCount &&
                            frames_[static_cast<std::size_t>(shown_.Frame)] != 0;
        if (framed) {
            const QPoint from = area.topLeft() - shown_.Sprite.topLeft();
            xcb_copy_area(connection_, frames_[static_cast<std::size_t>(shown_.Frame)], window_,
                          black_, static_cast<std::int16_t>(from.x()),
                          static_cast<std::int16_t>(from.y()), static_cast<std::int16_t>(area.x()),
                          static_cast<std::int16_t>(area.y()),
                          static_cast<std::uint16_t>(area.width()),
                          static_cast<std::uint16_t>(area.height()));
        } else {
            blacks_.Add(area);
        }
        const QRect glow = shown_.Glow;
        if (glow.isEmpty() || !glow.intersects(area)) return;
        if (!framed) Send();  // the black first, then the glow over it
        const xcb_rectangle_t clip{static_cast<std::int16_t>(area.x()),
                                   static_cast<std::int16_t>(area.y()),
                                   static_cast<std::uint16_t>(area.width()),
                                   static_cast<std::uint16_t>(area.height())};
        xcb_set_clip_rectangles(connection_, XCB_CLIP_ORDERING_UNSORTED, glow_, 0, 0, 1, &clip);
        const xcb_arc_t arc{static_cast<std::int16_t>(std::clamp(glow.x(), -32768, 32767)),
                            static_cast<std::int16_t>(std::clamp(glow.y(), -32768, 32767)),
                            static_cast<std::uint16_t>(glow.width()),
                            static_cast<std::uint16_t>(glow.height()), 0, 360 * 64};
        xcb_poly_fill_arc(connection_, window_, glow_, 1, &arc);
    }

    void Send() {
        const auto fill = [this](xcb_gcontext_t gc, Rects& rects) {
            if (rects.Empty()) return;
            xcb_poly_fill_rectangle(connection_, window_, gc, rects.Count(), rects.Data());
            rects.Clear();
        };
        fill(black_, blacks_);
        fill(border_, borders_);
        fill(fill_, fills_);
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_;
    std::uint8_t depth_;
    xcb_window_t window_ = 0;
    xcb_gcontext_t black_ = 0, fill_ = 0, border_ = 0, glow_ = 0;
    int borderWidth_ = 1;
    std::array<xcb_pixmap_t, design::FrameCount> frames_{};
    QSize spriteSize_;
    QSize size_{1, 1};
    DeviceStage shown_;
    Rects blacks_, borders_, fills_;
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

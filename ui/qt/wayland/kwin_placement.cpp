#include "ui/qt/wayland/kwin_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#ifdef MEKKORO_HAVE_PLASMA_SHELL
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "plasma-shell-client-protocol.h"
#endif

namespace mekkoro::qt {

#ifdef MEKKORO_HAVE_PLASMA_SHELL

namespace {

// Drops the shell surface once Qt is about to lose the window's surface
// (Qt 6.4 destroys it on hide): a request on a shell surface whose
// surface has gone would end the connection.
class SurfaceWatch final : public QObject {
public:
    SurfaceWatch(QObject* parent, KwinPlacement::Protocol& protocol)
        : QObject(parent), protocol_(&protocol) {}
    bool eventFilter(QObject*, QEvent* event) override;

private:
    KwinPlacement::Protocol* protocol_;
};

}  // namespace

struct KwinPlacement::Protocol {
    wl_display* Display = nullptr;
    wl_event_queue* Queue = nullptr;
    wl_display* Wrapper = nullptr;  // the display, on this queue
    wl_registry* Registry = nullptr;
    org_kde_plasma_shell* Shell = nullptr;
    // The shell surface of `ForSurface`, made when the window is first put.
    org_kde_plasma_surface* Surface = nullptr;
    wl_surface* ForSurface = nullptr;

    void DropSurface() {
        // Only the proxy: KWin ends its side with the window's surface, and
        // its destroy request would unmap the window.
        if (Surface != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(Surface));
        Surface = nullptr;
        ForSurface = nullptr;
    }

    ~Protocol() {
        DropSurface();
        if (Shell != nullptr) org_kde_plasma_shell_destroy(Shell);
        if (Registry != nullptr) wl_registry_destroy(Registry);
        if (Wrapper != nullptr) wl_proxy_wrapper_destroy(Wrapper);
        wl_display_flush(Display);
        wl_event_queue_destroy(Queue);
    }
};

namespace {

bool SurfaceWatch::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Hide ||
        (event->type() == QEvent::PlatformSurface &&
         static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
             QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed))
        protocol_->DropSurface();
    return false;
}

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    auto* protocol = static_cast<KwinPlacement::Protocol*>(data);
    if (std::strcmp(interface, org_kde_plasma_shell_interface.name) == 0 &&
        protocol->Shell == nullptr) {
        protocol->Shell = static_cast<org_kde_plasma_shell*>(
            wl_registry_bind(registry, name, &org_kde_plasma_shell_interface, 1));
    }
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemoved};

// The window's output's usable area, in the compositor's coordinates.
QRect AreaOf(const QWindow& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr || screen->handle() == nullptr) return {};
    return screen->handle()->availableGeometry();
}

}  // namespace

std::unique_ptr<KwinPlacement> KwinPlacement::Connect(QWindow& window) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) return nullptr;
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (display == nullptr) return nullptr;
    // On a queue of its own, which only this object dispatches; the
    // registry's answer is taken up when it is first needed, so that a
    // compositor slow to answer does not hold the window up.
    auto protocol = std::make_unique<Protocol>();
    protocol->Display = display;
    protocol->Queue = wl_display_create_queue(display);
    protocol->Wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(protocol->Wrapper), protocol->Queue);
    protocol->Registry = wl_display_get_registry(protocol->Wrapper);
    wl_registry_add_listener(protocol->Registry, &RegistryListener, protocol.get());
    wl_display_flush(display);
    return std::unique_ptr<KwinPlacement>(new KwinPlacement(window, std::move(protocol)));
}

KwinPlacement::KwinPlacement(QWindow& window, std::unique_ptr<Protocol> protocol)
    : window_(&window), protocol_(std::move(protocol)), place_(OuterSize()) {
    window.installEventFilter(new SurfaceWatch(&context_, *protocol_));
}

KwinPlacement::~KwinPlacement() = default;

QSize KwinPlacement::OuterSize() const {
    const QPlatformWindow* handle = window_->handle();
    if (handle == nullptr) return window_->frameGeometry().size();
    return handle->geometry().size().grownBy(handle->frameMargins());
}

void KwinPlacement::KeepWithin() {
    if (std::exchange(pending_, true)) return;
    QTimer::singleShot(0, &context_, [this] {
        pending_ = false;
        Place();
    });
}

void KwinPlacement::Place() {
    wl_display_dispatch_queue_pending(protocol_->Display, protocol_->Queue);
    if (protocol_->Shell == nullptr) return;
    // KWin itself keeps a maximised, full-screen or minimised window.
    if ((window_->windowStates() &
         (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) != 0)
        return;
    const QRect area = AreaOf(*window_);
    if (area.isEmpty()) return;
    const std::optional<QPoint> to = place_.Wanted(OuterSize(), area);
    if (!to) return;
    auto* surface = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", window_));
    if (surface == nullptr) return;
    // A compositor that takes nothing more now is sent nothing: a request
    // that finds libwayland's buffer full ends the connection.
    if (wl_display_flush(protocol_->Display) < 0 && errno == EAGAIN) return;
    if (surface != protocol_->ForSurface) {
        protocol_->DropSurface();
        protocol_->Surface = org_kde_plasma_shell_get_surface(protocol_->Shell, surface);
        protocol_->ForSurface = surface;
    }
    org_kde_plasma_surface_set_position(protocol_->Surface, to->x(), to->y());
    wl_display_flush(protocol_->Display);
    place_.MovedTo(*to);
}

#else

struct KwinPlacement::Protocol {};

std::unique_ptr<KwinPlacement> KwinPlacement::Connect(QWindow&) { return nullptr; }
KwinPlacement::~KwinPlacement() = default;
void KwinPlacement::KeepWithin() {}

#endif

}  // namespace mekkoro::qt

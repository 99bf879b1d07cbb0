/*
 * Finds the compositor's globals and binds them on a separate event queue. Bind sends the registry
 * request and waits one roundtrip, during which Global runs for each global announced and fills in
 * the fields. Only then does Bind check that the required ones are there and settle whether the
 * viewporter stays.
 */
#include "ui/qt/wayland/compositor_globals.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef MEKKORO_HAVE_VIEWPORTER
#include "viewporter-client-protocol.h"
#endif

namespace mekkoro::qt {

namespace {

bool ComposingForced() {
    const char* forced = std::getenv("MEKKORO_STAGE_COMPOSES");
    // Any text at all counts, so a value of 0 forces composing too.
    return forced != nullptr && *forced != '\0';
}

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
    auto* globals = static_cast<CompositorGlobals*>(data);
    if (std::strcmp(interface, "zwlr_screencopy_manager_v1") == 0) globals->Wlroots = true;
    // Version 4 of the compositor's surfaces takes damage in buffer pixels.
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4 &&
        globals->Compositor == nullptr) {
        // Bound at exactly version 4 even where more is offered, which is enough for
        // wl_surface_damage_buffer.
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
             globals->Viewporter == nullptr && !ComposingForced()) {
        globals->Viewporter = static_cast<wp_viewporter*>(
            wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    }
#endif
}
// Does nothing, but libwayland needs a handler for every event of a listener: a null entry would
// abort on the first removal.
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemoved};

void DestroyViewporter(wp_viewporter* viewporter) {
#ifdef MEKKORO_HAVE_VIEWPORTER
    wp_viewporter_destroy(viewporter);
#else
    (void)viewporter;
#endif
}

}  // namespace

std::unique_ptr<CompositorGlobals> CompositorGlobals::Bind(wl_display* display) {
    std::unique_ptr<CompositorGlobals> globals(new CompositorGlobals);
    globals->Display = display;
    globals->Queue = wl_display_create_queue(display);
    // What is created through the wrapper starts out on the wrapper's queue. Setting the queue on
    // the registry after creating it would leave a gap in which another thread could dispatch its
    // first events on the default queue.
    globals->wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(globals->wrapper_), globals->Queue);
    globals->registry_ = wl_display_get_registry(globals->wrapper_);
    wl_registry_add_listener(globals->registry_, &RegistryListener, globals.get());
    const bool answered = wl_display_roundtrip_queue(display, globals->Queue) >= 0;
    // Returning here destroys the half-filled object, and the destructor's null checks let it
    // release just what was bound.
    if (!answered || globals->Compositor == nullptr || globals->Subcompositor == nullptr ||
        globals->Shm == nullptr)
        return nullptr;
    // Globals may be announced in any order, so this waits until the roundtrip has shown them all.
    if (globals->Wlroots && globals->Viewporter != nullptr) {
        DestroyViewporter(globals->Viewporter);
        globals->Viewporter = nullptr;
    }
    return globals;
}

// Only EAGAIN means a full socket; any other error still gives true.
bool CompositorGlobals::Reading() { return wl_display_flush(Display) >= 0 || errno != EAGAIN; }

// Proxies go before the queue they are assigned to, so anything else made from these globals must
// be destroyed before this object. The flush sends the destroy requests still buffered.
CompositorGlobals::~CompositorGlobals() {
    if (Viewporter != nullptr) DestroyViewporter(Viewporter);
    if (Shm != nullptr) wl_shm_destroy(Shm);
    if (Subcompositor != nullptr) wl_subcompositor_destroy(Subcompositor);
    if (Compositor != nullptr) wl_compositor_destroy(Compositor);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (wrapper_ != nullptr) wl_proxy_wrapper_destroy(wrapper_);
    wl_display_flush(Display);
    wl_event_queue_destroy(Queue);
}

}  // namespace mekkoro::qt

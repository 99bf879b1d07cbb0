// The stage's work on Wayland with no toolkit at all: a 391 x 520 black
// window in which an opaque 230 x 350 box moves 10 px every 60 ms, across
// and round again. What the compositor spends on it is the floor of its
// share for each way of showing the box:
//
//   subsurface  the box is a subsurface holding its buffer for good, cut
//               to the window by a viewport; a tick only moves and cuts
//               it and commits the window, so nothing is attached and
//               nothing comes back;
//   toplevel    the box is painted into the window's own buffer, two of
//               them in turn; a tick attaches one with the old and the new
//               box damaged, and the compositor gives the other back.
//
// usage: mekkoro-wayland-floor subsurface|toplevel SECONDS

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

constexpr int Width = 391;
constexpr int Height = 520;
constexpr int BoxWidth = 230;
constexpr int BoxHeight = 350;
constexpr int BoxTop = 72;
constexpr int Step = 10;
constexpr std::uint32_t Black = 0xff000000;
constexpr std::uint32_t Lit = 0xffc0c0c0;

struct Globals {
    wl_compositor* Compositor = nullptr;
    wl_subcompositor* Subcompositor = nullptr;
    wl_shm* Shm = nullptr;
    xdg_wm_base* Shell = nullptr;
    wp_viewporter* Viewporter = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        g->Compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0)
        g->Subcompositor =
            static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        g->Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        g->Shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (std::strcmp(interface, wp_viewporter_interface.name) == 0)
        g->Viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemoved};

void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener ShellListener = {Ping};

bool configured = false;
void SurfaceConfigure(void*, xdg_surface* surface, std::uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    configured = true;
}
const xdg_surface_listener SurfaceListener = {SurfaceConfigure};

void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
bool closed = false;
void ToplevelClose(void*, xdg_toplevel*) { closed = true; }
void ToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener ToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                ToplevelCapabilities};

struct Buffer {
    wl_buffer* Handle = nullptr;
    std::uint32_t* Pixels = nullptr;
    bool Busy = false;
    int BoxAt = 0;  // where the box was last painted into it
};
void Released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->Busy = false; }
const wl_buffer_listener ReleaseListener = {Released};

// Buffers of one size in one pool of shared memory.
bool MakeBuffers(wl_shm* shm, int width, int height, Buffer* buffers, int count) {
    const int stride = width * 4;
    const std::size_t bytes = static_cast<std::size_t>(stride) * height * count;
    const int fd = memfd_create("wayland-floor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) return false;
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) return false;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    for (int i = 0; i < count; ++i) {
        buffers[i].Pixels = static_cast<std::uint32_t*>(data) + static_cast<std::size_t>(width) * height * i;
        buffers[i].Handle = wl_shm_pool_create_buffer(pool, stride * height * i, width, height, stride,
                                                      WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffers[i].Handle, &ReleaseListener, &buffers[i]);
    }
    wl_shm_pool_destroy(pool);
    close(fd);
    return true;
}

void Fill(std::uint32_t* pixels, int stride, int x0, int y0, int x1, int y1, std::uint32_t colour) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, Width);
    for (int y = y0; y < y1; ++y) std::fill(pixels + y * stride + x0, pixels + y * stride + x1, colour);
}

// The box's left edge at tick `n`: in from beyond the left edge, out past
// the right, and round again.
int BoxLeft(long n) { return static_cast<int>(n * Step % (Width + BoxWidth)) - BoxWidth; }

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc != 3 || (mode != "subsurface" && mode != "toplevel")) {
        std::fprintf(stderr, "usage: %s subsurface|toplevel SECONDS\n", argv[0]);
        return 2;
    }
    const auto length = std::chrono::duration<double>(std::atof(argv[2]));
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no Wayland compositor\n");
        return 1;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &g);
    wl_display_roundtrip(display);
    if (g.Compositor == nullptr || g.Subcompositor == nullptr || g.Shm == nullptr || g.Shell == nullptr ||
        (mode == "subsurface" && g.Viewporter == nullptr)) {
        std::fprintf(stderr, "the compositor lacks what the floor needs\n");
        return 1;
    }
    xdg_wm_base_add_listener(g.Shell, &ShellListener, nullptr);

    wl_surface* window = wl_compositor_create_surface(g.Compositor);
    xdg_surface* xdg = xdg_wm_base_get_xdg_surface(g.Shell, window);
    xdg_surface_add_listener(xdg, &SurfaceListener, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
    xdg_toplevel_add_listener(toplevel, &ToplevelListener, nullptr);
    xdg_toplevel_set_title(toplevel, "wayland floor");
    wl_region* opaque = wl_compositor_create_region(g.Compositor);
    wl_region_add(opaque, 0, 0, Width, Height);
    wl_surface_set_opaque_region(window, opaque);
    wl_surface_commit(window);
    while (!configured && wl_display_dispatch(display) >= 0) {
    }

    Buffer frames[2];
    if (!MakeBuffers(g.Shm, Width, Height, frames, 2)) return 1;
    for (Buffer& b : frames) {
        Fill(b.Pixels, Width, 0, 0, Width, Height, Black);
        b.BoxAt = -BoxWidth;
    }
    Buffer box;
    wl_surface* boxSurface = nullptr;
    wl_subsurface* boxSub = nullptr;
    wp_viewport* cut = nullptr;
    if (mode == "subsurface") {
        if (!MakeBuffers(g.Shm, BoxWidth, BoxHeight, &box, 1)) return 1;
        std::fill(box.Pixels, box.Pixels + BoxWidth * BoxHeight, Lit);
        boxSurface = wl_compositor_create_surface(g.Compositor);
        boxSub = wl_subcompositor_get_subsurface(g.Subcompositor, boxSurface, window);
        wl_region* all = wl_compositor_create_region(g.Compositor);
        wl_region_add(all, 0, 0, BoxWidth, BoxHeight);
        wl_surface_set_opaque_region(boxSurface, all);
        cut = wp_viewporter_get_viewport(g.Viewporter, boxSurface);
        wl_surface_attach(boxSurface, box.Handle, 0, 0);
        wl_surface_commit(boxSurface);
    }
    wl_surface_attach(window, frames[0].Handle, 0, 0);
    frames[0].Busy = true;
    wl_surface_commit(window);
    wl_display_flush(display);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto next = start;
    long tick = 0;
    int shown = 0;
    while (!closed && Clock::now() - start < length) {
        next += std::chrono::milliseconds(60);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
            if (left.count() <= 0) break;
            while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
            wl_display_flush(display);
            pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) > 0)
                wl_display_read_events(display);
            else
                wl_display_cancel_read(display);
            wl_display_dispatch_pending(display);
        }
        ++tick;
        const int at = BoxLeft(tick);
        if (mode == "subsurface") {
            // The part inside the window; a box wholly outside is cut to
            // one pixel beneath the window's left edge.
            const int x0 = std::max(at, 0);
            const int x1 = std::min(at + BoxWidth, Width);
            if (x1 > x0) {
                wp_viewport_set_source(cut, wl_fixed_from_int(x0 - at), 0, wl_fixed_from_int(x1 - x0),
                                       wl_fixed_from_int(BoxHeight));
                wp_viewport_set_destination(cut, x1 - x0, BoxHeight);
                wl_subsurface_set_position(boxSub, x0, BoxTop);
            } else {
                wp_viewport_set_source(cut, 0, 0, wl_fixed_from_int(1), wl_fixed_from_int(1));
                wp_viewport_set_destination(cut, 1, 1);
                wl_subsurface_set_position(boxSub, 0, BoxTop);
            }
            wl_surface_commit(boxSurface);  // applied with the window's commit
            wl_surface_commit(window);
        } else {
            Buffer& b = frames[1 - shown];
            if (b.Busy) continue;  // the compositor still reads it: the next tick tries again
            // The buffer shows the box where it was two ticks ago: black
            // there, then the box where it is now.
            Fill(b.Pixels, Width, b.BoxAt, BoxTop, b.BoxAt + BoxWidth, BoxTop + BoxHeight, Black);
            Fill(b.Pixels, Width, at, BoxTop, at + BoxWidth, BoxTop + BoxHeight, Lit);
            const int before = frames[shown].BoxAt;
            const int x0 = std::max(0, std::min(at, before));
            const int x1 = std::min(Width, std::max(at, before) + BoxWidth);
            b.BoxAt = at;
            wl_surface_attach(window, b.Handle, 0, 0);
            if (x1 > x0) wl_surface_damage_buffer(window, x0, BoxTop, x1 - x0, BoxHeight);
            wl_surface_commit(window);
            b.Busy = true;
            shown = 1 - shown;
        }
        wl_display_flush(display);
    }
    wl_display_disconnect(display);
    return 0;
}

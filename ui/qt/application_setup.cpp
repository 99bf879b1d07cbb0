#include "ui/qt/application_setup.h"

#include "ui/qt/display_check.h"
#include "ui/qt/wayland/wayland_decoration.h"

#include <QCoreApplication>

#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace mekkoro::qt {

namespace {

bool ownFrame = false;
bool compositorMenu = false;

bool IsOwnSocket(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
           info.st_uid == ::getuid();
}

}  // namespace

std::optional<std::string> SessionBusAddress(const char* address, const char* runtimeDir,
                                             bool (*busSocketExists)(const std::string& path)) {
    if (address != nullptr && *address != '\0') return std::string(address);
    if (runtimeDir != nullptr && *runtimeDir == '/') {
        const std::string socket = std::string(runtimeDir) + "/bus";
        if (busSocketExists(socket)) return "unix:path=" + socket;
    }
    return std::nullopt;
}

bool WindowDrawsOwnFrame() { return ownFrame; }

bool CompositorHasWindowMenu() { return compositorMenu; }

void PrepareApplication() {
#ifdef __GLIBC__
    // The program's other threads only help at start-up. An allocator
    // arena of their own would each stay resident for the whole run.
    mallopt(M_ARENA_MAX, 1);
#endif
    // Qt's accessibility bridge talks to screen readers over the session
    // bus. With no bus to be found, D-Bus would launch a bus daemon of its
    // own and leave it running after the program; an address no transport
    // takes keeps it from that.
    const auto bus = SessionBusAddress(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                       std::getenv("XDG_RUNTIME_DIR"), IsOwnSocket);
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus ? QByteArray::fromStdString(*bus) : "disabled:");
    // A raster window needs no EGL. Qt loads it (and with Mesa's software
    // driver, LLVM: some 50 MB) only to draw the window's frame itself.
    // Where the compositor draws frames, Qt's is never needed; where it
    // does not, the window draws its own. Either way the window keeps to
    // shared-memory buffers. Qt finds no such buffer integration by that
    // name, and then uses none.
    if (qEnvironmentVariableIsEmpty("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION")) {
        if (const auto socket = WaylandSocketFirst(CurrentDisplayEnvironment())) {
            const CompositorTraits compositor = AskCompositorTraits(*socket);
            ownFrame = !compositor.DrawsFrames;
            compositorMenu = compositor.HasWindowMenu;
            qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "shared-memory-only");
        }
    }
    // Qt moves an opaque child by copying its old pixels to the new place.
    // The sprite box moves on nearly every tick with a new frame that
    // repaints it anyway, so the copy would be wasted work each tick; and
    // with the copy the window stops showing what a full repaint draws.
    qputenv("QT_NO_FAST_MOVE", "1");
    // The menu bar stays in the window: no desktop-wide one over the bus.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

}  // namespace mekkoro::qt

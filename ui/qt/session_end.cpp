/*
 * Links a process's end to its window and its display. A termination signal travels from the
 * handler through a socket pair to a notifier in the event loop, which closes the window there, as
 * the session manager's request does directly. A lost display is noticed only at exit:
 * RunEventLoop records the display and raises a flag while the loop runs, and the exit handler
 * speaks only if the flag is still up. This state is file-wide because signal and exit handlers
 * are passed no context.
 */
#include "ui/qt/session_end.h"

#include "ui/qt/messages.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#ifdef MEKKORO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace mekkoro::qt {

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void OnSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void CloseOnSessionEnd(QWidget& window) {
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.close(); });

    // The handlers go in last, so OnSignal has a valid descriptor to write to. Without the pair,
    // both signals keep the disposition they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        window.close();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

namespace {

bool looping = false;
std::string display;
#ifdef MEKKORO_HAVE_XCB
xcb_connection_t* xConnection = nullptr;
#endif

// Qt ends the process with exit(1) when its display connection breaks;
// the exit handlers still run then. Any other way out of the event loop
// (the window closed, a signal) ends the process without them.
void SayIfLost() {
    if (!looping) return;
#ifdef MEKKORO_HAVE_XCB
    // A healthy X connection means that something else called exit. On Wayland the pointer stays
    // null and the flag alone decides.
    if (xConnection != nullptr && xcb_connection_has_error(xConnection) == 0) return;
#endif
    SayConnectionLost(display.c_str());
}

}  // namespace

int RunEventLoop() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        display = qEnvironmentVariable("DISPLAY").toStdString();
#ifdef MEKKORO_HAVE_XCB
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            xConnection = x11->connection();
#endif
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        const QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
        display = "(Wayland compositor " + name.toStdString() + ")";
    } else {
        return QGuiApplication::exec();
    }
    // The static registers the handler once, however often the loop is run.
    static const bool registered = std::atexit(SayIfLost) == 0;
    (void)registered;
    looping = true;
    const int code = QGuiApplication::exec();
    looping = false;
    return code;
}

}  // namespace mekkoro::qt

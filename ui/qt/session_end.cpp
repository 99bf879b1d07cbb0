#include "ui/qt/session_end.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

void ReportLostDisplay() {
#ifdef MEKKORO_HAVE_XCB
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    static xcb_connection_t* connection = nullptr;
    connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return;
    // Qt ends the process with exit(1) when the connection breaks; the
    // exit handlers still run then.
    std::atexit([] {
        if (xcb_connection_has_error(connection) == 0) return;
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "mekkoro: lost the connection to the display %s\n",
                     display != nullptr ? display : "");
        std::fflush(stderr);
    });
#endif
}

}  // namespace mekkoro::qt

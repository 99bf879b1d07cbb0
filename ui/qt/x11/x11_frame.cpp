/*
 * Talks to the X server over Qt's own xcb connection to learn about window frames. Both public
 * functions look up atoms by name and search the root window's list of supported ones. One stops
 * at that answer; the other goes on to send a request for the given window and polls a property on
 * it until four margins appear or the time runs out. Without xcb at build time, both give the
 * empty answer.
 */
#include "ui/qt/x11/x11_frame.h"

#include <QGuiApplication>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifdef MEKKORO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace mekkoro::qt {

#ifdef MEKKORO_HAVE_XCB

namespace {

// Waits for the reply to an Intern call; a failed request gives XCB_ATOM_NONE, which callers test
// for. xcb hands over replies as malloc memory, so each is freed here.
xcb_atom_t Atom(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Only queues the request. Callers intern all their names before collecting the first reply, so
// the lookups share one round trip instead of waiting for each in turn.
xcb_intern_atom_cookie_t Intern(xcb_connection_t* connection, const char* name) {
    return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
}

// Reads at most 4096 atoms, as the length is counted in 32-bit units. A missing property comes
// back with format 0 and so counts as an empty list.
bool Supported(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t supported,
               xcb_atom_t wanted) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096),
        nullptr);
    bool found = false;
    if (reply != nullptr && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 240 bytes hold 60 atoms.
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
    }
    std::free(reply);
    return found;
}

}  // namespace

bool PublishesFrameExtents() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr) return false;
    const auto extentsCookie = Intern(connection, "_NET_FRAME_EXTENTS");
    const auto supportedCookie = Intern(connection, "_NET_SUPPORTED");
    const xcb_atom_t extents = Atom(connection, extentsCookie);
    const xcb_atom_t supported = Atom(connection, supportedCookie);
    return extents != XCB_ATOM_NONE && Supported(connection, screen->root, supported, extents);
}

std::optional<QMargins> AskFrameExtents(QWidget& window) {
    // Other platforms (offscreen among them) may offer the X11 interface
    // without a connection behind it.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr) return std::nullopt;

    const auto requestCookie = Intern(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const auto extentsCookie = Intern(connection, "_NET_FRAME_EXTENTS");
    const auto supportedCookie = Intern(connection, "_NET_SUPPORTED");
    const xcb_atom_t request = Atom(connection, requestCookie);
    const xcb_atom_t extents = Atom(connection, extentsCookie);
    const xcb_atom_t supported = Atom(connection, supportedCookie);
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
        !Supported(connection, screen->root, supported, request))
        return std::nullopt;
    // Only a window manager that answers needs the window made this early.
    const auto id = static_cast<xcb_window_t>(window.winId());

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    // Sent to the root window with the substructure masks, which is how a client message reaches
    // the window manager; the message itself names the window meant.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    // The window manager answers by setting the property; Qt reads the
    // connection's events itself, so the property is polled, briefly.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    // Blocks the calling thread for about 50 ms at worst, plus the round trips; the property is
    // read at least once.
    do {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4),
            nullptr);
        // Until the answer is there the property is absent or short; 16 bytes are the four 32-bit
        // values.
        if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
            // The property's order differs from that of QMargins, which takes left, top, right,
            // bottom: values 1, 2, 30, 4 become QMargins(1, 30, 2, 4).
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            // left, right, top, bottom
            const QMargins frame(static_cast<int>(v[0]), static_cast<int>(v[2]),
                                 static_cast<int>(v[1]), static_cast<int>(v[3]));
            std::free(reply);
            return frame;
        }
        std::free(reply);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

#else

bool PublishesFrameExtents() { return false; }

std::optional<QMargins> AskFrameExtents(QWidget&) { return std::nullopt; }

#endif

}  // namespace mekkoro::qt

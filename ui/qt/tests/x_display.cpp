/*
 * Drives the X server behind the window tests over two kinds of connection: Qt's own, for
 * settling, listing and exposing windows, and a separate one that plays another program covering
 * the window. Exposing and covering both finish by settling, so a picture taken afterwards
 * includes the repaint. Without xcb in the build or at run time, settling just processes Qt's
 * events and listing gives an empty list.
 */
#include "ui/qt/tests/x_display.h"

#include <QGuiApplication>
#include <QList>
#include <QTest>
#include <QWidget>

#include <cstdlib>

#ifdef MEKKORO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace mekkoro::testing {

#ifdef MEKKORO_HAVE_XCB

namespace {

// Qt owns this connection, so callers must not disconnect it. Null on any platform but xcb.
xcb_connection_t* Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The server handles a connection's requests in order, so this reply means the earlier ones are
// done. The answer itself is not used, only freed.
void RoundTrip(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace

bool OnX() { return Connection() != nullptr; }

void SettleX() {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) {
        QCoreApplication::processEvents();
        return;
    }
    // Qt's own requests go out as it processes events; the server's
    // answers and exposures come back through Qt's event thread.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        xcb_flush(connection);
        RoundTrip(connection);
        QTest::qWait(5);
    }
}

QList<unsigned long> ChildWindows(QWidget& client) {
    QList<unsigned long> ids;
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return ids;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
        connection, xcb_query_tree(connection, static_cast<xcb_window_t>(client.winId())), nullptr);
    if (tree == nullptr) return ids;
    // The array lies inside the reply, so the ids are copied out before it is freed.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) ids << children[i];
    std::free(tree);
    return ids;
}

void ExposeAll(QWidget& client) {
    xcb_connection_t* connection = Connection();
    const QList<unsigned long> children = ChildWindows(client);
    if (connection == nullptr || children.isEmpty()) return;
    // The 1 asks for expose events; zero width and height reach to the window's far edges.
    xcb_clear_area(connection, 1, static_cast<xcb_window_t>(children.front()), 0, 0, 0, 0);
    SettleX();
}

void CoverAndUncover(const QRect& rect) {
    // A client of its own, as another program's window would be.
    xcb_connection_t* other = xcb_connect(qgetenv("DISPLAY").constData(), nullptr);
    // xcb_connect() returns an object even on failure, and that too must be disconnected.
    if (xcb_connection_has_error(other) != 0) {
        xcb_disconnect(other);
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const xcb_window_t cover = xcb_generate_id(other);
    // The values follow the order of the mask's bits: background first, then override-redirect,
    // which keeps a window manager from placing or framing the cover.
    const std::uint32_t values[] = {screen->white_pixel, 1};
    xcb_create_window(other, XCB_COPY_FROM_PARENT, cover, screen->root,
                      static_cast<std::int16_t>(rect.x()), static_cast<std::int16_t>(rect.y()),
                      static_cast<std::uint16_t>(rect.width()),
                      static_cast<std::uint16_t>(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(other, cover);
    RoundTrip(other);
    QTest::qWait(30);
    xcb_destroy_window(other, cover);
    RoundTrip(other);
    xcb_disconnect(other);
    SettleX();
}

#else

bool OnX() { return false; }
void SettleX() { QCoreApplication::processEvents(); }
void ExposeAll(QWidget&) {}
void CoverAndUncover(const QRect&) {}
QList<unsigned long> ChildWindows(QWidget&) { return {}; }

#endif

}  // namespace mekkoro::testing

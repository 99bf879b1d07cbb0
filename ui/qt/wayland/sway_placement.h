#pragma once

// Keeps the window on its workspace under sway. A Wayland client cannot
// place its toplevel (xdg-shell has no request for it), and sway leaves a
// floating window's top-left corner where it was when the window grows, so
// a window grown past the workspace's edge stays cut off there. sway's own
// IPC (the socket in SWAYSOCK) tells where the window is and moves it.
// Where there is no such socket nothing is done.

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QSocketNotifier>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class QWindow;

namespace mekkoro::qt {

struct SwayWindow;

class SwayPlacement {
public:
    // Nothing where SWAYSOCK names no socket that takes a connection.
    static std::unique_ptr<SwayPlacement> Connect(QWindow& window);
    ~SwayPlacement();
    SwayPlacement(const SwayPlacement&) = delete;
    SwayPlacement& operator=(const SwayPlacement&) = delete;

    // Once sway shows the window at the size just given to it: a window
    // that then leaves its workspace is moved to where sway places a new
    // floating window, the workspace's centre.
    void KeepWithin();
    // The largest size (the window's own, in its own pixels) at which the
    // window with sway's frame fits its workspace; not called where sway
    // does not answer.
    void AskRoom(std::function<void(QSize)> answer);

private:
    SwayPlacement(QWindow& window, int fd);
    void Ask(std::uint32_t type, const QByteArray& payload,
             std::function<void(const QByteArray&)> answer);
    void AskWindow(std::function<void(const SwayWindow&)> answer);
    void Read();
    void Close();
    void Check(unsigned generation, QSize wanted, int triesLeft);
    // The window's size as sway counts it (the surface's own pixels).
    QSize SurfaceSize() const;

    QWindow* window_;
    // Ends the answers and checks still to come along with this object.
    QObject context_;
    int fd_;
    QSocketNotifier readable_;
    QByteArray received_;
    std::deque<std::function<void(const QByteArray&)>> answers_;
    // A later KeepWithin supersedes the checks of an earlier one.
    unsigned generation_ = 0;
};

}  // namespace mekkoro::qt

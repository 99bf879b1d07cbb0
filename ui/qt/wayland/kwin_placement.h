#pragma once

// Keeps the window within its output's usable area under KWin. A Wayland
// client cannot place its toplevel through xdg-shell, and KWin leaves a
// window that grows itself where its top-left corner was, so a window grown
// past the output's edge stays cut off there. KWin offers every client
// KDE's own shell protocol (org_kde_plasma_shell), whose surface takes a
// position for the window's frame; with it a grown window that would leave
// the area is put where KWin places a new window, the area's centre.
//
// Wayland tells a client nothing of where its window is (KwinReckonedPlace
// says where it is taken to be), nor how large the compositor's frame
// around it is: the frame is reckoned as Qt sees it, none where KWin draws
// it, so the window goes as much lower and further right than KWin's own
// centre as half KWin's frame.
//
// Nothing is done where the compositor offers no such global, or where the
// program is built without the protocol's code.

#include <QObject>
#include <QSize>

#include <memory>

#include "ui/qt/wayland/kwin_reckoned_place.h"

class QWindow;

namespace mekkoro::qt {

class KwinPlacement {
public:
    // Once the window is shown; nothing where the program is built without
    // the protocol or Qt is not on Wayland. Whether the compositor offers
    // the global is learnt from its answer, without waiting for it.
    static std::unique_ptr<KwinPlacement> Connect(QWindow& window);
    ~KwinPlacement();
    KwinPlacement(const KwinPlacement&) = delete;
    KwinPlacement& operator=(const KwinPlacement&) = delete;

    // After a size given to the window: once both of a level's sizes are
    // given, a window that would then leave the area is centred in it.
    void KeepWithin();

    struct Protocol;

private:
    KwinPlacement(QWindow& window, std::unique_ptr<Protocol> protocol);
    void Place();
    // The window's outer size as the compositor counts it.
    QSize OuterSize() const;

    QWindow* window_;
    std::unique_ptr<Protocol> protocol_;
    // Ends the checks still to come, and the watch on the window's
    // surface, before the protocol's objects go.
    QObject context_;
    KwinReckonedPlace place_;
    bool pending_ = false;
};

}  // namespace mekkoro::qt

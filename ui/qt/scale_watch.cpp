/*
 * Compares the window's device pixel ratio with the largest one at which a robot frame fits on the
 * screen, once at the call and again at each change of that screen's logical DPI, and ends the
 * process with status 1 when the ratio is larger.
 */
#include "ui/qt/scale_watch.h"

#include "ui/qt/display_check.h"
#include "ui/qt/start_conditions.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace mekkoro::qt {

namespace {

void Check(const QWidget& window) {
    const std::optional<ScreenPixels> screen = ScreenSeenByCheck();
    // With no screen size known there is nothing to compare with, so the window stays open.
    if (!screen) return;
    // Qt tells the screen the new scale before its windows.
    qreal ratio = window.devicePixelRatioF();
    if (const QWindow* handle = window.windowHandle())
        ratio = std::max(ratio, handle->devicePixelRatio());
    if (const QScreen* shown = window.screen()) ratio = std::max(ratio, shown->devicePixelRatio());
    if (ratio <= LargestScaleShown(*screen)) return;
    std::fprintf(stderr,
                 "mekkoro: the window's scale (%g) is too large for the %d x %d screen: not one "
                 "frame of the robot fits on it\n",
                 ratio, screen->Width, screen->Height);
    // _Exit runs no destructors or exit handlers, so the line is flushed by hand first.
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

void EndWhereScaleCannotBeShown(QWidget& window) {
    Check(window);
    if (QScreen* screen = window.screen())
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, &window,
                         [&window] { Check(window); });
}

}  // namespace mekkoro::qt

#pragma once

// The screen as the walker reads it: its twips per pixel each way and its
// width in twips.

#include <QScreen>

#include "ui/design.h"
#include "walker/stage.h"

namespace mekkoro::qt {

inline Stage::ScreenMetrics ScreenMetricsOf(const QScreen* screen) {
    if (screen == nullptr) return {};
    const double x = TwipsPerPixelAt(screen->logicalDotsPerInchX());
    const double y = TwipsPerPixelAt(screen->logicalDotsPerInchY());
    return {x, y, screen->geometry().width() * x};
}

}  // namespace mekkoro::qt

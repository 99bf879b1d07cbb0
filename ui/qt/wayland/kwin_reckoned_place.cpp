#include "ui/qt/wayland/kwin_reckoned_place.h"

#include <algorithm>

#include "ui/qt/wayland/sway_tree.h"

namespace mekkoro::qt {

std::optional<QPoint> KwinReckonedPlace::Wanted(QSize outer, const QRect& area) {
    // KWin centres a new window as sway does, and one larger than the area
    // keeps its top and left edges on the area's.
    if (!place_) {
        place_ = QPoint(area.x() + std::max(0, (area.width() - shown_.width()) / 2),
                        area.y() + std::max(0, (area.height() - shown_.height()) / 2));
    }
    return PlaceWithin(*place_, outer, area);
}

}  // namespace mekkoro::qt

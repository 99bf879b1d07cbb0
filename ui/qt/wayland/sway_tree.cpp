/*
 * Finds a process's floating window in sway's JSON layout tree and works out where to move a box
 * that leaves its workspace. The search keeps its own stack and hands each workspace's rectangle
 * down to the nodes beneath it. PlaceWithin is plain geometry and needs no tree.
 */
#include "ui/qt/wayland/sway_tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace mekkoro::qt {

namespace {

QRect RectOf(const QJsonValue& value) {
    const QJsonObject r = value.toObject();
    return QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                 r.value("height").toInt());
}

}  // namespace

std::optional<SwayWindow> FindFloatingWindow(const QByteArray& treeJson, std::int64_t pid) {
    const QJsonDocument document = QJsonDocument::fromJson(treeJson);
    if (!document.isObject()) return std::nullopt;
    // Each node with the workspace it lies on.
    std::vector<std::pair<QJsonObject, QRect>> todo{{document.object(), QRect()}};
    while (!todo.empty()) {
        auto [node, area] = todo.back();
        todo.pop_back();
        const QString type = node.value("type").toString();
        if (type == "workspace") area = RectOf(node.value("rect"));
        // A node without a pid reads as -1, which no real process has.
        if (type == "floating_con" && node.value("pid").toInteger(-1) == pid) {
            // The box sway reports leaves out the title bar above it.
            const QRect rect = RectOf(node.value("rect"));
            const QRect title = RectOf(node.value("deco_rect"));
            const QRect window = RectOf(node.value("window_rect"));
            SwayWindow found;
            found.Id = node.value("id").toInteger();
            // With rect at y 130, 400 high, and a title 30 high, the outer box starts at y 100 and
            // is 430 high.
            found.Outer = QRect(rect.x(), rect.y() - title.height(), rect.width(),
                                rect.height() + title.height());
            found.Inner = window.size();
            found.Area = area;
            // Missing JSON fields read as 0, so an absent rectangle ends up empty here and the
            // window counts as not found.
            if (area.isEmpty() || window.isEmpty()) return std::nullopt;
            return found;
        }
        for (const char* key : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(key).toArray())
                todo.emplace_back(child.toObject(), area);
    }
    return std::nullopt;
}

std::optional<QPoint> PlaceWithin(QPoint at, QSize size, const QRect& area) {
    if (area.contains(QRect(at, size))) return std::nullopt;
    // A box of 800 × 600 in an area of 1920 × 1050 at (0, 30) goes to (560, 255); one 2000 wide
    // would give -40, which max raises to 0.
    return QPoint(area.x() + std::max(0, (area.width() - size.width()) / 2),
                  area.y() + std::max(0, (area.height() - size.height()) / 2));
}

}  // namespace mekkoro::qt

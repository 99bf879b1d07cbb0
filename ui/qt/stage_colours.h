#pragma once

// The two system colours the stage's shapes are drawn in, as every
// painter of the stage takes them.

#include <QColor>
#include <QPalette>

namespace mekkoro::qt {

struct StageColours {
    QColor Fill;    // the shapes' fill: the window background colour
    QColor Border;  // the beam's border: the window text colour
};

inline StageColours StageColoursOf(const QPalette& palette) {
    return {palette.color(QPalette::Base), palette.color(QPalette::Text)};
}

}  // namespace mekkoro::qt

#pragma once

// The frame around the window beyond its Qt geometry, which already holds
// the menu bar: what the window's outer size is read and set with. Qt
// learns the frame late or only guesses it; this settles which frame the
// outer sizes are reckoned with.

#include <QMargins>
#include <QSize>

#include <optional>

namespace mekkoro::qt {

class OuterFrame {
public:
    OuterFrame() = default;
    // `exact`: the frame can be learnt exactly, from the window manager on
    // X11 (it publishes its frames, or has announced this one), from Qt
    // itself where it draws the frame (Wayland). `announced`: the frame the
    // window manager said it will draw, asked before the window is shown.
    OuterFrame(bool exact, std::optional<QMargins> announced)
        : exact_(exact), announced_(announced) {}

    bool Exact() const { return exact_; }
    const std::optional<QMargins>& Announced() const { return announced_; }

    // The outer size, from Qt's frame geometry and geometry: before the
    // window is first shown Qt knows no frame, and the announced one is
    // added.
    QSize Outer(const QSize& outer, const QSize& inner, bool visible) const;

    // The frame the normal window is sized with, given the one Qt sees now.
    QMargins Normal(const QMargins& seen, bool visible);

    // The width and height inside an outer size of `outer` pixels. With a
    // frame only guessed at, the guess must not squeeze the menu bar, of
    // `menuBarWidth`, into its overflow button.
    int InnerWidth(int outer, const QMargins& frame, int menuBarWidth) const;
    static int InnerHeight(int outer, const QMargins& frame);

private:
    bool exact_ = true;
    std::optional<QMargins> announced_;
    QMargins widest_;
    std::optional<QMargins> settled_;
};

}  // namespace mekkoro::qt

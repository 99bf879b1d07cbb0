#include "ui/qt/outer_frame.h"

#include <algorithm>

namespace mekkoro::qt {

QSize OuterFrame::Outer(const QSize& outer, const QSize& inner, bool visible) const {
    if (outer == inner && !visible && announced_) return inner.grownBy(*announced_);
    return outer;
}

QMargins OuterFrame::Normal(const QMargins& seen, bool visible) {
    QMargins now = seen;
    if (now.isNull() && !visible && announced_) now = *announced_;
    // What Qt guesses without the window manager's word changes with the
    // window's state and with what the window manager is busy with;
    // following it would make the sizes drift from step to step. The first
    // one seen on screen is kept, so that each size level comes out the
    // same every time.
    if (!exact_) {
        if (!settled_ && visible) settled_ = now;
        return settled_.value_or(now);
    }
    // The sizes are set for the normal state, whose frame may differ from a
    // maximised one; and a restore asked for just before has not reached
    // the window manager yet. A maximised frame is never wider than the
    // normal one, so the widest edges seen are the normal frame's.
    widest_ = QMargins(std::max(widest_.left(), now.left()), std::max(widest_.top(), now.top()),
                       std::max(widest_.right(), now.right()),
                       std::max(widest_.bottom(), now.bottom()));
    return widest_;
}

int OuterFrame::InnerWidth(int outer, const QMargins& frame, int menuBarWidth) const {
    const int width = outer - frame.left() - frame.right();
    return exact_ ? width : std::max(width, menuBarWidth);
}

int OuterFrame::InnerHeight(int outer, const QMargins& frame) {
    return outer - frame.top() - frame.bottom();
}

}  // namespace mekkoro::qt

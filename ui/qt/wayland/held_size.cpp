/*
 * Steps through one restore: Ask opens the wait, HoldWidth and HoldHeight fill it, Report says
 * when it may end and Release empties it. All of them turn on leaving_.
 */
#include "ui/qt/wayland/held_size.h"

#include <utility>

namespace mekkoro::qt {

HeldSize::Fallback HeldSize::Ask(bool normal, bool fromMaximised) {
    const bool alreadyLeaving = leaving_;
    leaving_ = normal && confirms_ && (fromMaximised || alreadyLeaving);
    // Decided only as a wait begins; a repeated ask keeps it. After Ask(true, true) before any
    // maximised report, Report(false) does nothing, Report(true) asks for the restore again and
    // the next Report(false) releases.
    if (!alreadyLeaving) restoreWhenMaximised_ = leaving_ && !reportedMaximised_;
    if (!leaving_) restoreWhenMaximised_ = false;
    held_ = {};
    return leaving_ ? Fallback::Start : Fallback::Stop;
}

bool HeldSize::HoldWidth(double twips) {
    if (leaving_) held_.Width = twips;
    return leaving_;
}

bool HeldSize::HoldHeight(double twips) {
    if (leaving_) held_.Height = twips;
    return leaving_;
}

HeldSize::Reported HeldSize::Report(bool maximised) {
    reportedMaximised_ = maximised;
    if (!leaving_) return {};
    if (restoreWhenMaximised_) {
        // Reports before the maximise is confirmed say nothing about the
        // restore.
        if (!maximised) return {};
        restoreWhenMaximised_ = false;
        return {.RestoreAgain = true, .Timer = Fallback::Start};
    }
    if (!maximised) return {.Release = true};
    return {};
}

std::optional<HeldSize::Sizes> HeldSize::Release() {
    if (!leaving_) return std::nullopt;
    leaving_ = false;
    restoreWhenMaximised_ = false;
    return std::exchange(held_, {});
}

}  // namespace mekkoro::qt

#pragma once

// On Wayland a maximised window takes a new size only once the compositor
// has confirmed that it is no longer maximised: a size committed before
// that is lost. The outer size asked for in the meantime waits here and
// goes out once the compositor confirms the restore, or once a fallback
// timer runs out because no answer came. The steps only say what to do;
// the window does it.

#include <optional>

namespace mekkoro::qt {

class HeldSize {
public:
    // `compositorConfirms`: a state change counts only once the compositor
    // has answered it (Wayland). Without that, nothing is ever held.
    explicit HeldSize(bool compositorConfirms) : confirms_(compositorConfirms) {}

    // What becomes of the fallback timer after a step.
    enum class Fallback { Keep, Start, Stop };

    // A state asked for: normal or maximised; `fromMaximised` when the
    // window is maximised now. Going back to maximised drops a size still
    // waiting; a restore still under way goes on waiting for its answer.
    Fallback Ask(bool normal, bool fromMaximised);

    // A width or height asked for: true when it waits (replacing one that
    // waited before), false when the window takes it at once.
    bool HoldWidth(double twips);
    bool HoldHeight(double twips);

    struct Reported {
        // Ask for the restore again, on the next turn of the event loop: a
        // restore asked for before the compositor confirmed the maximise is
        // dropped by Qt as no change. Only while still Waiting().
        bool RestoreAgain = false;
        // The restore is confirmed: Release() now.
        bool Release = false;
        Fallback Timer = Fallback::Keep;
    };
    // The compositor reports the window's state.
    Reported Report(bool maximised);

    struct Sizes {
        std::optional<double> Width;  // applied first
        std::optional<double> Height;
    };
    // The wait ends: the sizes that waited, and the fallback timer stops.
    // Nothing when no restore was waiting.
    std::optional<Sizes> Release();

    bool Waiting() const { return leaving_; }

private:
    bool confirms_;
    bool leaving_ = false;
    // The restore was asked for before the maximise was confirmed.
    bool restoreWhenMaximised_ = false;
    bool reportedMaximised_ = false;
    Sizes held_;
};

}  // namespace mekkoro::qt

#include "steps.h"

namespace mekkoro::steps {

void Cannon(Walker& walker, Stage& stage) {
    walker.Phase = Advance(walker.Phase, 8);
    const int phase = walker.Phase;
    stage.Mekkoro.Frame = 6 + (phase >= 4 ? 7 - phase : phase);

    if (phase >= 2 && phase <= 5) {
        // The glow and the beam cover one band that thins as it sinks.
        const int d = phase - 2;
        const double top = stage.Mekkoro.Top;
        stage.Cannon2.Top = top + 168 + 13.5 * d;
        stage.Cannon2.Height = 106 - 20 * d;
        stage.Cannon1.Top = 126 + 10 * d;
        stage.Cannon1.Height = 80 - 15 * d;
    }
    if (phase == 2) {
        // The screen's width stays in twips: many times the window's width
        // in pixels, so the beam always runs past the right edge.
        stage.Cannon2.Left = stage.Mekkoro.Left + 200;
        stage.Cannon2.Width = stage.Screen.Width - stage.Mekkoro.Left - stage.Mekkoro.Width;
        stage.Cannon1.Visible = true;
        stage.Cannon2.Visible = true;
    }
    if (phase == 6) {
        stage.Cannon1.Visible = false;
        stage.Cannon2.Visible = false;
    }
    if (phase == 0) {
        // Each shot spends two of the sway cycles idling earned.
        walker.IdleCycles = static_cast<std::int16_t>(walker.IdleCycles - 2);
        if (walker.IdleCycles < 1) {
            walker.IdleCycles = 0;
            walker.Mode = ModeRecover;
            walker.Phase = 1;
        }
    }
}

}  // namespace mekkoro::steps

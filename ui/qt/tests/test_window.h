#pragma once

// The Qt window for tests: the real backend, with its timer slots in
// reach so that tests tick it themselves, and a shutdown that records
// instead of ending the test process.

#include "clock/local_clock.h"
#include "ui/qt/qt_form_window.h"

namespace mekkoro::testing {

class TestWindow final : public qt::QtFormWindow {
public:
    using QtFormWindow::OnTimer1;
    using QtFormWindow::OnTimer2;
    using QtFormWindow::Timer1;
    using QtFormWindow::Timer2;

    void EndProgram() override { ++ended; }
    int ended = 0;
};

class StoppedClock final : public LocalClock {
public:
    LocalReading reading{3, 3, 5, 9, 5, 7};  // Wednesday 5 March, 09:05:07
    LocalReading Read() override { return reading; }
};

}  // namespace mekkoro::testing

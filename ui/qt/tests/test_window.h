#pragma once

// The Qt window for tests: the real backend, with its timer slots in
// reach so that tests tick it themselves, and a shutdown that records
// instead of ending the test process.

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

}  // namespace mekkoro::testing

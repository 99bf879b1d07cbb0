// メッコロ: the Qt program. Everything happens in Form1 and its window.

#include <QApplication>

#include <cstdio>

#include "clock/local_clock.h"
#include "ui/form1.h"
#include "ui/qt/application_setup.h"
#include "ui/qt/display_check.h"
#include "ui/qt/font_configuration.h"
#include "ui/qt/held_back_room.h"
#include "ui/qt/messages.h"
#include "ui/qt/qt_form_window.h"
#include "ui/qt/session_end.h"
#include "ui/qt/start_conditions.h"

#include <QMainWindow>
#include "walker/random_source.h"

int main(int, char** argv) {
    // First, so that even the display check's thread gets a small stack.
    const bool spaceLimited = mekkoro::qt::FitThreadStacks();
    mekkoro::qt::HeldBackRoom room(spaceLimited);
    if (room.Needed() && !room.Held()) {
        std::fprintf(stderr, "mekkoro: not enough memory\n");
        return 1;
    }
    if (const auto problem = mekkoro::qt::DisplayProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    mekkoro::qt::EndInOneLineOnUncaughtExceptions();
    mekkoro::qt::DropUnusableScaleFactors(mekkoro::qt::ScreenSeenByCheck());
    // Qt waits for ever for a helper thread it could not start.
    const int threads =
        mekkoro::qt::ThreadsToBeHad(mekkoro::qt::QtThreads + mekkoro::qt::OwnThreads);
    if (threads < mekkoro::qt::QtThreads) {
        std::fprintf(stderr,
                     "mekkoro: cannot start the threads the window needs; a limit on processes "
                     "or address space is too tight\n");
        return 1;
    }
    mekkoro::qt::InstallMessageHandler();
    mekkoro::qt::PrepareApplication();
    // The program takes no command line: Qt sees only the program's name,
    // so options such as -platform or -style are not taken from it either.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    // Under an address-space limit every thread's stack and arena counts:
    // the program's own helpers, which only speed up the start, stay out.
    mekkoro::qt::AllowOwnThreads(!spaceLimited &&
                                 threads == mekkoro::qt::QtThreads + mekkoro::qt::OwnThreads);
    mekkoro::qt::FontConfigurationReader fonts(mekkoro::qt::OwnThreadsAllowed());
    QApplication app(qtArgc, qtArgv);
    fonts.Wait();
    QApplication::setApplicationName(QStringLiteral("mekkoro"));
    QGuiApplication::setDesktopFileName(QStringLiteral("mekkoro"));

    room.Release();
    mekkoro::qt::QtFormWindow window;
    mekkoro::SeededRandom random;
    mekkoro::SystemLocalClock clock;
    mekkoro::Form1 form(window, random, clock);
    window.Attach(form);
    mekkoro::qt::CloseOnSessionEnd(window.Window());

    form.Load();
    window.Show();
    return mekkoro::qt::RunEventLoop();
}

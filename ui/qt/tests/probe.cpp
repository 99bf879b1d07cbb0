// mekkoro-probe: the program's window, Form1, random source and clock, put
// together as main() puts them, plus a line protocol for the scripts that
// test and measure the real window under Xvfb. Unlike main() it makes no
// display check, keeps Qt's own messages, names no application and lets Qt
// read its usual command-line options. Never installed.
//
// stdin, one command a line:
//   report          prints one line of window and walker state (menuwidth:
//                   what the menu bar needs to show every item)
//   hold            stops Timer1 (later ticks only by "tick")
//   freeze          stops Timer1 and Timer2: the clock boxes keep their texts
//   settle          where the compositor shows the stage, waits until it
//                   has dealt with everything sent so far
//   redraw          where the compositor shows the stage, sends all of it
//                   again, whole, and waits until it is shown
//   tick N          runs N Timer1 ticks
//   click NAME      chooses a menu item (mnu_Bigger ...) as a click does;
//                   a greyed one is not chosen
//   usermax         maximises the window the way its title bar button
//   userrestore     does, and restores it, without Form1 knowing
//   quit            closes the window the way its close button does
//   frame           where the window draws its own frame: one line with the
//                   window-relative place (x,y,w,h) and accessible name of
//                   each of its buttons, and whether its window menu is
//                   open; "frame none" where it draws none
//   grab PATH       writes the window's own picture of itself, frame
//                   included, to PATH (PPM)
// stdout: "ready" once shown, "report ..." lines, and with --timing the
// CLOCK_MONOTONIC times of the start of main, of the steps of start-up,
// and of the first paint of the window and of the first frame in the
// sprite box ("start NS", "application NS", "window NS", "loaded NS",
// "shown NS", "paint NS", "frame NS").

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "ui/form1.h"
#include "ui/qt/application_setup.h"
#include "ui/qt/session_end.h"
#include "ui/qt/tests/test_window.h"
#include "ui/qt/wayland/wayland_stage.h"

namespace {

using mekkoro::Form1;

long long Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

class ProbeWindow final : public mekkoro::qt::QtFormWindow {
public:
    using QtFormWindow::OnTimer1;
    using QtFormWindow::Timer1;
    using QtFormWindow::Timer2;
};

// Prints when a watched widget has first been painted; the stamp is taken
// after the paint has gone out to the window system.
class FirstPaint final : public QObject {
public:
    FirstPaint(const char* label, QWidget* widget, std::function<bool()> ready)
        : label_(label), ready_(std::move(ready)) { widget->installEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint && ready_()) {
            done_ = true;
            object->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                std::printf("%s %lld\n", label_, Now());
                std::fflush(stdout);
            });
        }
        return false;
    }

private:
    const char* label_;
    std::function<bool()> ready_;
    bool done_ = false;
};

void Report(ProbeWindow& window, Form1& form) {
    const QRect frame = window.Window().frameGeometry();
    const mekkoro::PixelSize client = window.ClientSize();
    const mekkoro::Walker& w = form.walker();
    const QList<QAction*> actions = window.Window().menuBar()->actions();
    std::printf(
        "report outer=%dx%d client=%.0fx%.0f maximized=%d level=%d smaller=%d bigger=%d "
        "mode=%d phase=%d jump=%d cannon=%d fall=%d posx=%.1f frame=%d areaheight=%.0f "
        "menuwidth=%d\n",
        frame.width(), frame.height(), client.Width, client.Height,
        window.Window().isMaximized() ? 1 : 0, form.SizeLevel(),
        actions.at(3)->isEnabled() ? 1 : 0, actions.at(4)->isEnabled() ? 1 : 0, static_cast<int>(w.Mode), w.Phase,
        w.JumpRequest, w.CannonRequest, w.FallRequest, static_cast<double>(w.PosX),
        form.stage().Mekkoro.Frame, static_cast<double>(w.AreaHeight),
        window.Window().menuBar()->sizeHint().width());
    std::fflush(stdout);
}

void Frame(QMainWindow& window) {
    QWidget* frame = window.findChild<QWidget*>(QStringLiteral("ClientFrame"));
    if (frame == nullptr) {
        std::printf("frame none\n");
    } else {
        std::string line = "frame";
        for (const char* name :
             {"WindowMenuButton", "MinimiseButton", "MaximiseButton", "CloseButton"}) {
            const auto* button = frame->findChild<QWidget*>(QString::fromLatin1(name));
            if (button == nullptr) continue;
            const QRect r(button->mapTo(&window, QPoint(0, 0)), button->size());
            line += std::string(" ") + name + "=" + std::to_string(r.x()) + "," +
                    std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
                    std::to_string(r.height()) + "," + button->accessibleName().toStdString();
        }
        const auto* menu = frame->findChild<QWidget*>(QStringLiteral("WindowMenu"));
        line += std::string(" menu=") + (menu != nullptr && menu->isVisible() ? "1" : "0");
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const long long started = Now();
    bool timing = false;
    for (int i = 1; i < argc; ++i) timing = timing || std::strcmp(argv[i], "--timing") == 0;

    mekkoro::qt::PrepareApplication();
    QApplication app(argc, argv);
    const long long appMade = Now();
    ProbeWindow window;
    const long long windowMade = Now();
    mekkoro::SeededRandom random;
    mekkoro::SystemLocalClock clock;
    Form1 form(window, random, clock);
    window.Attach(form);
    mekkoro::qt::CloseOnSessionEnd(window.Window());

    if (timing) {
        std::printf("start %lld\n", started);
        auto* client = window.Window().findChild<QWidget*>(QStringLiteral("Form1"));
        auto* sprite = window.Window().findChild<QWidget*>(QStringLiteral("Mekkoro"));
        new FirstPaint("paint", client, [] { return true; });
        new FirstPaint("frame", sprite, [&form] { return form.stage().Mekkoro.Frame >= 0; });
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "report") {
                Report(window, form);
            } else if (line == "hold") {
                window.Timer1().stop();
                std::printf("held\n");
                std::fflush(stdout);
            } else if (line == "freeze") {
                window.Timer1().stop();
                window.Timer2().stop();
                std::printf("frozen\n");
                std::fflush(stdout);
            } else if (line == "settle" || line == "redraw") {
                if (mekkoro::qt::WaylandStage* stage = window.CompositorStage()) {
                    if (line == "redraw") stage->Redraw();
                    stage->Settle();
                }
                std::printf("%s\n", line == "redraw" ? "redrawn" : "settled");
                std::fflush(stdout);
            } else if (line.rfind("tick ", 0) == 0) {
                for (int n = std::stoi(line.substr(5)); n > 0; --n) window.OnTimer1();
                std::printf("ticked\n");
                std::fflush(stdout);
            } else if (line.rfind("click ", 0) == 0) {
                const QString name = QString::fromStdString(line.substr(6));
                for (QAction* action : window.Window().menuBar()->actions()) {
                    if (action->objectName() == name) action->trigger();
                }
                std::printf("clicked\n");
                std::fflush(stdout);
            } else if (line == "usermax" || line == "userrestore") {
                QWindow* handle = window.Window().windowHandle();
                if (line == "usermax")
                    handle->showMaximized();
                else
                    handle->showNormal();
                std::printf("done\n");
                std::fflush(stdout);
            } else if (line == "frame") {
                Frame(window.Window());
            } else if (line.rfind("grab ", 0) == 0) {
                window.Window().grab().toImage().convertToFormat(QImage::Format_RGB888).save(
                    QString::fromStdString(line.substr(5)), "PPM");
                std::printf("grabbed\n");
                std::fflush(stdout);
            } else if (line == "quit") {
                window.Window().close();
            }
        }
    });

    form.Load();
    const long long loaded = Now();
    window.Show();
    if (timing) {
        std::printf("application %lld\nwindow %lld\nloaded %lld\nshown %lld\n", appMade,
                    windowMade, loaded, Now());
        std::fflush(stdout);
    }
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}

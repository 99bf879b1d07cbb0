// mekkoro-cadence: the program's window and handlers as main() builds them,
// with the times of Timer1's ticks recorded in memory and summed up at the
// end. Never installed: the shipped program keeps no such record.
//
//   mekkoro-cadence SECONDS
// prints: ticks N mean_ms M p50_ms A p99_ms B max_ms C late_over_70ms L

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "clock/local_clock.h"
#include "ui/form1.h"
#include "ui/qt/application_setup.h"
#include "ui/qt/qt_form_window.h"
#include "walker/random_source.h"

namespace {

long long Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

class CadenceWindow final : public mekkoro::qt::QtFormWindow {
public:
    using QtFormWindow::Timer1;
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    int qtArgc = 1;
    mekkoro::qt::PrepareApplication();
    QApplication app(qtArgc, argv);
    CadenceWindow window;
    mekkoro::SeededRandom random;
    mekkoro::SystemLocalClock clock;
    mekkoro::Form1 form(window, random, clock);
    window.Attach(form);

    std::vector<long long> ticks;
    ticks.reserve(static_cast<std::size_t>(seconds * 20) + 64);
    QObject::connect(&window.Timer1(), &QTimer::timeout, [&ticks] { ticks.push_back(Now()); });

    form.Load();
    window.Show();
    QTimer::singleShot(static_cast<int>(seconds * 1000), [&] {
        std::vector<double> gaps;
        for (std::size_t i = 1; i < ticks.size(); ++i) gaps.push_back((ticks[i] - ticks[i - 1]) / 1e6);
        if (gaps.empty()) {
            std::printf("ticks 0\n");
            std::exit(1);
        }
        double sum = 0;
        int late = 0;
        for (double g : gaps) {
            sum += g;
            late += g > 70.0;
        }
        std::sort(gaps.begin(), gaps.end());
        auto at = [&gaps](double q) {
            return gaps[std::min(gaps.size() - 1, static_cast<std::size_t>(q * gaps.size()))];
        };
        std::printf("ticks %zu mean_ms %.3f p50_ms %.3f p99_ms %.3f max_ms %.3f late_over_70ms %d\n",
                    ticks.size(), sum / gaps.size(), at(0.5), at(0.99), gaps.back(), late);
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}

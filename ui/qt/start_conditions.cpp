/*
 * Fits the process's environment and limits to Qt, and ends it in one line when it fails. Scale
 * factors are tested one by one against the screen size, and the variables are touched only where
 * an entry has to go. Under an address-space limit new threads get a smaller default stack, and a
 * trial run counts how many threads can live together. The endings print to stderr and leave by
 * _Exit, while one flag carries the permission for the program's own threads.
 */
#include "ui/qt/start_conditions.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "ui/design.h"

#include <pthread.h>
#include <sys/resource.h>

namespace mekkoro::qt {

namespace {

// Enough for Qt's helper threads and the frames' decoding, which go a few
// calls deep.
constexpr std::size_t LimitedStack = 512 * 1024;

// The number a factor's text holds, as Qt reads it: the whole text, blanks
// around it allowed.
bool ReadNumber(const std::string& text, double* value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    *value = std::strtod(begin, &end);
    // strtod leaves end at begin when it read nothing, as from an empty text.
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Anything left over, such as the x of "2x", makes the text no number.
    return *end == '\0';
}

// Rethrows the pending exception to learn its type. The handlers for bad_alloc and system_error
// must stand before the one for std::exception, their base, which would otherwise take both.
[[noreturn]] void SayUncaught() {
    const char* what = "an unexpected error";
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
        what = "not enough memory";
    } catch (const std::system_error& e) {
        what = e.code() == std::errc::resource_unavailable_try_again
                   ? "cannot start a thread (a limit on processes or memory)"
                   : e.what();
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "mekkoro: %s\n", what);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

bool ownThreads = true;

}  // namespace

bool OwnThreadsAllowed() { return ownThreads; }
void AllowOwnThreads(bool allowed) { ownThreads = allowed; }

void EndForLackOfMemory() {
    std::fprintf(stderr, "mekkoro: not enough memory\n");
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// The handler is process-wide: it also serves exceptions that leave a thread's function or a
// noexcept one.
void EndInOneLineOnUncaughtExceptions() { std::set_terminate(SayUncaught); }

// The tighter side decides: for frames of 230 x 350, a 1920 x 1080 screen gives min(8.35, 3.09) =
// 3.09.
double LargestScaleShown(ScreenPixels screen) {
    return std::min(static_cast<double>(screen.Width) / design::FrameWidth,
                    static_cast<double>(screen.Height) / design::FrameHeight);
}

bool ScaleFactorUsable(const std::string& value, std::optional<ScreenPixels> screen) {
    double factor = 0;
    if (!ReadNumber(value, &factor)) return true;
    // NaN compares false with 1, so the finite test has to refuse it; 0.5 and -2 fall to the
    // second test.
    if (!std::isfinite(factor) || factor < 1) return false;
    return !screen || factor <= LargestScaleShown(*screen);
}

// "DP-1=0.5;HDMI-1=2" comes back as "HDMI-1=2": the name before the equals sign is left out of the
// test but kept in the result.
std::string UsableScreenScaleFactors(const std::string& value,
                                     std::optional<ScreenPixels> screen) {
    std::string kept;
    std::stringstream list(value);
    for (std::string entry; std::getline(list, entry, ';');) {
        const std::size_t equals = entry.find('=');
        const std::string factor = equals == std::string::npos ? entry : entry.substr(equals + 1);
        if (entry.empty() || !ScaleFactorUsable(factor, screen)) continue;
        if (!kept.empty()) kept += ';';
        kept += entry;
    }
    return kept;
}

void DropUnusableScaleFactors(std::optional<ScreenPixels> screen) {
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR") &&
        !ScaleFactorUsable(qEnvironmentVariable("QT_SCALE_FACTOR").toStdString(), screen))
        qunsetenv("QT_SCALE_FACTOR");
    if (qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS")) {
        const std::string given = qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS").toStdString();
        const std::string kept = UsableScreenScaleFactors(given, screen);
        if (kept.empty())
            qunsetenv("QT_SCREEN_SCALE_FACTORS");
        else if (kept != given)
            qputenv("QT_SCREEN_SCALE_FACTORS", QByteArray::fromStdString(kept));
    }
}

bool AddressSpaceLimited() {
    rlimit space{};
    // The soft limit counts; a failed query is taken as no limit.
    return ::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY;
}

bool FitThreadStacks() {
    if (!AddressSpaceLimited()) return false;
    pthread_attr_t attr;
    if (::pthread_getattr_default_np(&attr) != 0) return true;
    std::size_t size = 0;
    if (::pthread_attr_getstacksize(&attr, &size) == 0 && (size == 0 || size > LimitedStack) &&
        ::pthread_attr_setstacksize(&attr, LimitedStack) == 0)
        ::pthread_setattr_default_np(&attr);
    ::pthread_attr_destroy(&attr);
    // Reports the limit, even where the default stack size could not be changed.
    return true;
}

int ThreadsToBeHad(int wanted) {
    // Each thread waits until all have been tried, so that they run at once.
    std::mutex mutex;
    std::condition_variable tried;
    bool done = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < wanted; ++i) {
        try {
            threads.emplace_back([&] {
                std::unique_lock<std::mutex> lock(mutex);
                tried.wait(lock, [&] { return done; });
            });
        } catch (const std::system_error&) {
            // The count ends at the first refusal: with 6 wanted and the fourth refused, 3 is
            // returned.
            break;
        }
    }
    {
        // Set under the mutex, so that a thread between testing done and going to sleep cannot
        // miss the wake-up.
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    tried.notify_all();
    // The threads use this call's locals by reference, so they are joined before those go; joined
    // threads still count in the vector's size.
    for (std::thread& thread : threads) thread.join();
    return static_cast<int>(threads.size());
}

}  // namespace mekkoro::qt

#include "ui/qt/messages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <mutex>
#include <cstdlib>
#include <unistd.h>

namespace mekkoro::qt {

namespace {

bool everything = false;

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        // Qt's text runs over several lines and advises reinstalling; its
        // first sentence says what failed.
        QString line = message.section(QLatin1Char('\n'), 0, 0);
        const qsizetype end = line.indexOf(QLatin1String(". "));
        if (end >= 0) line.truncate(end + 1);
        std::fprintf(stderr, "mekkoro: %s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        ::_exit(EXIT_FAILURE);
    }
    // Qt on Wayland ends the process with _exit right after this warning,
    // from its event thread; no exit handler runs, so the line is said here.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The Wayland connection"))) {
        const QByteArray name = qgetenv("WAYLAND_DISPLAY");
        const QByteArray display = "(Wayland compositor " +
                                   (name.isEmpty() ? QByteArray("wayland-0") : name) + ")";
        SayConnectionLost(display.constData());
    }
    if (everything) {
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    } else if (type == QtCriticalMsg) {
        std::fprintf(stderr, "mekkoro: %s\n", message.toLocal8Bit().constData());
    }
}

}  // namespace

void SayConnectionLost(const char* display) {
    static std::mutex mutex;
    static bool said = false;
    const std::lock_guard<std::mutex> lock(mutex);
    if (said) return;
    std::fprintf(stderr, "mekkoro: lost the connection to the display %s\n", display);
    std::fflush(stderr);
    said = true;
}

void InstallMessageHandler() {
    everything = !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
    qInstallMessageHandler(OnMessage);
}

}  // namespace mekkoro::qt

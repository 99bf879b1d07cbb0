#include "ui/qt/messages.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace mekkoro::qt {

namespace {

bool everything = false;
// Qt's main thread and its Wayland event thread may each see the
// connection break and warn; the user is told once.
std::atomic_flag connectionLossSaid = ATOMIC_FLAG_INIT;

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
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The Wayland connection")) &&
        !connectionLossSaid.test_and_set()) {
        const QByteArray name = qgetenv("WAYLAND_DISPLAY");
        std::fprintf(stderr, "mekkoro: lost the connection to the display (Wayland compositor %s)\n",
                     name.isEmpty() ? "wayland-0" : name.constData());
        std::fflush(stderr);
    }
    if (everything) {
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    } else if (type == QtCriticalMsg) {
        std::fprintf(stderr, "mekkoro: %s\n", message.toLocal8Bit().constData());
    }
}

}  // namespace

void InstallMessageHandler() {
    everything = !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
    qInstallMessageHandler(OnMessage);
}

}  // namespace mekkoro::qt

#include "ui/qt/application_setup.h"

#include <QCoreApplication>

namespace mekkoro::qt {

void PrepareApplication() {
    // Qt's accessibility bridge would reach for the session bus (and, with
    // none running, have a bus daemon started); an address no transport
    // takes keeps it off.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qunsetenv("AT_SPI_BUS_ADDRESS");
    // Nor does Qt then look for a desktop-wide menu bar on the bus.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

}  // namespace mekkoro::qt

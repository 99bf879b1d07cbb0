// Build tool: converts the window icon to the PNG that desktop menus use.
// Usage: mekkoro-icon-png ICON.ico OUT.png

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mekkoro-icon-png ICON.ico OUT.png\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage icon = reader.read();
    if (icon.isNull()) {
        std::fprintf(stderr, "mekkoro-icon-png: %s: %s\n", argv[1],
                     reader.errorString().toLocal8Bit().constData());
        return 1;
    }
    if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "mekkoro-icon-png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

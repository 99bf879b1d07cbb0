// mekkoro-floor: the least a Qt window can do to show what this program
// shows: a black window of the same design size with one 230 x 350 picture
// that moves every 60 ms, shown from the first tick on, as the program
// shows its first frame. The benchmarks set the program against it.

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.setStyleSheet(QStringLiteral("background: black"));
    window.resize(372, 473);

    // A picture with some detail, so that moving it costs what a frame does.
    QPixmap picture(230, 350);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        for (int i = 0; i < 10; ++i) {
            painter.setBrush(QColor(40 + 20 * i, 180 - 15 * i, 60 + 12 * i));
            painter.drawEllipse(20 + 8 * i, 30 * i, 190 - 16 * i, 40);
        }
    }
    QLabel sprite(&window);
    sprite.setPixmap(picture);
    sprite.resize(230, 350);
    sprite.hide();

    int x = -10;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        x += 10;
        if (x > window.width()) x = -230;
        sprite.move(x, 60);
        sprite.show();
    });
    timer.start(60);
    window.show();
    return app.exec();
}

#include "ui/qt/qt_form_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <system_error>

#include "ui/qt/application_setup.h"
#include "ui/device_scene.h"
#include "ui/qt/clock_box_edit.h"
#include "ui/qt/device_rect.h"
#include "ui/qt/clock_fonts.h"
#include "ui/qt/frame_pictures.h"
#include "ui/qt/outer_frame.h"
#include "ui/qt/painted_stage.h"
#include "ui/qt/picture_bound.h"
#include "ui/qt/scale_watch.h"
#include "ui/qt/start_conditions.h"
#include "ui/qt/wayland/client_frame.h"
#include "ui/qt/window_icon.h"
#include "ui/qt/x11/x11_frame.h"
#include "ui/qt/screen_metrics.h"
#include "ui/qt/window_sizing.h"
#include "ui/qt/x11/x11_ratio_change.h"
#include "ui/qt/x11/x11_stage.h"
#include "ui/qt/wayland/clock_box_copies.h"
#include "ui/qt/wayland/wayland_stage.h"
#include "ui/qt/device_sizes.h"
#include "ui/qt/freed_memory.h"
#include "ui/qt/stage_painter_choice.h"

#ifdef MEKKORO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace mekkoro::qt {

using design::ClockBox;
using design::MenuItem;

namespace {

QColor ColourOf(design::Rgb rgb) { return QColor(rgb.Red, rgb.Green, rgb.Blue); }

// Widgets stand on whole device-independent pixels: the design's places
// are rounded at scale 1.
constexpr double WidgetScale = 1;

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

int Pixels(double value) { return ToDevice(value, WidgetScale); }

QRect RectOf(const design::Box& twips, const Stage::ScreenMetrics& metrics) {
    return QRectOf(ToDevice(PixelsOf(twips, metrics), WidgetScale));
}

// Device pixels of a sprite box `width` pixels wide per pixel of a design
// frame: the scale its pictures are drawn at. It follows the box's size on
// the screen, which twips per pixel change as much as the ratio does.
qreal PictureScaleOf(int width, qreal ratio) {
    return width * ratio / design::FrameWidth;
}

}  // namespace

class QtFormWindow::MainWindow final : public QMainWindow {
public:
    explicit MainWindow(QtFormWindow& owner) : owner_(owner) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        owner_.OnClose();
    }

private:
    QtFormWindow& owner_;
};

QtFormWindow::QtFormWindow() : window_(new MainWindow(*this)), sizing_(*window_, OnWayland()) {
    window_->setWindowTitle(QString::fromUtf8(design::Caption.data(),
                                              static_cast<qsizetype>(design::Caption.size())));
    const Stage::ScreenMetrics metrics = ScreenMetricsOf(window_->screen());
    // The frames decode while the widgets are made and start-up runs; the
    // stage needs them only once the window is about to be shown.
    // Where no thread can be had they decode on this one, when needed.
    framesScale_ = PictureScaleShown(window_->screen(),
                                     PictureScaleOf(RectOf(design::SpriteBox, metrics).width(),
                                                    DeviceRatioOf(*window_)));
    try {
        if (OwnThreadsAllowed())
            pendingFrames_ = std::async(std::launch::async, LoadFrameImages, framesScale_);
    } catch (const std::system_error&) {
    }
    if (!pendingFrames_.valid())
        pendingFrames_ = std::async(std::launch::deferred, LoadFrameImages, framesScale_);

    CreateMenu();
    // On Wayland where neither the compositor nor Qt draws the frame.
    if (WindowDrawsOwnFrame() && OnWayland())
        ownFrame_ = new ClientFrame(*window_, window_->menuBar()->font(), CompositorHasWindowMenu());
    client_ = new ClientArea([this] { OnResize(); }, window_);
    window_->setCentralWidget(client_);
    sprite_ = new SpriteBox(client_);
    sprite_->setGeometry(RectOf(design::SpriteBox, metrics));
    CreateClockBoxes(metrics);
    StackAndOrder();

    // The client area at its design size; the menu bar comes on top.
    QMenuBar* bar = window_->menuBar();
    const QSize client(Pixels(design::ClientWidth / metrics.TwipsPerPixelX),
                       Pixels(design::ClientHeight / metrics.TwipsPerPixelY));
    // Where the window draws its own frame, the frame is inside its size.
    const QMargins own = window_->contentsMargins();
    const int barHeight = bar->heightForWidth(client.width()) >= 0
                              ? bar->heightForWidth(client.width())
                              : bar->sizeHint().height();
    window_->resize(client.width() + own.left() + own.right(),
                    client.height() + barHeight + own.top() + own.bottom());

    // Start-up reads the outer size before the window is first shown. The
    // frame is exact where Qt draws it or the window manager tells it.
    const std::optional<QMargins> announced = AskFrameExtents(*window_);
    sizing_.SetFrame(OuterFrame(QGuiApplication::platformName() != QLatin1String("xcb") ||
                                    PublishesFrameExtents() || announced.has_value(),
                                announced));
    sizing_.FitIntoScreen();
    EndWhereScaleCannotBeShown(*window_);

    CreateTimers();
}

void QtFormWindow::CreateMenu() {
    QMenuBar* bar = window_->menuBar();
    bar->setNativeMenuBar(false);
    if (const std::optional<QFont> font = MenuFont(bar->font())) bar->setFont(*font);
    for (std::size_t i = 0; i < design::Menu.size(); ++i) {
        const design::MenuDesign& item = design::Menu[i];
        QAction* action = bar->addAction(QString::fromUtf8(
            item.Caption.data(), static_cast<qsizetype>(item.Caption.size())));
        action->setObjectName(QString::fromLatin1(item.Name.data(),
                                                  static_cast<qsizetype>(item.Name.size())));
        QObject::connect(action, &QAction::triggered, window_,
                         [this, id = item.Item] { OnMenu(id); });
        actions_[i] = action;
    }
}

void QtFormWindow::CreateClockBoxes(const Stage::ScreenMetrics& metrics) {
    date_ = new ClockBoxEdit(client_);
    time_ = new ClockBoxEdit(client_);
    for (const ClockBox box : {ClockBox::Date, ClockBox::Time}) {
        const design::ClockBoxDesign& box_design = design::ClockBoxOf(box);
        QLineEdit& edit = BoxWidget(box);
        edit.setObjectName(QString::fromLatin1(box_design.Name.data(),
                                               static_cast<qsizetype>(box_design.Name.size())));
        edit.setAccessibleName(box == ClockBox::Date ? QStringLiteral("日付")
                                                     : QStringLiteral("時刻"));
        edit.setFrame(false);
        edit.setMaxLength(design::ClockBoxTextLimit);
        edit.setTextMargins(0, 0, 0, 0);
        edit.setContentsMargins(0, 0, 0, 0);
        QPalette palette = edit.palette();
        palette.setColor(QPalette::Base, ColourOf(box_design.Back));
        palette.setColor(QPalette::Window, ColourOf(box_design.Back));
        palette.setColor(QPalette::Text, ColourOf(box_design.Text));
        edit.setPalette(palette);
        // The box paints its blue itself. Left non-opaque for Qt, it does
        // not cut the sprite box's repaint into pieces where it overlaps:
        // a whole rectangle is a plain copy, pieces go through the slow,
        // multi-threaded path of the raster engine.
        edit.setAutoFillBackground(false);
        edit.setFont(ClockFont(box, metrics.TwipsPerPixelY));
        edit.setAlignment((box_design.Align == design::Alignment::Centre ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft) |
                          Qt::AlignVCenter);
        edit.setGeometry(RectOf(box_design.Place, metrics));
    }
}

QWidget& QtFormWindow::WidgetOf(design::Control control) const {
    switch (control) {
        case design::Control::Date: return *date_;
        case design::Control::Time: return *time_;
        case design::Control::Sprite: break;
    }
    return *sprite_;
}

void QtFormWindow::StackAndOrder() {
    // Children stack in the order they are raised: back to front.
    for (auto it = design::Stacking.rbegin(); it != design::Stacking.rend(); ++it)
        WidgetOf(*it).raise();
    QWidget* previous = nullptr;
    for (const design::Control control : design::TabOrder) {
        QWidget* widget = &WidgetOf(control);
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void QtFormWindow::CreateTimers() {
    timer1_.setObjectName(QStringLiteral("Timer1"));
    timer1_.setTimerType(Qt::PreciseTimer);
    timer1_.setInterval(design::Timer1Interval);
    QObject::connect(&timer1_, &QTimer::timeout, window_, [this] { OnTimer1(); });

    timer2_.setObjectName(QStringLiteral("Timer2"));
    timer2_.setInterval(design::Timer2Interval);
    QObject::connect(&timer2_, &QTimer::timeout, window_, [this] { OnTimer2(); });
    timer2_.start();
}

QtFormWindow::~QtFormWindow() {
    timer1_.stop();
    timer2_.stop();
    form_ = nullptr;
    boxCopies_.reset();
    painter_.reset();
    delete window_;
}

void QtFormWindow::FollowDevicePixelRatio() {
    const qreal ratio = DeviceRatioOf(*window_);
    if (ratio == ratio_) {
        sizeAtRatio_ = window_->size();
        return;
    }
    ratio_ = ratio;
    // On Wayland Qt follows the new scale itself; on X11 it needs help.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    RedrawAtNewRatio(*window_, sizeAtRatio_, {client_, date_, time_});
    // A new ratio may make the window larger than the screen in device pixels.
    sizing_.FitIntoScreen();
}

void QtFormWindow::FollowPictureScale() {
    if (painter_ == nullptr) return;  // not yet shown: the frames are on their way
    FollowDevicePixelRatio();
    const qreal ratio = painter_->DeviceRatio(*window_);
    const qreal scale =
        PictureScaleShown(window_->screen(), PictureScaleOf(sprite_->width(), ratio));
    if (scale == framesScale_ || scale <= 0) return;
    // The frames for the new scale replace the old ones wherever the stage
    // is drawn.
    framesScale_ = scale;
    std::array<QImage, design::FrameCount> images = LoadFrameImages(scale);
    if (!AllFramesHad(images)) return;  // the frames in use stay, until the next scale
    painter_->Resize(DeviceSizeOf(client_->size(), ratio));
    painter_->Upload(std::move(images), SpriteDeviceSizeOf(*sprite_, ratio));
    ReturnFreedMemory();
}

void QtFormWindow::Attach(Form1& form) { form_ = &form; }

void QtFormWindow::Show() {
    // What only the shown window needs is done here, after start-up, so
    // that start-up and with it Timer1 begin as early as they can.
    if (painter_ == nullptr) {
        if (const std::optional<QIcon> icon = WindowIconToBeHad(AddressSpaceLimited()))
            window_->setWindowIcon(*icon);
        std::array<QImage, design::FrameCount> frames = pendingFrames_.get();
        if (!AllFramesHad(frames)) EndForLackOfMemory();
        ChosenPainter chosen = ShowWithChosenPainter({*window_, *client_, *sprite_, *date_, *time_},
                                                     std::move(frames));
        painter_ = std::move(chosen.Painter);
        boxCopies_ = std::move(chosen.BoxCopies);
        if (const std::optional<Scene> scene = std::exchange(waitingScene_, std::nullopt))
            ShowScene(*scene);
    } else {
        window_->show();
    }
    ratio_ = DeviceRatioOf(*window_);
    sizeAtRatio_ = window_->size();
    sizing_.WatchState();
}

QMainWindow& QtFormWindow::Window() { return *window_; }

bool QtFormWindow::ServerDrawsStage() const {
    return dynamic_cast<const X11Stage*>(painter_.get()) != nullptr;
}

WaylandStage* QtFormWindow::CompositorStage() const {
    return dynamic_cast<WaylandStage*>(painter_.get());
}

QLineEdit& QtFormWindow::BoxWidget(ClockBox box) const {
    return box == ClockBox::Date ? *date_ : *time_;
}

OuterTwips QtFormWindow::OuterSize() const { return sizing_.OuterSize(); }

void QtFormWindow::SetState(WindowState state) { sizing_.SetState(state); }

void QtFormWindow::SetOuterWidth(double twips) { sizing_.SetOuterWidth(twips); }

void QtFormWindow::SetOuterHeight(double twips) { sizing_.SetOuterHeight(twips); }

PixelSize QtFormWindow::ClientSize() const {
    return {static_cast<double>(client_->width()), static_cast<double>(client_->height())};
}

Stage::ScreenMetrics QtFormWindow::Screen() const { return ScreenMetricsOf(window_->screen()); }

PixelSize QtFormWindow::ClockBoxSize(ClockBox box) const {
    const QLineEdit& edit = BoxWidget(box);
    return {static_cast<double>(edit.width()), static_cast<double>(edit.height())};
}

void QtFormWindow::SetMenuEnabled(MenuItem item, bool enabled) {
    actions_[static_cast<std::size_t>(item)]->setEnabled(enabled);
}

void QtFormWindow::MoveClockBox(ClockBox box, double left, double top) {
    BoxWidget(box).move(Pixels(left), Pixels(top));
}

void QtFormWindow::FocusSprite() { sprite_->setFocus(Qt::OtherFocusReason); }

void QtFormWindow::StartTimer1() { timer1_.start(); }

void QtFormWindow::ShowScene(const Scene& scene) {
    // Until the window is first shown it is not yet known who draws the
    // stage; the scene waits for it.
    if (painter_ == nullptr) {
        waitingScene_ = scene;
        return;
    }
    painter_->Show(DeviceSceneOf(scene, painter_->SceneScale(painter_->DeviceRatio(*window_))));
}

void QtFormWindow::ClearAndHide() {
    // Nothing is ever drawn onto the window itself, so there is nothing to
    // clear; hiding is all.
    window_->hide();
}

void QtFormWindow::EndProgram() {
    // Returning to Qt would let queued events and timers run; exiting here
    // guarantees nothing does. The process holds no file of its own, and
    // the display server (X or the Wayland compositor) destroys the
    // window and the stage's own windows or surfaces when the connection
    // drops. On X the flush only makes the hide reach the server first.
#ifdef MEKKORO_HAVE_XCB
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t* connection = x11->connection()) xcb_flush(connection);
    }
#endif
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

void QtFormWindow::SetDateText(std::string_view utf8) {
    date_->SetClockText(
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void QtFormWindow::SetTimeText(std::string_view utf8) {
    time_->SetClockText(
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void QtFormWindow::OnTimer1() {
    FollowPictureScale();
    if (form_ != nullptr) form_->Timer1Tick();
}

void QtFormWindow::OnTimer2() {
    if (form_ != nullptr) form_->Timer2Tick();
}

void QtFormWindow::OnResize() {
    FollowPictureScale();
    if (painter_ != nullptr) painter_->Resize(DeviceSizeOf(client_->size(), painter_->DeviceRatio(*window_)));
    if (form_ != nullptr) form_->Resize();
}

void QtFormWindow::OnClose() {
    if (form_ != nullptr) form_->Unload();
}

void QtFormWindow::OnMenu(MenuItem item) {
    if (form_ != nullptr) form_->Click(item);
}

}  // namespace mekkoro::qt

#include "ui/qt/qt_form_window.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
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

#ifdef __GLIBC__
#include <malloc.h>
#endif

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
#include "ui/qt/x11/x11_stage.h"
#include "ui/qt/wayland/clock_box_copies.h"
#include "ui/qt/wayland/wayland_stage.h"

#ifdef MEKKORO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace mekkoro::qt {

using design::ClockBox;
using design::MenuItem;

namespace {

QColor ColourOf(design::Rgb rgb) { return QColor(rgb.Red, rgb.Green, rgb.Blue); }

// Widgets stand on whole device-independent pixels and Qt multiplies by
// the device pixel ratio as it paints, so the scene is rounded at scale 1.
constexpr double SceneScale = 1;

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Calls back when the platform reports a new window state: on Wayland
// that is the compositor's answer, which the widget's own change event
// comes before.
class StateWatch final : public QObject {
public:
    StateWatch(QObject* parent, std::function<void()> changed)
        : QObject(parent), changed_(std::move(changed)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && event->spontaneous()) changed_();
        return false;
    }

private:
    std::function<void()> changed_;
};

int Pixels(double value) { return ToDevice(value, SceneScale); }

QRect RectOf(const design::Box& twips, const Stage::ScreenMetrics& metrics) {
    return QRectOf(ToDevice(PixelsOf(twips, metrics), SceneScale));
}

// Enough device pixels to cover a client area of `size`.
QSize DeviceSize(const QSize& size, qreal ratio) {
    return QSize(static_cast<int>(std::ceil(size.width() * ratio)),
                 static_cast<int>(std::ceil(size.height() * ratio)));
}

// Device pixels of a sprite box `width` pixels wide per pixel of a design
// frame: the scale its pictures are drawn at. It follows the box's size on
// the screen, which twips per pixel change as much as the ratio does.
qreal PictureScaleOf(int width, qreal ratio) {
    return width * ratio / design::FrameWidth;
}

// The frames now live in the X server or the compositor alone. Their
// decoding ran on threads whose freed memory the allocator would otherwise
// keep.
void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

Stage::ScreenMetrics MetricsOf(const QScreen* screen) {
    if (screen == nullptr) return {};
    const double x = TwipsPerPixelAt(screen->logicalDotsPerInchX());
    const double y = TwipsPerPixelAt(screen->logicalDotsPerInchY());
    return {x, y, screen->geometry().width() * x};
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

QtFormWindow::QtFormWindow() : window_(new MainWindow(*this)), heldSize_(OnWayland()) {
    window_->setWindowTitle(QString::fromUtf8(design::Caption.data(),
                                              static_cast<qsizetype>(design::Caption.size())));
    const Stage::ScreenMetrics metrics = MetricsOf(window_->screen());
    // The frames decode while the widgets are made and start-up runs; the
    // stage needs them only once the window is about to be shown.
    // Where no thread can be had they decode on this one, when needed.
    framesScale_ = PictureScaleShown(window_->screen(),
                                     PictureScaleOf(RectOf(design::SpriteBox, metrics).width(),
                                                    DeviceRatio()));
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
        ownFrame_ = new ClientFrame(*window_, window_->menuBar()->font());
    client_ = new ClientArea([this] { OnResize(); }, window_);
    window_->setCentralWidget(client_);
    sprite_ = new SpriteBox(frames_, client_);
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
    frame_ = OuterFrame(QGuiApplication::platformName() != QLatin1String("xcb") ||
                            PublishesFrameExtents() || announced.has_value(),
                        announced);
    FitIntoScreen();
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

    heldFallback_.setSingleShot(true);
    heldFallback_.setInterval(std::chrono::milliseconds(1000));
    QObject::connect(&heldFallback_, &QTimer::timeout, window_, [this] { ApplyHeldSize(); });
}

QtFormWindow::~QtFormWindow() {
    timer1_.stop();
    timer2_.stop();
    form_ = nullptr;
    xstage_.reset();
    boxCopies_.reset();
    wstage_.reset();
    delete window_;
}

void QtFormWindow::UseServerOrQt(std::array<QImage, design::FrameCount> images) {
    const qreal ratio = DeviceRatio();
    const QPalette palette = QApplication::palette();
    const QSize sprite = SpriteDeviceSize(ratio);
    const StageColours colours{palette.color(QPalette::Base), palette.color(QPalette::Text)};
    xstage_ = X11Stage::Create(*client_, colours);
    if (xstage_ == nullptr && OnWayland()) wstage_ = WaylandStage::Create(colours);
    if (wstage_ != nullptr) {
        stageFrames_ = std::move(images);
        stageSprite_ = sprite;
        return;
    }
    if (xstage_ == nullptr) {
        TakeFrames(std::move(images));
        return;
    }
    // Sending the frames takes a while; the window is shown first, and
    // the first tick is a whole interval after start-up.
    // Bound to the window, which goes after the stage: never called without it.
    QTimer::singleShot(0, window_, [this, images = std::move(images), sprite]() mutable {
        xstage_->Upload(images, sprite);
        images = {};
        ReturnFreedMemory();
    });
    client_->LeaveToServer();
    sprite_->LeaveToServer();
    // The clock boxes become X windows of their own so that they stay in
    // front of the stage.
    date_->setAttribute(Qt::WA_NativeWindow);
    time_->setAttribute(Qt::WA_NativeWindow);
    xstage_->Resize(DeviceSize(client_->size(), ratio));
}

QSize QtFormWindow::SpriteDeviceSize(qreal ratio) const {
    // One pixel to spare: a box whose edges round outwards shows black there.
    return {ToDevice(sprite_->width(), ratio) + 1, ToDevice(sprite_->height(), ratio) + 1};
}

qreal QtFormWindow::DeviceRatio() const {
    // The window's own: on Wayland, when an output's scale changes, Qt 6.4
    // tells the widgets the output's new ratio but keeps drawing the
    // window's buffers at the old one, which the compositor then scales.
    if (const QWindow* handle = window_->windowHandle()) return handle->devicePixelRatio();
    return window_->devicePixelRatioF();
}

void QtFormWindow::TakeFrames(std::array<QImage, design::FrameCount> images) {
    // Qt draws them unscaled: one picture pixel a device pixel.
    const qreal ratio = DeviceRatio();
    for (std::size_t k = 0; k < images.size(); ++k) {
        images[k].setDevicePixelRatio(ratio);
        frames_[k] = QPixmap::fromImage(std::move(images[k]));
    }
}

void QtFormWindow::FollowDevicePixelRatio() {
    const qreal ratio = DeviceRatio();
    if (ratio == ratio_) {
        sizeAtRatio_ = window_->size();
        return;
    }
    ratio_ = ratio;
    // Qt on X11 takes a new ratio from the desktop's settings (XSETTINGS'
    // Xft/DPI) but leaves the window, its native children and its backing
    // store at their old sizes in device pixels, drawn at the old ratio.
    // The window keeps its size in Qt's pixels, and all is drawn anew. On
    // Wayland Qt follows the new scale itself.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    QWindow* handle = window_->windowHandle();
    const bool normal = (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen |
                                                   Qt::WindowMinimized)) == 0;
    if (normal && handle != nullptr && sizeAtRatio_.isValid() && handle->size() != sizeAtRatio_)
        handle->resize(sizeAtRatio_);
    for (QWidget* child : {static_cast<QWidget*>(client_), static_cast<QWidget*>(date_),
                           static_cast<QWidget*>(time_)}) {
        if (QWindow* native = child->windowHandle()) native->setGeometry(child->geometry());
    }
    // A new ratio may make the window larger than the screen in device pixels.
    FitIntoScreen();
    // A size the window does not have makes Qt size the store anew at the
    // new ratio and repaint everything into it. The smallest one: an empty
    // size would have the X backing store ask for 65535 x 65535 pixels.
    if (QBackingStore* store = window_->backingStore()) store->resize(QSize(1, 1));
    window_->update();
}

void QtFormWindow::FollowPictureScale() {
    if (pendingFrames_.valid()) return;  // not yet shown: the frames are on their way
    FollowDevicePixelRatio();
    const qreal ratio = DeviceRatio();
    const qreal scale =
        PictureScaleShown(window_->screen(), PictureScaleOf(sprite_->width(), ratio));
    if (scale == framesScale_ || scale <= 0) return;
    // The frames for the new scale replace the old ones wherever the stage
    // is drawn.
    framesScale_ = scale;
    std::array<QImage, design::FrameCount> images = LoadFrameImages(scale);
    if (!AllFramesHad(images)) return;  // the frames in use stay, until the next scale
    auto handTo = [&](auto& stage) {
        stage.Resize(DeviceSize(client_->size(), ratio));
        stage.Upload(images, SpriteDeviceSize(ratio));
        images = {};
        ReturnFreedMemory();
    };
    if (wstage_ != nullptr) {
        handTo(*wstage_);
    } else if (xstage_ != nullptr) {
        handTo(*xstage_);
    } else {
        TakeFrames(std::move(images));
        sprite_->update();
    }
}

void QtFormWindow::FitIntoScreen() {
    // A screen too small for the design size (a large scale factor on a
    // small screen) gets the window its usable area holds, frame and all,
    // as a window manager would make it; the clock panel then stays on
    // the screen.
    const QScreen* screen = window_->screen();
    if (screen == nullptr) return;
    const QMargins frame = frame_.Announced().value_or(QMargins());
    const QSize room = screen->availableGeometry().size().shrunkBy(frame);
    const QSize fitted = window_->size().boundedTo(room);
    if (fitted != window_->size() && !fitted.isEmpty()) window_->resize(fitted);
}

void QtFormWindow::UseCompositorOrQt() {
    if (!wstage_->Place(*client_, stageSprite_)) {
        wstage_.reset();
        TakeFrames(std::exchange(stageFrames_, {}));
        return;
    }
    client_->LeaveToServer();
    sprite_->LeaveToServer();
    wstage_->Resize(DeviceSize(client_->size(), DeviceRatio()));
    // The stage lies in front of the clock boxes Qt paints: copies of them
    // lie in front of it.
    boxCopies_ = std::make_unique<ClockBoxCopies>(
        *window_, *client_, *date_, *time_,
        [this](design::ClockBox box, const QImage& picture, QPoint at) {
            if (wstage_ != nullptr) wstage_->ShowClockBox(box, picture, at);
        });
    // Each repaint of a box is copied once it has reached the backing store.
    date_->update();
    time_->update();
    // As on X11: the window is shown before the frames are sent.
    QTimer::singleShot(0, window_, [this, sprite = stageSprite_] {
        wstage_->Upload(stageFrames_, sprite);
        stageFrames_ = {};
        ReturnFreedMemory();
    });
}

void QtFormWindow::Attach(Form1& form) { form_ = &form; }

void QtFormWindow::Show() {
    // What only the shown window needs is done here, after start-up, so
    // that start-up and with it Timer1 begin as early as they can.
    if (pendingFrames_.valid()) {
        if (const std::optional<QIcon> icon = WindowIconToBeHad(AddressSpaceLimited()))
            window_->setWindowIcon(*icon);
        std::array<QImage, design::FrameCount> frames = pendingFrames_.get();
        if (!AllFramesHad(frames)) EndForLackOfMemory();
        UseServerOrQt(std::move(frames));
        if (wstage_ == nullptr) {
            if (const std::optional<Scene> scene = std::exchange(waitingScene_, std::nullopt))
                ShowScene(*scene);
        }
    }
    window_->show();
    if (wstage_ != nullptr && !stageSprite_.isEmpty()) {
        UseCompositorOrQt();
        stageSprite_ = QSize();
        if (const std::optional<Scene> scene = std::exchange(waitingScene_, std::nullopt))
            ShowScene(*scene);
    }
    ratio_ = DeviceRatio();
    sizeAtRatio_ = window_->size();
    if (stateWatch_ == nullptr && window_->windowHandle() != nullptr) {
        stateWatch_ = new StateWatch(window_, [this] { OnStateReported(); });
        window_->windowHandle()->installEventFilter(stateWatch_);
    }
}

QMainWindow& QtFormWindow::Window() { return *window_; }

QLineEdit& QtFormWindow::BoxWidget(ClockBox box) const {
    return box == ClockBox::Date ? *date_ : *time_;
}

QMargins QtFormWindow::FrameSeen() const {
    const QRect outer = window_->frameGeometry();
    const QRect inner = window_->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

PixelSize QtFormWindow::ClientSize() const {
    return {static_cast<double>(client_->width()), static_cast<double>(client_->height())};
}

OuterTwips QtFormWindow::OuterSize() const {
    const Stage::ScreenMetrics metrics = Screen();
    const QSize outer =
        frame_.Outer(window_->frameGeometry().size(), window_->size(), window_->isVisible());
    return {outer.width() * metrics.TwipsPerPixelX, outer.height() * metrics.TwipsPerPixelY};
}

Stage::ScreenMetrics QtFormWindow::Screen() const { return MetricsOf(window_->screen()); }

PixelSize QtFormWindow::ClockBoxSize(ClockBox box) const {
    const QLineEdit& edit = BoxWidget(box);
    return {static_cast<double>(edit.width()), static_cast<double>(edit.height())};
}

void QtFormWindow::SetState(WindowState state) {
    Qt::WindowStates states = window_->windowState();
    const bool wasMaximised = (states & Qt::WindowMaximized) != 0;
    states &= ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen);
    if (state == WindowState::Maximized) states |= Qt::WindowMaximized;
    Follow(heldSize_.Ask(state == WindowState::Normal, wasMaximised));
    maximiseAsked_ = state == WindowState::Maximized && !wasMaximised && OnWayland();
    window_->setWindowState(states);
}

void QtFormWindow::FillScreen() {
    // The screen's usable area as Qt knows it, and never smaller than the
    // window is now.
    const QRect area = window_->screen()->availableGeometry();
    const QSize outer = window_->frameGeometry().size();
    const Stage::ScreenMetrics metrics = Screen();
    ResizeOuter(std::max(area.width(), outer.width()) * metrics.TwipsPerPixelX,
                std::max(area.height(), outer.height()) * metrics.TwipsPerPixelY);
}

void QtFormWindow::Follow(HeldSize::Fallback fallback) {
    switch (fallback) {
        case HeldSize::Fallback::Start: heldFallback_.start(); break;
        case HeldSize::Fallback::Stop: heldFallback_.stop(); break;
        case HeldSize::Fallback::Keep: break;
    }
}

void QtFormWindow::OnStateReported() {
    // The widget learns the new state only after this report.
    const HeldSize::Reported step =
        heldSize_.Report((window_->windowHandle()->windowStates() & Qt::WindowMaximized) != 0);
    Follow(step.Timer);
    if (step.RestoreAgain) {
        QTimer::singleShot(0, window_, [this] {
            if (heldSize_.Waiting())
                window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
        });
    }
    if (step.Release) ApplyHeldSize();
    // A compositor may keep a window normal when asked to maximise it
    // (sway, a floating one); Qt then puts back the size the window was
    // first shown at. The window fills the screen itself instead, once
    // Qt is done with the answer.
    if (std::exchange(maximiseAsked_, false) &&
        (window_->windowHandle()->windowStates() & Qt::WindowMaximized) == 0)
        QTimer::singleShot(0, window_, [this] { FillScreen(); });
}

void QtFormWindow::SetOuterWidth(double twips) {
    if (!heldSize_.HoldWidth(twips)) ResizeOuter(twips, std::nullopt);
}

void QtFormWindow::SetOuterHeight(double twips) {
    if (!heldSize_.HoldHeight(twips)) ResizeOuter(std::nullopt, twips);
}

void QtFormWindow::ResizeOuter(std::optional<double> widthTwips,
                               std::optional<double> heightTwips) {
    const QMargins frame = frame_.Normal(FrameSeen(), window_->isVisible());
    const Stage::ScreenMetrics metrics = Screen();
    int width = window_->width();
    int height = window_->height();
    if (widthTwips) {
        width = frame_.InnerWidth(Pixels(*widthTwips / metrics.TwipsPerPixelX), frame,
                                  window_->menuBar()->sizeHint().width());
    }
    if (heightTwips)
        height = OuterFrame::InnerHeight(Pixels(*heightTwips / metrics.TwipsPerPixelY), frame);
    window_->resize(width, height);
}

void QtFormWindow::ApplyHeldSize() {
    const std::optional<HeldSize::Sizes> sizes = heldSize_.Release();
    if (!sizes) return;
    heldFallback_.stop();
    if (sizes->Width) ResizeOuter(sizes->Width, std::nullopt);
    if (sizes->Height) ResizeOuter(std::nullopt, sizes->Height);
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
    if (pendingFrames_.valid()) {
        waitingScene_ = scene;
        return;
    }
    if (wstage_ != nullptr) {
        wstage_->Show(DeviceSceneOf(scene, DeviceRatio()));
        return;
    }
    if (xstage_ != nullptr) {
        xstage_->Show(DeviceSceneOf(scene, DeviceRatio()));
        return;
    }
    // Qt paints the client area and the sprite box into one backing store
    // and puts it on screen in one go: each picture is one tick's.
    const DeviceScene device = DeviceSceneOf(scene, SceneScale);
    const RepaintList repaint = RepaintBetween(shown_, device);
    shown_ = device;
    const QRect sprite = QRectOf(device.Sprite);
    if (sprite_->size() != sprite.size())
        sprite_->setGeometry(sprite);
    else if (sprite_->pos() != sprite.topLeft())
        sprite_->move(sprite.topLeft());
    client_->Show(device);
    sprite_->Show(device);
    // The sprite box, an opaque child, repaints what of a part lies on it
    // (Qt leaves it alone when its parent repaints beneath it); the client
    // area the rest.
    const QRect area = client_->rect();
    const DeviceRect& box = device.Sprite;
    for (const DeviceRect& part : repaint) {
        for (const DeviceRect& piece : Subtract(part, box)) client_->update(QRectOf(piece) & area);
        const DeviceRect onBox = Intersection(part, box);
        if (!onBox.IsEmpty()) sprite_->update(QRectOf(onBox.Moved(-box.Left, -box.Top)));
    }
}

void QtFormWindow::ClearAndHide() {
    // Nothing is ever drawn onto the window itself, so there is nothing to
    // clear; hiding is all.
    window_->hide();
}

void QtFormWindow::EndProgram() {
    // Returning to Qt would let queued events and timers run; exiting here
    // guarantees nothing does. The process holds no file of its own and
    // the X server destroys our windows when the connection drops; the
    // flush only makes the hide reach it first.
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
    if (xstage_ != nullptr)
        xstage_->Resize(DeviceSize(client_->size(), DeviceRatio()));
    if (wstage_ != nullptr)
        wstage_->Resize(DeviceSize(client_->size(), DeviceRatio()));
    if (form_ != nullptr) form_->Resize();
}

void QtFormWindow::OnClose() {
    if (form_ != nullptr) form_->Unload();
}

void QtFormWindow::OnMenu(MenuItem item) {
    if (form_ != nullptr) form_->Click(item);
}

}  // namespace mekkoro::qt

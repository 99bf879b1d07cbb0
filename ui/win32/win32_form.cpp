#include "ui/win32/win32_form.h"

#include <algorithm>
#include <cmath>

#include "ui/win32/command_ids.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/wide_text.h"

namespace mekkoro::win32 {

using design::ClockBox;
using design::MenuItem;

namespace {

// Per-monitor scaling makes a device-independent pixel 1/96 inch on any monitor.
constexpr double StageDpi = 96;
constexpr double StageTwipsPerPixel = TwipsPerPixelAt(StageDpi);
constexpr Stage::ScreenMetrics StageScreen{StageTwipsPerPixel, StageTwipsPerPixel, 0};

constexpr DWORD MainStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD MainExStyle = 0;

COLORREF ColourOf(design::Rgb rgb) { return RGB(rgb.Red, rgb.Green, rgb.Blue); }

RECT RectOf(const DeviceRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// A place of the window's design, in stage pixels.
StageRect DesignPlace(const design::Box& twips) { return PixelsOf(twips, StageScreen); }

HFONT CreateClockFont(const design::FontDesign& font, UINT dpi) {
    const int height = -static_cast<int>(std::lround(font.PointSize * dpi / 72.0));
    return CreateFontW(height, 0, 0, 0, font.Weight, FALSE, FALSE, FALSE,
                       static_cast<DWORD>(font.Charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Widen(font.Face).c_str());
}

// An off-screen surface for one paint, so that nothing is seen half drawn.
class BackBuffer {
public:
    BackBuffer(HDC target, const RECT& area)
        : target_(target), area_(area), dc_(CreateCompatibleDC(target)),
          bitmap_(CreateCompatibleBitmap(target, Width(), Height())),
          old_(SelectObject(dc_, bitmap_)) {
        SetViewportOrgEx(dc_, -area.left, -area.top, nullptr);
    }
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;
    ~BackBuffer() {
        SetViewportOrgEx(dc_, 0, 0, nullptr);
        BitBlt(target_, area_.left, area_.top, Width(), Height(), dc_, 0, 0, SRCCOPY);
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }

private:
    int Width() const { return area_.right - area_.left; }
    int Height() const { return area_.bottom - area_.top; }

    HDC target_;
    RECT area_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

}  // namespace

Win32Form::Win32Form(HINSTANCE instance, FramePictures& frames)
    : instance_(instance), frames_(frames),
      datePlace_{DesignPlace(design::DateBox.Place).Left, DesignPlace(design::DateBox.Place).Top},
      timePlace_{DesignPlace(design::TimeBox.Place).Left, DesignPlace(design::TimeBox.Place).Top} {}

Win32Form::~Win32Form() {
    if (dateFont_) DeleteObject(dateFont_);
    if (timeFont_) DeleteObject(timeFont_);
    if (dateBrush_) DeleteObject(dateBrush_);
    if (timeBrush_) DeleteObject(timeBrush_);
    if (smallIcon_) DestroyIcon(smallIcon_);
    if (bigIcon_) DestroyIcon(bigIcon_);
}

bool Win32Form::Create() {
    HICON icon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_MEKKORO), IMAGE_ICON,
                                               0, 0, LR_DEFAULTSIZE | LR_SHARED));
    // Not shared: a shared load would hand back the large one again.
    HICON smallIcon = static_cast<HICON>(LoadImageW(
        instance_, MAKEINTRESOURCEW(IDI_MEKKORO), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
        GetSystemMetrics(SM_CYSMICON), 0));

    WNDCLASSEXW mainClass{};
    mainClass.cbSize = sizeof mainClass;
    mainClass.lpfnWndProc = MainProc;
    mainClass.hInstance = instance_;
    mainClass.hIcon = icon;
    mainClass.hIconSm = smallIcon;
    mainClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    mainClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    mainClass.lpszClassName = MainClassName;
    if (!RegisterClassExW(&mainClass)) return false;

    WNDCLASSEXW spriteClass{};
    spriteClass.cbSize = sizeof spriteClass;
    spriteClass.lpfnWndProc = SpriteProc;
    spriteClass.hInstance = instance_;
    spriteClass.hCursor = mainClass.hCursor;
    spriteClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    spriteClass.lpszClassName = SpriteClassName;
    if (!RegisterClassExW(&spriteClass)) return false;

    menu_ = CreateMenu();
    for (const auto& item : design::Menu) {
        AppendMenuW(menu_, MF_STRING, MenuCommand(item.Item), Widen(item.Caption).c_str());
    }

    // A first guess at the size; FitClientArea corrects it for the monitor
    // the window actually lands on.
    const UINT guess = GetDpiForSystem();
    RECT outer{0, 0, static_cast<LONG>(std::lround(design::ClientWidth * guess / design::TwipsPerInch)),
               static_cast<LONG>(std::lround(design::ClientHeight * guess / design::TwipsPerInch))};
    AdjustWindowRectExForDpi(&outer, MainStyle, TRUE, MainExStyle, guess);
    main_ = CreateWindowExW(MainExStyle, MainClassName, Widen(design::Caption).c_str(), MainStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                            outer.bottom - outer.top, nullptr, menu_, instance_, this);
    if (!main_ || !sprite_ || !date_ || !time_) return false;
    FitClientArea();
    return true;
}

bool Win32Form::CreateControls() {
    dpi_ = GetDpiForWindow(main_);
    dateBrush_ = CreateSolidBrush(ColourOf(design::DateBox.Back));
    timeBrush_ = CreateSolidBrush(ColourOf(design::TimeBox.Back));

    const RECT sprite = RectOf(ToDevice(DesignPlace(design::SpriteBox), Scale()));
    sprite_ = CreateWindowExW(0, SpriteClassName, L"",
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP,
                              sprite.left, sprite.top, sprite.right - sprite.left,
                              sprite.bottom - sprite.top, main_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(SpriteBoxId)), instance_,
                              this);
    // The box stays a window for the keyboard focus and for screen readers,
    // but with an empty region: the main window, which no longer leaves
    // the box's area out, paints the stage in one piece.
    if (sprite_) SetWindowRgn(sprite_, CreateRectRgn(0, 0, 0, 0), FALSE);

    auto box = [&](const design::ClockBoxDesign& design, int id) {
        const DWORD align = design.Align == design::Alignment::Centre ? ES_CENTER : ES_LEFT;
        const RECT place = RectOf(ToDevice(DesignPlace(design.Place), Scale()));
        return CreateWindowExW(0, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP |
                                   ES_AUTOHSCROLL | align,
                               place.left, place.top, place.right - place.left,
                               place.bottom - place.top, main_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_,
                               nullptr);
    };
    date_ = box(design::DateBox, DateBoxId);
    time_ = box(design::TimeBox, TimeBoxId);
    if (!sprite_ || !date_ || !time_) return false;
    // Typing is bounded as in the Qt program; the clock's own texts are
    // set, not typed, and pass unbounded.
    for (HWND edit : {date_, time_}) SendMessageW(edit, EM_SETLIMITTEXT, design::ClockBoxTextLimit, 0);

    // Stack the children as designed, frontmost first.
    HWND after = HWND_TOP;
    for (design::Control control : design::Stacking) {
        HWND child = WindowOf(control);
        SetWindowPos(child, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = child;
    }
    // The fonts come with the dpi, in ApplyDpi.

    // Timer2 runs from the moment the window exists.
    SetTimer(main_, Timer2Id, design::Timer2Interval, nullptr);
    return true;
}

// The client area as designed, at this monitor's resolution. The frame
// sizes come from the system; a menu bar that wraps is caught by measuring.
void Win32Form::FitClientArea() {
    dpi_ = GetDpiForWindow(main_);
    const LONG width = std::lround(design::ClientWidth * dpi_ / design::TwipsPerInch);
    const LONG height = std::lround(design::ClientHeight * dpi_ / design::TwipsPerInch);
    RECT outer{0, 0, width, height};
    AdjustWindowRectExForDpi(&outer, MainStyle, TRUE, MainExStyle, dpi_);
    SetWindowPos(main_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(main_, &client);
    const LONG dx = width - client.right;
    const LONG dy = height - client.bottom;
    if (dx != 0 || dy != 0) {
        SetWindowPos(main_, nullptr, 0, 0, outer.right - outer.left + dx,
                     outer.bottom - outer.top + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ApplyDpi();
}

// Everything that follows the monitor's resolution: the frame set, fonts and the
// children's places and sizes. The menu bar and frame follow by themselves.
void Win32Form::ApplyDpi() {
    frames_.UseDpi(dpi_);
    ShowIconsForDpi();
    if (dateFont_) DeleteObject(dateFont_);
    if (timeFont_) DeleteObject(timeFont_);
    dateFont_ = CreateClockFont(design::DateBox.Font, dpi_);
    timeFont_ = CreateClockFont(design::TimeBox.Font, dpi_);
    SendMessageW(date_, WM_SETFONT, reinterpret_cast<WPARAM>(dateFont_), TRUE);
    SendMessageW(time_, WM_SETFONT, reinterpret_cast<WPARAM>(timeFont_), TRUE);
    // The texts nearly fill the 81-pixel boxes; the font's own margins would clip them.
    const LPARAM margins = MAKELPARAM(Px(1), Px(1));
    SendMessageW(date_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, margins);
    SendMessageW(time_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, margins);

    const StageRect dateSize = DesignPlace(design::DateBox.Place);
    const StageRect timeSize = DesignPlace(design::TimeBox.Place);
    SetWindowPos(date_, nullptr, Px(datePlace_.Left), Px(datePlace_.Top), Px(dateSize.Width),
                 Px(dateSize.Height), SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(time_, nullptr, Px(timePlace_.Left), Px(timePlace_.Top), Px(timeSize.Width),
                 Px(timeSize.Height), SWP_NOZORDER | SWP_NOACTIVATE);

    if (scene_) shown_ = DeviceSceneOf(*scene_, Scale());
    PlaceSpriteBox(shown_ ? shown_->Sprite : ToDevice(DesignPlace(design::SpriteBox), Scale()));
    RedrawWindow(main_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The icon group holds an image for each size the system shows from 100 %
// to 200 %: the window takes the ones of its monitor's icon sizes, which the
// class's pair (the system's dpi at start) need not be after a move.
void Win32Form::ShowIconsForDpi() {
    auto load = [&](int width, int height) {
        return static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_MEKKORO), IMAGE_ICON,
                                             GetSystemMetricsForDpi(width, dpi_),
                                             GetSystemMetricsForDpi(height, dpi_), 0));
    };
    HICON caption = load(SM_CXSMICON, SM_CYSMICON);
    HICON switcher = load(SM_CXICON, SM_CYICON);
    SendMessageW(main_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(caption));
    SendMessageW(main_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(switcher));
    if (smallIcon_) DestroyIcon(smallIcon_);
    if (bigIcon_) DestroyIcon(bigIcon_);
    smallIcon_ = caption;
    bigIcon_ = switcher;
}

void Win32Form::Show(int showCommand) {
    showing_ = true;
    resized_ = false;
    ShowWindow(main_, showCommand);
    // Showing at an unchanged size raises no WM_SIZE; the first Resize is due all the same.
    if (!resized_ && form_) form_->Resize();
    UpdateWindow(main_);
}

double Win32Form::Scale() const { return dpi_ / StageDpi; }

int Win32Form::Px(double stagePixels) const { return ToDevice(stagePixels, Scale()); }

HWND Win32Form::WindowOf(design::Control control) const {
    switch (control) {
        case design::Control::Date: return date_;
        case design::Control::Time: return time_;
        case design::Control::Sprite: return sprite_;
    }
    return nullptr;
}

bool Win32Form::MoveFocusOnTab(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) return false;
    if (message.hwnd != main_ && !IsChild(main_, message.hwnd)) return false;
    if (GetKeyState(VK_CONTROL) < 0) return false;
    const bool back = GetKeyState(VK_SHIFT) < 0;
    const int count = static_cast<int>(design::TabOrder.size());
    const HWND focus = GetFocus();
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (WindowOf(design::TabOrder[static_cast<std::size_t>(i)]) == focus) at = i;
    }
    for (int step = 1; step <= count; ++step) {
        const int from = at < 0 ? (back ? 0 : count - 1) : at;
        const int next = ((back ? from - step : from + step) % count + count) % count;
        const HWND target = WindowOf(design::TabOrder[static_cast<std::size_t>(next)]);
        // Hidden controls never take the focus.
        if (!IsWindowVisible(target) || !IsWindowEnabled(target)) continue;
        SetFocus(target);
        // As a dialog does: a text box reached by Tab has its text selected.
        if (target != sprite_) SendMessageW(target, EM_SETSEL, 0, -1);
        break;
    }
    return true;
}

HWND Win32Form::BoxWindow(ClockBox box) const { return box == ClockBox::Date ? date_ : time_; }

PixelSize Win32Form::ClientSize() const {
    RECT client{};
    GetClientRect(main_, &client);
    const double scale = Scale();
    return {client.right / scale, client.bottom / scale};
}

OuterTwips Win32Form::OuterSize() const {
    RECT outer{};
    GetWindowRect(main_, &outer);
    const double twipsPerPixel = design::TwipsPerInch / dpi_;
    return {(outer.right - outer.left) * twipsPerPixel, (outer.bottom - outer.top) * twipsPerPixel};
}

Stage::ScreenMetrics Win32Form::Screen() const {
    // The primary screen's width, in the system's resolution.
    const double width = GetSystemMetrics(SM_CXSCREEN) * design::TwipsPerInch / GetDpiForSystem();
    return {StageTwipsPerPixel, StageTwipsPerPixel, width};
}

PixelSize Win32Form::ClockBoxSize(ClockBox box) const {
    // The real size, not the design one: the corner then stays flush at any scale.
    RECT r{};
    GetWindowRect(BoxWindow(box), &r);
    const double scale = Scale();
    return {(r.right - r.left) / scale, (r.bottom - r.top) / scale};
}

void Win32Form::SetState(WindowState state) {
    if (state == WindowState::Maximized) {
        ShowWindow(main_, SW_MAXIMIZE);
    } else if (IsZoomed(main_) || IsIconic(main_)) {
        ShowWindow(main_, SW_RESTORE);
    }
}

void Win32Form::SetOuterWidth(double twips) {
    RECT outer{};
    GetWindowRect(main_, &outer);
    const int width = static_cast<int>(std::lround(twips * dpi_ / design::TwipsPerInch));
    SetWindowPos(main_, nullptr, 0, 0, width, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Form::SetOuterHeight(double twips) {
    RECT outer{};
    GetWindowRect(main_, &outer);
    const int height = static_cast<int>(std::lround(twips * dpi_ / design::TwipsPerInch));
    SetWindowPos(main_, nullptr, 0, 0, outer.right - outer.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Form::SetMenuEnabled(MenuItem item, bool enabled) {
    EnableMenuItem(menu_, MenuCommand(item), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    DrawMenuBar(main_);
}

void Win32Form::MoveClockBox(ClockBox box, double left, double top) {
    (box == ClockBox::Date ? datePlace_ : timePlace_) = {left, top};
    SetWindowPos(BoxWindow(box), nullptr, Px(left), Px(top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Form::FocusSprite() { SetFocus(sprite_); }

void Win32Form::StartTimer1() { SetTimer(main_, Timer1Id, design::Timer1Interval, nullptr); }

void Win32Form::ShowScene(const Scene& scene) {
    scene_ = scene;
    const DeviceScene device = DeviceSceneOf(scene, Scale());
    const RepaintList repaint = RepaintBetween(shown_, device);
    if (!shown_ || shown_->Sprite != device.Sprite) PlaceSpriteBox(device.Sprite);
    shown_ = device;
    // The whole stage, the sprite box's area included, is the main
    // window's to paint: one paint, one picture of one tick.
    for (const DeviceRect& part : repaint) {
        const RECT r = RectOf(part);
        InvalidateRect(main_, &r, FALSE);
    }
}

void Win32Form::PlaceSpriteBox(const DeviceRect& place) {
    // The box shows nothing itself and no bits of it are worth keeping.
    SetWindowPos(sprite_, nullptr, place.Left, place.Top, place.Width(), place.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS);
}

void Win32Form::ClearAndHide() {
    RECT client{};
    GetClientRect(main_, &client);
    if (HDC dc = GetDC(main_)) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(main_, dc);
    }
    ShowWindow(main_, SW_HIDE);
}

void Win32Form::EndProgram() { ExitProcess(0); }

void Win32Form::SetDateText(std::string_view utf8) { SetWindowTextW(date_, Widen(utf8).c_str()); }

void Win32Form::SetTimeText(std::string_view utf8) { SetWindowTextW(time_, Widen(utf8).c_str()); }

// The stage within `area`, from one back buffer: black, the beam, the
// sprite box with its frame over the beam, the glow over the frame.
void Win32Form::PaintStage(HDC target, const RECT& area) const {
    BackBuffer buffer(target, area);
    HDC dc = buffer.Dc();
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FillRect(dc, &area, black);
    if (!shown_) return;
    const DeviceScene& scene = *shown_;
    if (scene.Cannon2) {
        // The beam: window-coloured inside a border of the window text colour.
        const RECT border = RectOf(scene.Cannon2->Border);
        const RECT inside = RectOf(scene.Cannon2->Inside);
        FillRect(dc, &border, GetSysColorBrush(COLOR_WINDOWTEXT));
        if (!scene.Cannon2->Inside.IsEmpty()) FillRect(dc, &inside, GetSysColorBrush(COLOR_WINDOW));
    }

    const RECT sprite = RectOf(scene.Sprite);
    FillRect(dc, &sprite, black);
    if (HBITMAP frame = scene.HasFrame() ? frames_.Frame(scene.Frame) : nullptr) {
        const SIZE size = frames_.Size(scene.Frame);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, frame);
        // Drawn at the frame's stage size, whichever set the picture is from,
        // and cut to the box.
        const DeviceRect& picture = scene.Picture;
        const int width = Px(design::FrameWidth);
        const int height = Px(design::FrameHeight);
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, picture.Left, picture.Top, picture.Right, picture.Bottom);
        if (width == size.cx && height == size.cy) {
            BitBlt(dc, picture.Left, picture.Top, width, height, source, 0, 0, SRCCOPY);
        } else {
            // Frames are photographs: smooth them when the monitor scales them.
            SetStretchBltMode(dc, HALFTONE);
            SetBrushOrgEx(dc, 0, 0, nullptr);
            StretchBlt(dc, picture.Left, picture.Top, width, height, source, 0, 0, size.cx, size.cy,
                       SRCCOPY);
        }
        RestoreDC(dc, saved);
        SelectObject(source, old);
        DeleteDC(source);
    }

    if (scene.Cannon1) {
        const DeviceRect& oval = scene.Cannon1->Oval;
        const DeviceRect& shown = scene.Cannon1->Shown;
        const int saved = SaveDC(dc);
        // Filled within the part that shows and nowhere else, so that what
        // a later tick repaints of it is all there is of it.
        IntersectClipRect(dc, shown.Left, shown.Top, shown.Right, shown.Bottom);
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
        // Without a pen the ellipse leaves out its right and bottom edge.
        Ellipse(dc, oval.Left, oval.Top, oval.Right + 1, oval.Bottom + 1);
        RestoreDC(dc, saved);
    }
}

void Win32Form::OnCommand(unsigned id) {
    const auto item = MenuItemOfCommand(id);
    if (item && form_) form_->Click(*item);
}

LRESULT CALLBACK Win32Form::MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Win32Form*>(create->lpCreateParams);
        self->main_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->OnMain(message, wParam, lParam)
                : DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Win32Form::SpriteProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (!self->sprite_) self->sprite_ = hwnd;
    return self->OnSprite(message, wParam, lParam);
}

LRESULT Win32Form::OnMain(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return CreateControls() ? 0 : -1;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers every pixel
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(main_, &paint);
            if (!IsRectEmpty(&paint.rcPaint)) PaintStage(dc, paint.rcPaint);
            EndPaint(main_, &paint);
            return 0;
        }
        case WM_CTLCOLOREDIT: {
            const bool date = reinterpret_cast<HWND>(lParam) == date_;
            const auto& box = date ? design::DateBox : design::TimeBox;
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, ColourOf(box.Text));
            SetBkColor(dc, ColourOf(box.Back));
            return reinterpret_cast<LRESULT>(date ? dateBrush_ : timeBrush_);
        }
        case WM_SIZE:
            if (form_ && showing_) {
                resized_ = true;
                form_->Resize();
            }
            return 0;
        case WM_TIMER:
            if (form_ && wParam == Timer1Id) form_->Timer1Tick();
            if (form_ && wParam == Timer2Id) form_->Timer2Tick();
            return 0;
        case WM_COMMAND:
            if (HIWORD(wParam) == 0 && lParam == 0) OnCommand(LOWORD(wParam));
            return 0;
        case WM_ACTIVATE:
            // Keep the keyboard focus where it was when the window lost it.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(main_, focus)) lastFocus_ = focus;
            } else if (!HIWORD(wParam)) {
                SetFocus(lastFocus_ ? lastFocus_ : sprite_);
            }
            return 0;
        case WM_DPICHANGED: {
            dpi_ = HIWORD(wParam);
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            ApplyDpi();
            SetWindowPos(main_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_CLOSE:
            if (form_) form_->Unload();
            return 0;
        case WM_ENDSESSION:
            if (wParam && form_) form_->Unload();
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(main_, message, wParam, lParam);
    }
}

LRESULT Win32Form::OnSprite(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            // The main window paints the box's area; the box's own surface
            // is an empty region and shows nothing.
            PAINTSTRUCT paint;
            BeginPaint(sprite_, &paint);
            EndPaint(sprite_, &paint);
            return 0;
        }
        default:
            return DefWindowProcW(sprite_, message, wParam, lParam);
    }
}

}  // namespace mekkoro::win32

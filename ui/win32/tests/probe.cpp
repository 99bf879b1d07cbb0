// Runs inside mekkoro.exe, hooked in by the driver, to read what only the
// owning process can read under Wine: the menu bar, fonts and focus, and
// the client area's pixels at given moments of the program's own thread.

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "ui/win32/command_ids.h"
#include "ui/win32/tests/icon_pixels.h"
#include "ui/win32/tests/probe.h"

namespace {

// Walks the top-level items by position, one line each: id, state, type, a 0/1 submenu flag, then
// the caption. A window without a menu gives a count of -1, so the loop never runs and the result
// is empty.
std::wstring MenuLines(HWND window) {
    std::wstring out;
    HMENU menu = GetMenu(window);
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        // One less than the buffer, so the last element stays zero. The call overwrites this field
        // with the text's length, which is why the structure is built afresh for each item.
        info.cch = 127;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        wchar_t line[64];
        swprintf(line, 64, L"%u\t%u\t%u\t%d\t", info.wID, info.fState, info.fType,
                 info.hSubMenu ? 1 : 0);
        out += line;
        out += text;
        out += L'\n';
    }
    return out;
}

// One line per clock box, date first. A box whose font can't be read still gets a line, so a
// line's place tells which box it describes.
std::wstring FontLines(HWND window) {
    std::wstring out;
    for (int id : {mekkoro::win32::DateBoxId, mekkoro::win32::TimeBoxId}) {
        HWND box = GetDlgItem(window, id);
        auto font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
        LOGFONTW log{};
        if (!font || !GetObjectW(font, sizeof log, &log)) {
            out += L"?\n";
            continue;
        }
        // The face the system drew with, for the log: a replacement shows here.
        wchar_t drawn[LF_FACESIZE] = {};
        HDC dc = GetDC(box);
        HGDIOBJ old = SelectObject(dc, font);
        GetTextFaceW(dc, LF_FACESIZE, drawn);
        // The box still uses this font, so it is only taken out of the DC and never deleted here.
        SelectObject(dc, old);
        ReleaseDC(box, dc);
        wchar_t line[192];
        swprintf(line, 192, L"%ls\t%ld\t%ld\t%u\t%u\t%u\t%u\t%ls\n", log.lfFaceName,
                 log.lfHeight, log.lfWeight, log.lfCharSet, log.lfItalic, log.lfUnderline,
                 log.lfStrikeOut, drawn);
        out += line;
    }
    return out;
}

// Width and height of the class's big icon, then of its small one, all tab-separated on one line.
// A missing icon leaves its BITMAP zeroed and reads as 0 by 0.
std::wstring IconLine(HWND window) {
    std::wstring out;
    for (int which : {GCLP_HICON, GCLP_HICONSM}) {
        auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, which));
        ICONINFO info{};
        BITMAP bitmap{};
        if (icon && GetIconInfo(icon, &info)) {
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
            // GetIconInfo hands out fresh copies of both bitmaps, which the caller must delete;
            // the icon itself belongs to the class and stays.
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
        }
        out += std::to_wstring(bitmap.bmWidth) + L"\t" + std::to_wstring(bitmap.bmHeight) + L"\t";
    }
    return out;
}

// The client area's pixels as the window holds them, 0x00RRGGBB row by row.
std::vector<DWORD> Pixels(HWND window, const RECT& client) {
    const int width = client.right, height = client.bottom;
    std::vector<DWORD> pixels(static_cast<std::size_t>(width) * height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first, so pixel x, y sits at y * width + x. At 32 bits a
    // row needs no padding.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // Without DCX_CLIPCHILDREN the copy takes in the child windows' pixels too.
    HDC source = GetDCEx(window, nullptr, DCX_CACHE);
    HDC copy = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateDIBSection(copy, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
        HGDIOBJ old = SelectObject(copy, bitmap);
        BitBlt(copy, 0, 0, width, height, source, 0, 0, SRCCOPY);
        // GDI may still be batching the copy; it has to finish before the bits are read directly.
        GdiFlush();
        const auto* row = static_cast<const DWORD*>(bits);
        // The top byte of a BI_RGB pixel carries no colour, so it is masked off lest it count as a
        // difference.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = row[i] & 0xffffffu;
        SelectObject(copy, old);
        DeleteObject(bitmap);
    }
    DeleteDC(copy);
    ReleaseDC(window, source);
    return pixels;
}

// Compares, at the moments asked for, what the client area holds with what
// a full repaint draws at once after. A picture that mixes two ticks, or
// pixels a repaint left behind, differ.
struct Watch {
    HWND Main = nullptr;
    HWND Sprite = nullptr;
    long long Moment = 0;  // a ProbeWatchMoment; 0 while off
    // Set when a paint message is taken, cleared by the look that follows it.
    bool PaintDone = false;
    // Keeps Taken from starting another look while Look's own redraw is running.
    bool Repainting = false;
    int Looks = 0;
    int Differing = 0;
    std::wstring First;

    // The held pixels must be copied before the redraw, which overwrites them. An empty client
    // area returns early and isn't counted as a look.
    void Look() {
        RECT client{};
        GetClientRect(Main, &client);
        if (client.right <= 0 || client.bottom <= 0) return;
        const std::vector<DWORD> held = Pixels(Main, client);
        Repainting = true;
        RedrawWindow(Main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Repainting = false;
        const std::vector<DWORD> drawn = Pixels(Main, client);
        // The clock boxes repaint themselves and change with the time.
        RECT boxes[2]{};
        for (int i = 0; i < 2; ++i) {
            HWND box = GetDlgItem(Main, i == 0 ? mekkoro::win32::DateBoxId : mekkoro::win32::TimeBoxId);
            GetWindowRect(box, &boxes[i]);
            // Treats the RECT as two points, turning screen coordinates into the client
            // coordinates the pixel loop uses.
            MapWindowPoints(nullptr, Main, reinterpret_cast<POINT*>(&boxes[i]), 2);
        }
        int count = 0;
        // Starts inside out so that the first differing pixel sets all four sides. Right and
        // bottom are exclusive: differences at 3,5 and 7,6 give 3,5-8,7.
        RECT where{client.right, client.bottom, 0, 0};
        for (LONG y = 0; y < client.bottom; ++y)
            for (LONG x = 0; x < client.right; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * client.right + x;
                if (held[i] == drawn[i]) continue;
                const POINT p{x, y};
                if (PtInRect(&boxes[0], p) || PtInRect(&boxes[1], p)) continue;
                ++count;
                where = {std::min(where.left, x), std::min(where.top, y),
                         std::max(where.right, x + 1), std::max(where.bottom, y + 1)};
            }
        ++Looks;
        if (count == 0) return;
        ++Differing;
        // Only the first difference is described; later ones just raise the count.
        if (!First.empty()) return;
        RECT sprite{};
        GetWindowRect(Sprite, &sprite);
        MapWindowPoints(nullptr, Main, reinterpret_cast<POINT*>(&sprite), 2);
        wchar_t text[200];
        swprintf(text, 200, L"%d pixels within %ld,%ld-%ld,%ld of the client area (sprite box at %ld,%ld)",
                 count, where.left, where.top, where.right, where.bottom, sprite.left, sprite.top);
        First = text;
    }

    // Called with each message the program's thread takes, before it is dispatched.
    void Taken(const MSG& message) {
        if (Moment == 0 || Repainting) return;
        // Tested before the flag is set below, so a paint message never triggers the look meant to
        // follow it. With two paints in a row, the second triggers the look for the first.
        if (Moment == WatchAfterEachPaint && PaintDone) {
            PaintDone = false;
            Look();
        }
        if (Moment == WatchBeforeEachTick && message.message == WM_TIMER && message.hwnd == Main &&
            message.wParam == mekkoro::win32::Timer1Id)
            Look();
        if (message.message == WM_PAINT && (message.hwnd == Main || message.hwnd == Sprite))
            PaintDone = true;  // dispatched by the time the next message is taken
    }
};

Watch watch;

// The low 16 bits of the request choose the case and the bits above carry its argument, a DPI or a
// watch moment. A request matching no case is still answered, with empty text.
void Answer(HWND window, HWND reply, long long request) {
    std::wstring text;
    switch (static_cast<ProbeRequest>(request & 0xffff)) {
        case ProbeMenu: text = MenuLines(window); break;
        case ProbeFonts: text = FontLines(window); break;
        case ProbeFocusTimeBox:
            SetFocus(GetDlgItem(window, mekkoro::win32::TimeBoxId));
            [[fallthrough]];
        case ProbeFocus: {
            // GetFocus sees only the calling thread's focus, so this has to run on the window's
            // own thread.
            HWND focus = GetFocus();
            text = std::to_wstring(focus ? GetDlgCtrlID(focus) : 0);
            break;
        }
        case ProbeIcons: text = IconLine(window); break;
        case ProbeDpiChange: {
            const UINT from = GetDpiForWindow(window), to = static_cast<UINT>(request >> 16);
            RECT outer{};
            GetWindowRect(window, &outer);
            // Keeps the top left corner and scales the size: going from 96 to 144 DPI, a window
            // 400 wide with its left edge at 100 becomes 600 wide and ends at 700.
            RECT suggested{outer.left, outer.top,
                           outer.left + MulDiv(outer.right - outer.left, static_cast<int>(to), static_cast<int>(from)),
                           outer.top + MulDiv(outer.bottom - outer.top, static_cast<int>(to), static_cast<int>(from))};
            // Sent, not posted, so the window has handled the change before the icons are read
            // below.
            SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
            [[fallthrough]];
        }
        case ProbeShownIcons:
            // The window's own icons where it set them, else the class's, as
            // the frame draws them.
            for (auto [which, classIcon] : {std::pair{ICON_SMALL, GCLP_HICONSM}, std::pair{ICON_BIG, GCLP_HICON}}) {
                auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
                if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, classIcon));
                text += IconPixelsLine(icon) + L"\n";
            }
            break;
        case ProbeWatch:
            // Starting again drops the previous counts and first difference.
            watch = Watch{};
            watch.Main = window;
            watch.Sprite = GetDlgItem(window, mekkoro::win32::SpriteBoxId);
            watch.Moment = request >> 16;
            text = L"on";
            break;
        case ProbeWatchReport:
            text = std::to_wstring(watch.Looks) + L"\t" + std::to_wstring(watch.Differing) + L"\t" +
                   watch.First;
            // Stops further looks but keeps the results, so a repeated report gives the same text
            // until the next start.
            watch.Moment = 0;
            break;
    }
    COPYDATASTRUCT data{};
    data.dwData = static_cast<ULONG_PTR>(request);
    // Counted in bytes and including the terminating zero.
    data.cbData = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    data.lpData = text.data();
    // The data points into the local text, so the call must not return before the receiver has
    // handled it.
    SendMessageW(reply, WM_COPYDATA, reinterpret_cast<WPARAM>(window),
                 reinterpret_cast<LPARAM>(&data));
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int code, WPARAM wParam, LPARAM lParam) {
    // Registering the same name yields the same message number in every process of the session, so
    // both sides agree on it.
    static const UINT probeMessage = RegisterWindowMessageW(ProbeMessageName);
    // A message peeked at without removal will come by again; acting only on removal handles it
    // once.
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const auto* message = reinterpret_cast<const MSG*>(lParam);
        if (message->message == probeMessage) {
            Answer(message->hwnd, reinterpret_cast<HWND>(message->wParam), message->lParam);
        } else {
            watch.Taken(*message);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Runs inside mekkoro.exe, hooked in by the driver, to read what only the
// owning process can read under Wine: the menu bar, fonts and focus.

#include <windows.h>

#include <cwchar>
#include <string>

#include "ui/win32/command_ids.h"
#include "ui/win32/tests/probe.h"

namespace {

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

std::wstring IconLine(HWND window) {
    std::wstring out;
    for (int which : {GCLP_HICON, GCLP_HICONSM}) {
        auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, which));
        ICONINFO info{};
        BITMAP bitmap{};
        if (icon && GetIconInfo(icon, &info)) {
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
        }
        out += std::to_wstring(bitmap.bmWidth) + L"\t" + std::to_wstring(bitmap.bmHeight) + L"\t";
    }
    return out;
}

void Answer(HWND window, HWND reply, ProbeRequest request) {
    std::wstring text;
    switch (request) {
        case ProbeMenu: text = MenuLines(window); break;
        case ProbeFonts: text = FontLines(window); break;
        case ProbeFocusTimeBox:
            SetFocus(GetDlgItem(window, mekkoro::win32::TimeBoxId));
            [[fallthrough]];
        case ProbeFocus: {
            HWND focus = GetFocus();
            text = std::to_wstring(focus ? GetDlgCtrlID(focus) : 0);
            break;
        }
        case ProbeIcons: text = IconLine(window); break;
    }
    COPYDATASTRUCT data{};
    data.dwData = static_cast<ULONG_PTR>(request);
    data.cbData = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    data.lpData = text.data();
    SendMessageW(reply, WM_COPYDATA, reinterpret_cast<WPARAM>(window),
                 reinterpret_cast<LPARAM>(&data));
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int code, WPARAM wParam, LPARAM lParam) {
    static const UINT probeMessage = RegisterWindowMessageW(ProbeMessageName);
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const auto* message = reinterpret_cast<const MSG*>(lParam);
        if (message->message == probeMessage) {
            Answer(message->hwnd, reinterpret_cast<HWND>(message->wParam),
                   static_cast<ProbeRequest>(message->lParam));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

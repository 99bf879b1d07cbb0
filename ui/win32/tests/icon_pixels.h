#pragma once

// What an icon shows, as one line that two processes can compare: its size
// and a digest of its colour and mask pixels as 32-bit rows. The driver
// reads an image of the program's icon group this way and the probe the
// icon the window shows, so the two agree only where the window shows that
// very image, not another size stretched to fit.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

inline std::wstring IconPixelsLine(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return L"0\t0\t0";
    std::uint64_t digest = 14695981039346656037ULL;   // FNV-1a
    LONG width = 0, height = 0;
    HDC screen = GetDC(nullptr);
    for (HBITMAP bitmap : {info.hbmColor, info.hbmMask}) {
        BITMAP b{};
        if (!bitmap || !GetObjectW(bitmap, sizeof b, &b)) continue;
        if (bitmap == info.hbmColor || !info.hbmColor) {
            width = b.bmWidth;
            height = info.hbmColor ? b.bmHeight : b.bmHeight / 2;
        }
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = b.bmWidth;
        format.bmiHeader.biHeight = -b.bmHeight;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(b.bmWidth) * b.bmHeight * 4);
        GetDIBits(screen, bitmap, 0, static_cast<UINT>(b.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
        for (std::uint8_t value : pixels) digest = (digest ^ value) * 1099511628211ULL;
    }
    ReleaseDC(nullptr, screen);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    wchar_t hex[17];
    swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(digest));
    return std::to_wstring(width) + L"\t" + std::to_wstring(height) + L"\t" + hex;
}

// Drives mekkoro.exe from outside, as a user and the system see it. Each
// run makes one named check, on a program of its own started for it, and
// prints one line per finding and a final "N passed, N failed".
//
//   mekkoro-driver [--exe path\to\mekkoro.exe] [--shot screenshot.bmp] CHECK
//   mekkoro-driver --list       the checks' names, one a line
//
// Exits 0 only when every finding passed.

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <fcntl.h>
#include <io.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ui/design.h"
#include "ui/win32/command_ids.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/tests/icon_pixels.h"
#include "ui/win32/tests/probe.h"
#include "ui/win32/wide_text.h"

namespace {

using namespace mekkoro;
using mekkoro::win32::Widen;

// ---- reporting ------------------------------------------------------------

std::string Narrow(const std::wstring& wide) {
    // WideCharToMultiByte treats a length of zero as an error, so empty text is answered here.
    if (wide.empty()) return {};
    // The first call only measures, the second fills. Passing the length keeps a terminator out of
    // both the count and the result.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length,
                        nullptr, nullptr);
    return out;
}

int passed = 0;
int failed = 0;

// Records a finding and goes on: a failed one does not end the check, so a caller returns by
// itself where the rest would have nothing to work with.
void Check(bool ok, const std::string& name, const std::wstring& detail = L"") {
    (ok ? passed : failed)++;
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name.c_str(), detail.empty() ? "" : ": ",
                Narrow(detail).c_str());
    // Flushed line by line, so that the findings so far are out even if the run is killed.
    std::fflush(stdout);
}

std::wstring Quote(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring SizeText(LONG w, LONG h) { return std::to_wstring(w) + L"x" + std::to_wstring(h); }

// Polls until the condition holds or the deadline passes: waiting for the
// program to get somewhere, never a measure of its speed.
bool WaitFor(const std::function<bool()>& condition, DWORD deadlineMs, DWORD stepMs = 20) {
    // The condition is tested before the clock, so it runs at least once, and a deadline that
    // passes during the last sleep still allows a final look. It may run many times; several
    // callers use it to refresh variables they report afterwards.
    const ULONGLONG end = GetTickCount64() + deadlineMs;
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(stepMs);
    }
}

// ---- the program file ------------------------------------------------------

std::wstring VersionString(const std::vector<BYTE>& block, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    // 0411 is the Japanese language and 04B0 is hexadecimal for 1200, the Unicode code page: the
    // same pair CheckVersionRecord expects of the translation entry.
    const std::wstring path = L"\\StringFileInfo\\041104B0\\" + name;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || !value) return L"(none)";
    return static_cast<const wchar_t*>(value);
}

void CheckVersionRecord(const std::wstring& exe) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    std::vector<BYTE> block(size);
    const bool present = size > 0 && GetFileVersionInfoW(exe.c_str(), 0, size, block.data());
    Check(present, "version record present");
    if (!present) return;

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length);
    const auto& v = design::Version;
    const DWORD ms = MAKELONG(v[1], v[0]);
    const DWORD ls = MAKELONG(v[3], v[2]);
    Check(fixed && fixed->dwFileVersionMS == ms && fixed->dwFileVersionLS == ls,
          "version record: the file version is the project's");
    Check(fixed && fixed->dwProductVersionMS == ms && fixed->dwProductVersionLS == ls,
          "version record: the product version is the project's");
    Check(fixed && fixed->dwFileType == VFT_APP && fixed->dwFileOS == VOS__WINDOWS32,
          "version record: an application for 32-bit Windows");

    struct Translation {
        WORD Language, CodePage;
    }* translation = nullptr;
    // The translation is a pair of words, language then code page. The length is checked before
    // they are read, and a failed query leaves the pointer null.
    VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                   reinterpret_cast<void**>(&translation), &length);
    Check(translation && length >= sizeof *translation && translation->Language == 0x0411 &&
              translation->CodePage == 1200,
          "version record: translation Japanese, Unicode");

    const std::wstring versionText = Widen(design::VersionText);
    const std::wstring name = Widen(design::Caption);
    const struct {
        const wchar_t* Key;
        const std::wstring& Expected;
    } strings[] = {
        {L"FileVersion", versionText},  {L"ProductVersion", versionText},
        {L"FileDescription", name},     {L"ProductName", name},
        {L"LegalTrademarks", name},
    };
    for (const auto& s : strings) {
        const std::wstring actual = VersionString(block, s.Key);
        Check(actual == s.Expected, "version record: " + Narrow(s.Key), Quote(actual));
    }
}

// One image of the program's icon group: its directory entry and its data.
struct IconImage {
    int Width = 0, Height = 0, Colours = 0, Bits = 0;
    WORD Id = 0;
    // Points into the loaded module's resources, so an image must not be used after FreeLibrary.
    const BYTE* Data = nullptr;
    DWORD Size = 0;

    // "PNG", "bitmap" (a bitmap header of the entry's size, twice the
    // height for the mask) or "unknown".
    std::string Format() const {
        // A PNG file starts with 8 signature bytes, then the first chunk's length and type, 4
        // bytes each; the width stands at 16 and the height at 20, high byte first. That makes 24
        // bytes the least that can be read.
        if (Size >= 24 && std::memcmp(Data, "\x89PNG\r\n\x1a\n", 8) == 0) {
            const auto be = [&](int at) {
                return Data[at] << 24 | Data[at + 1] << 16 | Data[at + 2] << 8 | Data[at + 3];
            };
            return be(16) == Width && be(20) == Height ? "PNG" : "unknown";
        }
        // An image without data has Size 0 and ends here, before Data is touched.
        if (Size < sizeof(BITMAPINFOHEADER)) return "unknown";
        BITMAPINFOHEADER header;
        std::memcpy(&header, Data, sizeof header);
        // The header's height counts the colour rows and the mask rows together: a 16x16 icon has
        // biHeight 32.
        return header.biSize == sizeof header && header.biWidth == Width && header.biHeight == 2 * Height &&
                       header.biBitCount == Bits
                   ? "bitmap"
                   : "unknown";
    }

    // The image as an icon of its own size, as the system makes it.
    HICON Make() const {
        // The caller owns the icon and has to destroy it. The cast is needed because the function
        // takes a non-const pointer.
        return CreateIconFromResourceEx(const_cast<BYTE*>(Data), Size, TRUE, 0x00030000, Width, Height, 0);
    }
};

// The images of the group IDI_MEKKORO, in the group's order.
std::vector<IconImage> IconGroup(HMODULE module) {
#pragma pack(push, 2)
    // Packed to 2 bytes, an entry is 4 + 2 + 2 + 4 + 2 = 14 bytes, as in the resource. Under
    // default alignment it would be padded to 16, and the second entry would be read from the
    // wrong place.
    struct GroupEntry {
        BYTE Width, Height, ColorCount, Reserved;
        WORD Planes, BitCount;
        DWORD Bytes;
        WORD Id;
    };
    struct GroupHeader {
        WORD Reserved, Type, Count;
    };
#pragma pack(pop)
    std::vector<IconImage> images;
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(IDI_MEKKORO), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    const auto* header = group ? static_cast<const GroupHeader*>(LockResource(LoadResource(module, group))) : nullptr;
    if (!header) return images;
    const auto* entries = reinterpret_cast<const GroupEntry*>(header + 1);
    for (WORD i = 0; i < header->Count; ++i) {
        const GroupEntry& e = entries[i];
        IconImage image;
        image.Width = e.Width ? e.Width : 256;   // 0 stands for 256
        image.Height = e.Height ? e.Height : 256;
        image.Colours = e.ColorCount;
        image.Bits = e.BitCount;
        image.Id = e.Id;
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(e.Id), MAKEINTRESOURCEW(3) /* RT_ICON */);
        if (found) {
            image.Data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
            image.Size = SizeofResource(module, found);
        }
        // Keeps Size and Data in step, so Format answers "unknown" for an entry whose image is not
        // found, while the entry still counts in the group.
        if (!image.Data) image.Size = 0;
        images.push_back(image);
    }
    return images;
}

BOOL CALLBACK FirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    *reinterpret_cast<LPCWSTR*>(found) = name;  // names are ids here; ids stay valid
    // FALSE ends the enumeration, so the first name is the one kept.
    return FALSE;
}

void CheckResources(const std::wstring& exe) {
    // Loaded as data, so none of the program's code runs. The handle serves for reading resources
    // until FreeLibrary at the end.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    Check(module != nullptr, "program file loads as a resource module");
    if (!module) return;

    // The shell shows the first icon group as the file's icon.
    LPCWSTR first = nullptr;
    EnumResourceNamesW(module, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, FirstName,
                       reinterpret_cast<LONG_PTR>(&first));
    // A resource name is either a small integer carried in the pointer or a string; the comparison
    // with the id has a meaning for the first kind alone.
    Check(first && IS_INTRESOURCE(first) && reinterpret_cast<ULONG_PTR>(first) == IDI_MEKKORO,
          "the first icon group is the window's icon");

    const std::vector<IconImage> images = IconGroup(module);
    std::wstring listed;
    for (const IconImage& image : images) {
        listed += (listed.empty() ? L"" : L", ") + SizeText(image.Width, image.Height) + L" " +
                 std::to_wstring(image.Bits) + L" bpp " + Widen(image.Format()) + L" " +
                 std::to_wstring(image.Size) + L" B";
    }
    // The design picture where 16 pixels are shown, the rendered face at
    // every other size Windows shows from 100 % to 200 %, and the shell's
    // largest as PNG.
    const struct {
        int Size, Bits;
        const char* Format;
    } expected[] = {{16, 4, "bitmap"},  {20, 32, "bitmap"}, {24, 32, "bitmap"}, {32, 32, "bitmap"},
                    {40, 32, "bitmap"}, {48, 32, "bitmap"}, {64, 32, "bitmap"}, {256, 32, "PNG"}};
    // The counts are compared first, so the index stays inside expected; the loop ends at the
    // first image that differs.
    bool groupOk = images.size() == std::size(expected);
    for (std::size_t i = 0; groupOk && i < images.size(); ++i) {
        const IconImage& image = images[i];
        groupOk = image.Width == expected[i].Size && image.Height == expected[i].Size &&
                  image.Bits == expected[i].Bits && image.Format() == std::string(expected[i].Format);
    }
    Check(groupOk, "icon group: 16x16 in 16 colours, 20 to 64 as 32-bit bitmaps, 256 as PNG",
          listed.empty() ? L"no icon group" : listed);
    // This pointer does not hide the namespace in design::FrameCount further down: a name before
    // :: is looked up among namespaces and types.
    const IconImage* design = images.empty() ? nullptr : &images.front();
    // 296 bytes are a 40-byte header, 16 palette entries of 4 bytes, 16 rows of 8 bytes of colour
    // and 16 mask rows of 4 bytes: 40 + 64 + 128 + 64.
    Check(design && design->Width == 16 && design->Colours == 16 && design->Bits == 4 &&
              design->Size == 296,
          "icon group: the 16x16 image is the design's 296 bytes in 16 colours",
          design ? std::to_wstring(design->Colours) + L" colours, " + std::to_wstring(design->Size) + L" B"
                 : L"none");

    struct FrameSetCase {
        const char* Name;
        int FirstId;
        int Scale;
    };
    for (const FrameSetCase& set : {FrameSetCase{"ten GIF89a frames of 230x350 embedded", IDR_FRAME0, 1},
                                    FrameSetCase{"ten GIF89a 2x frames of 460x700 embedded", IDR_FRAME2X0, 2}}) {
        int gifs = 0;
        std::wstring bad;
        for (int k = 0; k < design::FrameCount; ++k) {
            HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(set.FirstId + k), MAKEINTRESOURCEW(10));
            const auto* data =
                found ? static_cast<const BYTE*>(LockResource(LoadResource(module, found))) : nullptr;
            const DWORD size = found ? SizeofResource(module, found) : 0;
            // A GIF holds its width at byte 6 and its height at byte 8, low byte first: 460 is
            // stored as CC 01, that is 204 + 1 * 256. The size is tested before these bytes are
            // read.
            const bool ok = data && size > 10 && std::memcmp(data, "GIF89a", 6) == 0 &&
                            (data[6] | data[7] << 8) == design::FrameWidth * set.Scale &&
                            (data[8] | data[9] << 8) == design::FrameHeight * set.Scale;
            if (ok) {
                ++gifs;
            } else {
                bad += L" " + std::to_wstring(k);
            }
        }
        Check(gifs == design::FrameCount, set.Name, bad.empty() ? L"" : L"bad:" + bad);
    }

    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    const auto* text =
        manifest ? static_cast<const char*>(LockResource(LoadResource(module, manifest))) : nullptr;
    // Resource data carries no terminator, so its size sets the string's length. Without a
    // manifest the text is empty and the search fails.
    const std::string manifestText =
        text ? std::string(text, SizeofResource(module, manifest)) : std::string();
    Check(manifestText.find(">PerMonitorV2</dpiAwareness>") != std::string::npos,
          "manifest declares per-monitor (v2) dpi awareness");
    // Last, because the icon images and the manifest are read straight from the module.
    FreeLibrary(module);
}

// ---- the probe inside the program ------------------------------------------

class Probe {
public:
    // Sets up both ends: a message-only window here that receives the answers, and a hook on the
    // target window's thread that makes the system load the probe DLL into that process. False
    // means no hook was set, and Ask would get no answer. The object must stay at its address
    // afterwards, since the reply window keeps a pointer to it.
    bool Attach(HWND target, const std::wstring& dll) {
        target_ = target;
        WNDCLASSW cls{};
        cls.lpfnWndProc = ReplyProc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"MekkoroDriverReply";
        RegisterClassW(&cls);
        reply_ = CreateWindowW(cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               cls.hInstance, nullptr);
        // Messages sent while the window is being created find no pointer yet; ReplyProc passes
        // those to the default procedure.
        SetWindowLongPtrW(reply_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        module_ = LoadLibraryW(dll.c_str());
        auto proc = module_ ? reinterpret_cast<HOOKPROC>(
                                  reinterpret_cast<void*>(GetProcAddress(module_, ProbeHookName)))
                            : nullptr;
        const DWORD thread = GetWindowThreadProcessId(target, nullptr);
        hook_ = proc ? SetWindowsHookExW(WH_GETMESSAGE, proc, module_, thread) : nullptr;
        message_ = RegisterWindowMessageW(ProbeMessageName);
        return hook_ != nullptr;
    }

    ~Probe() {
        if (hook_) UnhookWindowsHookEx(hook_);
    }

    // The answer's lines, or nothing if the program did not answer.
    std::optional<std::vector<std::wstring>> Ask(long long request) {
        // The old answer is dropped first, so that a request left unanswered is not met with the
        // lines of the one before.
        answer_.reset();
        asked_ = request;
        // Posted, not sent: a WH_GETMESSAGE hook sees messages as the thread takes them from its
        // queue, and sent ones do not pass there.
        PostMessageW(target_, message_, reinterpret_cast<WPARAM>(reply_), request);
        WaitFor(
            [&] {
                // The answer arrives as a WM_COPYDATA, which is delivered while this thread looks
                // for messages; without the pump the wait would run its full 5 seconds.
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
                return answer_.has_value();
            },
            5000, 5);
        if (!answer_) return std::nullopt;
        std::vector<std::wstring> lines;
        std::size_t start = 0;
        // A newline at the end makes no extra line: "a" and "b" with a newline after each give two
        // lines. An empty answer gives an empty list, so callers test for that as well as for no
        // answer.
        while (start < answer_->size()) {
            std::size_t end = answer_->find(L'\n', start);
            if (end == std::wstring::npos) end = answer_->size();
            lines.push_back(answer_->substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

private:
    static LRESULT CALLBACK ReplyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Probe*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_COPYDATA && self) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // An answer to another request, such as one that came after its own wait ran out, is
            // ignored. The test for at least 2 bytes keeps the subtraction below from wrapping
            // around.
            if (static_cast<long long>(data->dwData) == self->asked_ && data->cbData >= 2) {
                // cbData counts bytes with the terminator: 6 bytes are three units, so 2
                // characters are copied. The copy is needed since lpData is valid during this
                // message alone.
                self->answer_ = std::wstring(static_cast<const wchar_t*>(data->lpData),
                                             data->cbData / sizeof(wchar_t) - 1);
            }
            return TRUE;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND target_ = nullptr;
    HWND reply_ = nullptr;
    HMODULE module_ = nullptr;
    HHOOK hook_ = nullptr;
    UINT message_ = 0;
    long long asked_ = 0;
    std::optional<std::wstring> answer_;
};

// Splits at tabs and keeps empty fields, so positions hold: two tabs in a row give an empty field
// between them, and an empty line gives one empty field. Callers check the count before they
// index.
std::vector<std::wstring> Fields(const std::wstring& line) {
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find(L'\t', start);
        fields.push_back(line.substr(start, tab == std::wstring::npos ? tab : tab - start));
        if (tab == std::wstring::npos) return fields;
        start = tab + 1;
    }
}

// ---- the screen --------------------------------------------------------------

// The screen's pixels in a rectangle of screen coordinates, row by row.
struct Capture {
    RECT Area{};
    std::vector<DWORD> Pixels;  // 0x00RRGGBB

    // The point must lie inside Area, whose right and bottom edges are not part of it. With left
    // 100, top 50 and a width of 10, (103, 52) is entry 2 * 10 + 3 = 23.
    DWORD At(LONG x, LONG y) const {
        return Pixels[static_cast<std::size_t>((y - Area.top) * (Area.right - Area.left) +
                                               (x - Area.left))];
    }
};

Capture CaptureScreen(const RECT& area) {
    Capture capture;
    capture.Area = area;
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    // An area of no size gives a capture without pixels; code that divides by their count or reads
    // the first one has to test for that.
    if (width <= 0 || height <= 0) return capture;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run from the top down, the order At expects.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    // GDI may still hold the copy in a batch; it has to be carried out before the bits are read
    // directly.
    GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    capture.Pixels.assign(pixels, pixels + width * height);
    // The fourth byte of a screen pixel has no set value, so it is cleared to let whole numbers be
    // compared.
    for (DWORD& p : capture.Pixels) p &= 0xFFFFFF;
    // The bitmap has to leave the device context before it can be deleted. Its bits go with it,
    // which is why the pixels were copied first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return capture;
}

DWORD Rgb(design::Rgb c) { return static_cast<DWORD>(c.Red << 16 | c.Green << 8 | c.Blue); }
// A COLORREF has red in its low byte: pure red is 0x0000FF there and 0xFF0000 in the result, the
// order Capture keeps.
DWORD Rgb(COLORREF c) {
    return static_cast<DWORD>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
}

std::wstring ColourText(DWORD c) {
    wchar_t text[32];
    swprintf(text, 32, L"(%u,%u,%u)", (c >> 16) & 255, (c >> 8) & 255, c & 255);
    return text;
}

void WriteBmp(const Capture& capture, const std::wstring& path) {
    const LONG width = capture.Area.right - capture.Area.left;
    const LONG height = capture.Area.bottom - capture.Area.top;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;  // bottom-up, the form every reader takes
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    // Rows of 32-bit pixels are already a multiple of 4 bytes long, so no padding is counted.
    const DWORD bytes = static_cast<DWORD>(width * height * 4);
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly: 14 + 40 = 54 bytes in.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + bytes;
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) return;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    // The capture runs from the top and the file from the bottom, so the last row goes out first.
    for (LONG y = height - 1; y >= 0; --y) {
        std::fwrite(&capture.Pixels[static_cast<std::size_t>(y * width)], 4,
                    static_cast<std::size_t>(width), out);
    }
    std::fclose(out);
}

// ---- the window --------------------------------------------------------------

struct Program {
    HWND Main = nullptr;
    HWND Date = nullptr;
    HWND Time = nullptr;
    HWND Sprite = nullptr;
    UINT Dpi = 96;

    // A twip is 1/1440 inch: 1500 twips are 100 pixels at 96 dpi and 150 at 144. Halves round away
    // from zero.
    LONG Px(double twips) const { return std::lround(twips * Dpi / design::TwipsPerInch); }

    RECT Client() const {  // in screen coordinates
        RECT r{};
        GetClientRect(Main, &r);
        MapWindowPoints(Main, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static RECT Rect(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }
    // Sent, so the program has handled the command on return unless 5 seconds ran out. It goes
    // straight to the window procedure, past the menu, so a greyed item's command arrives too;
    // CheckSizeLevels relies on that.
    LRESULT Command(design::MenuItem item) const {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(Main, WM_COMMAND, win32::MenuCommand(item), 0, SMTO_NORMAL, 5000,
                            &result);
        return static_cast<LRESULT>(result);
    }
};

// WM_GETTEXT fetches a control's text from another process, which GetWindowText does not. Up to
// 254 characters fit, and a program that does not answer within 5 seconds gives empty text.
std::wstring WindowText(HWND hwnd) {
    wchar_t text[256] = {};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 255, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000,
                        &ignored);
    return text;
}

// Holds the probe's line for each item against the design. A line has five tab-separated fields:
// command id, state, type, one that must be 0, and the caption.
void CheckMenu(Probe& probe, const std::string& when, bool smallerGreyed, bool biggerGreyed) {
    const auto lines = probe.Ask(ProbeMenu);
    if (!lines) {
        Check(false, when + ": menu bar read from inside the program", L"no answer");
        return;
    }
    bool allMatch = lines->size() == design::Menu.size();
    std::wstring detail = std::to_wstring(lines->size()) + L" items";
    for (std::size_t i = 0; allMatch && i < design::Menu.size(); ++i) {
        const auto f = Fields((*lines)[i]);
        const auto& item = design::Menu[i];
        const bool greyedWanted = (item.Item == design::MenuItem::Smaller && smallerGreyed) ||
                                  (item.Item == design::MenuItem::Bigger && biggerGreyed);
        const UINT state = f.size() == 5 ? std::wcstoul(f[1].c_str(), nullptr, 10) : ~0u;
        const UINT type = f.size() == 5 ? std::wcstoul(f[2].c_str(), nullptr, 10) : ~0u;
        // The field count comes first, as the terms after it index f.
        const bool ok = f.size() == 5 && std::wcstoul(f[0].c_str(), nullptr, 10) ==
                                             win32::MenuCommand(item.Item) &&
                        f[4] == Widen(item.Caption) && f[3] == L"0" && type == MFT_STRING &&
                        !(state & MFS_CHECKED) && ((state & MFS_GRAYED) != 0) == greyedWanted;
        if (!ok) {
            allMatch = false;
            detail = L"item " + std::to_wstring(i + 1) + L": " + (*lines)[i];
        }
    }
    Check(allMatch, when + ": menu bar items, order, captions and greyed states", detail);
}

std::wstring FocusedId(Probe& probe) {
    const auto lines = probe.Ask(ProbeFocus);
    return lines && !lines->empty() ? lines->front() : L"(no answer)";
}

// The window's own Resize can come a little after its new size is seen from
// outside, so the focus is given time to arrive.
void CheckFocus(Probe& probe, const std::string& when) {
    // The condition stores the id it read, so the finding can name where the focus was at the last
    // look.
    std::wstring id;
    WaitFor([&] { return (id = FocusedId(probe)) == std::to_wstring(win32::SpriteBoxId); }, 3000,
            50);
    Check(id == std::to_wstring(win32::SpriteBoxId), when + ": the sprite box has the focus",
          L"focus on id " + id);
}

// Waits until the window's outer rectangle has kept still for a while: the
// window manager may still be answering the last size change, and the
// Resize that answer raises moves the focus.
void WaitForStillWindow(HWND window) {
    const auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    RECT before{};
    GetWindowRect(window, &before);
    int still = 0;
    // Ten looks in a row without a change, 30 ms apart, are about 0.3 s of rest. The result is not
    // used: after 3 s the caller goes on, whether the window still moves or not.
    WaitFor(
        [&] {
            RECT now{};
            GetWindowRect(window, &now);
            still = same(now, before) ? still + 1 : 0;
            before = now;
            return still >= 10;
        },
        3000, 30);
}

// The window manager may still be answering the last size change when the
// window looks still, and the program places the panel only once the Resize
// that answer raises reaches it: the corner is given time to be reached.
void CheckClockCorner(const Program& p, const std::string& when) {
    RECT client{}, date{}, time{};
    // The panel is the time box in the corner with the date box on top of it. Right and bottom
    // edges lie one past the last pixel, so touching rectangles share a number, and plain equality
    // tests for no gap and no overlap.
    const bool ok = WaitFor(
        [&] {
            client = p.Client();
            date = Program::Rect(p.Date);
            time = Program::Rect(p.Time);
            return time.right == client.right && time.bottom == client.bottom &&
                   date.right == client.right && date.bottom == time.top;
        },
        3000, 30);
    Check(ok, when + ": clock panel in the lower right corner",
          L"date at " + std::to_wstring(date.left - client.left) + L"," +
              std::to_wstring(date.top - client.top) + L" time at " +
              std::to_wstring(time.left - client.left) + L"," +
              std::to_wstring(time.top - client.top) + L" in a client of " +
              SizeText(client.right - client.left, client.bottom - client.top));
}

// wDayOfWeek counts from 0 for Sunday, the first character of the list. Monday 5 May gives
// 5月5日(月), with no leading zeros.
std::wstring ExpectedDate(const SYSTEMTIME& t) {
    static const wchar_t weekdays[] = L"日月火水木金土";
    return std::to_wstring(t.wMonth) + L"月" + std::to_wstring(t.wDay) + L"日(" +
           weekdays[t.wDayOfWeek] + L")";
}

int SecondOfDay(const SYSTEMTIME& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; }

std::optional<int> ParseTime(const std::wstring& text) {
    // "  hh:mm:ss"
    if (text.size() != 10 || text.compare(0, 2, L"  ") != 0 || text[4] != L':' || text[7] != L':')
        return std::nullopt;
    // The digits are checked before std::stoi, which throws on text that is no number. "
    // 09:05:07" becomes 9 * 3600 + 5 * 60 + 7 = 32707.
    for (int i : {2, 3, 5, 6, 8, 9}) {
        if (text[static_cast<std::size_t>(i)] < L'0' || text[static_cast<std::size_t>(i)] > L'9')
            return std::nullopt;
    }
    const int h = std::stoi(text.substr(2, 2)), m = std::stoi(text.substr(5, 2)),
              s = std::stoi(text.substr(8, 2));
    if (h > 23 || m > 59 || s > 59) return std::nullopt;
    return h * 3600 + m * 60 + s;
}

void CheckClockTexts(const Program& p) {
    // The local time is taken on both sides of the two reads, so a date that changes in between
    // still matches one of them.
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    const std::wstring date = WindowText(p.Date);
    const std::wstring time = WindowText(p.Time);
    GetLocalTime(&after);

    Check(date == ExpectedDate(before) || date == ExpectedDate(after),
          "txt_Date shows today's date", Quote(date) + L", expected " + Quote(ExpectedDate(after)));

    const auto shown = ParseTime(time);
    Check(shown.has_value(), "txt_Time reads two blanks and hh:mm:ss", Quote(time));
    // The box is rewritten once a second, so it may lag the clock a little.
    const int lo = SecondOfDay(before) - 5, hi = SecondOfDay(after);
    // lo < 0 is the first five seconds of the day, and hi < lo a midnight between the two
    // readings. Seconds of the day cannot be compared across midnight, so a readable time passes
    // there.
    Check(shown && ((*shown >= lo && *shown <= hi) || lo < 0 || hi < lo),
          "txt_Time shows the local time", Quote(time));

    const bool ticks = WaitFor([&] { return WindowText(p.Time) != time; }, 5000, 50);
    Check(ticks, "txt_Time is rewritten as the seconds pass");
}

void CheckClockBoxes(const Program& p, Probe& probe) {
    const LONG style[2] = {GetWindowLongW(p.Date, GWL_STYLE), GetWindowLongW(p.Time, GWL_STYLE)};
    const design::ClockBoxDesign* designs[2] = {&design::DateBox, &design::TimeBox};
    const HWND boxes[2] = {p.Date, p.Time};
    const auto fonts = probe.Ask(ProbeFonts);

    for (int i = 0; i < 2; ++i) {
        const auto& d = *designs[i];
        const std::string name(d.Name);
        // ES_LEFT is zero, so a left-aligned box shows as neither alignment bit being set.
        const LONG alignBits = style[i] & (ES_CENTER | ES_RIGHT);
        const LONG wanted = d.Align == design::Alignment::Centre ? ES_CENTER : ES_LEFT;
        Check(alignBits == wanted && !(style[i] & (ES_MULTILINE | ES_READONLY)),
              name + ": single line, editable, " +
                  (d.Align == design::Alignment::Centre ? "centred" : "left-aligned"));

        const RECT r = Program::Rect(boxes[i]);
        const LONG w = p.Px(d.Place.Width), h = p.Px(d.Place.Height);
        Check(r.right - r.left == w && r.bottom - r.top == h, name + ": design size",
              SizeText(r.right - r.left, r.bottom - r.top) + L", expected " + SizeText(w, h));

        const auto f = fonts && fonts->size() == 2 ? Fields((*fonts)[static_cast<std::size_t>(i)])
                                                   : std::vector<std::wstring>{};
        // A negative font height measures the characters themselves: 12 points at 96 dpi are -(12
        // * 96 / 72) = -16.
        const long height = -std::lround(d.Font.PointSize * p.Dpi / 72.0);
        const bool fontOk = f.size() == 8 && f[0] == Widen(d.Font.Face) &&
                            std::wcstol(f[1].c_str(), nullptr, 10) == height &&
                            std::wcstol(f[2].c_str(), nullptr, 10) == d.Font.Weight &&
                            std::wcstol(f[3].c_str(), nullptr, 10) == d.Font.Charset &&
                            f[4] == L"0" && f[5] == L"0" && f[6] == L"0";
        Check(fontOk, name + ": font face, size, weight and character set",
              fonts && fonts->size() == 2 ? (*fonts)[static_cast<std::size_t>(i)]
                                          : L"no answer");

        // The box's own pixels: mostly its back colour, with text in its text colour.
        const Capture c = CaptureScreen(r);
        std::size_t back = 0, text = 0;
        for (DWORD px : c.Pixels) {
            back += px == Rgb(d.Back);
            text += px == Rgb(d.Text);
        }
        // More than half the box, written as a product so that an empty capture fails instead of
        // dividing by zero.
        Check(back * 2 > c.Pixels.size(), name + ": back colour " + Narrow(ColourText(Rgb(d.Back))),
              std::to_wstring(back) + L" of " + std::to_wstring(c.Pixels.size()) + L" pixels");
        Check(text >= 5, name + ": text colour " + Narrow(ColourText(Rgb(d.Text))),
              std::to_wstring(text) + L" pixels");
    }

    // A key flood stops at the bound. Typed over the whole date box, which
    // the clock leaves alone until midnight.
    SendMessageW(p.Date, EM_SETSEL, 0, -1);
    // Fifty characters more than the limit are sent; the first replaces the selected text, so the
    // count starts from nothing.
    for (int i = 0; i < design::ClockBoxTextLimit + 50; ++i) SendMessageW(p.Date, WM_CHAR, L'x', 0);
    const auto typed = static_cast<int>(SendMessageW(p.Date, WM_GETTEXTLENGTH, 0, 0));
    Check(typed == design::ClockBoxTextLimit,
          "txt_Date: typing stops at " + std::to_string(design::ClockBoxTextLimit) + " characters",
          std::to_wstring(typed) + L" characters");
}

void CheckStacking(const Program& p) {
    std::vector<int> ids;
    // GW_CHILD gives the child in front and GW_HWNDNEXT the next one behind, so ids runs from
    // front to back.
    for (HWND child = GetWindow(p.Main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        ids.push_back(GetDlgCtrlID(child));
    }
    std::vector<int> wanted;
    for (design::Control c : design::Stacking) {
        wanted.push_back(c == design::Control::Date   ? win32::DateBoxId
                         : c == design::Control::Time ? win32::TimeBoxId
                                                      : win32::SpriteBoxId);
    }
    std::wstring order;
    for (int id : ids) order += std::to_wstring(id) + L" ";
    Check(ids == wanted, "children stacked date, time, sprite box (frontmost first)", order);
}

void CheckBlackClient(const Program& p) {
    // The client's top right corner, whenever the sprite box is elsewhere:
    // the beam never rises that high and the clock panel sits at the bottom.
    bool seen = false, black = false;
    DWORD colour = 0;
    WaitFor(
        [&] {
            const RECT client = p.Client();
            // The client's last column is right - 1, so this is one pixel in from the right edge
            // and one down from the top.
            const POINT corner{client.right - 2, client.top + 1};
            // The sprite moves on while the capture is made. Its place is read before and after,
            // and a look is dropped if the box covered the corner either time.
            const RECT before = Program::Rect(p.Sprite);
            const Capture c = CaptureScreen({corner.x, corner.y, corner.x + 1, corner.y + 1});
            const RECT after = Program::Rect(p.Sprite);
            if (PtInRect(&before, corner) || PtInRect(&after, corner)) return false;
            seen = true;
            // Captured pixels have a zero top byte, so 0xFFFFFFFF cannot equal a real colour.
            colour = c.Pixels.empty() ? 0xFFFFFFFF : c.Pixels[0];
            black = colour == Rgb(design::Black);
            return true;
        },
        8000, 30);
    Check(seen && black, "client area is black", seen ? ColourText(colour) : L"never uncovered");
}

// A decoded frame shows in the sprite box: the frames are photographs on a
// black ground that covers at most 71 % of each, so well over a tenth of
// the box is lit. Undecodable frames would leave the box black.
void CheckFrameShown(const Program& p) {
    double lit = 0;
    const bool shown = WaitFor(
        [&] {
            const RECT client = p.Client();
            const RECT sprite = Program::Rect(p.Sprite);
            RECT inside{};
            // At least half the box's width has to be inside the client area, so that the share of
            // lit pixels is taken over a fair part of the picture.
            if (!IntersectRect(&inside, &client, &sprite) ||
                (inside.right - inside.left) * 2 < sprite.right - sprite.left)
                return false;
            const Capture c = CaptureScreen(inside);
            std::size_t count = 0;
            for (DWORD px : c.Pixels) {
                // A pixel counts as lit when one of its channels is above 4, which leaves
                // near-black ground out.
                count += ((px >> 16) & 255) > 4 || ((px >> 8) & 255) > 4 || (px & 255) > 4;
            }
            lit = c.Pixels.empty() ? 0 : static_cast<double>(count) / c.Pixels.size();
            return lit > 0.1;
        },
        5000, 30);
    Check(shown, "a frame shows in the sprite box",
          std::to_wstring(std::lround(lit * 100)) + L" % of its visible pixels lit");
}

// The frames of one set as the program's own decoder gives them, from the
// program file's resources.
std::vector<std::vector<DWORD>> DecodeFrames(const std::wstring& exe, int firstId, SIZE& size) {
    // One entry per frame, in index order; a frame that cannot be decoded has an empty one. An
    // empty list means the file or the imaging factory was not available. size is set by the last
    // frame decoded, and COM must be initialised first, as wmain does.
    std::vector<std::vector<DWORD>> frames;
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    IWICImagingFactory* factory = nullptr;
    if (!module || FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)))) {
        if (module) FreeLibrary(module);
        return frames;
    }
    for (int k = 0; k < design::FrameCount; ++k) {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(firstId + k), MAKEINTRESOURCEW(10));
        auto* data = found ? static_cast<BYTE*>(LockResource(LoadResource(module, found))) : nullptr;
        const DWORD bytes = found ? SizeofResource(module, found) : 0;
        IWICStream* stream = nullptr;
        IWICBitmapDecoder* decoder = nullptr;
        IWICBitmapFrameDecode* frame = nullptr;
        IWICFormatConverter* converter = nullptr;
        UINT w = 0, h = 0;
        std::vector<DWORD> pixels;
        // Stops at the first step that fails, so each call works on an interface made by an
        // earlier one; those not reached stay null.
        if (data && SUCCEEDED(factory->CreateStream(&stream)) &&
            SUCCEEDED(stream->InitializeFromMemory(data, bytes)) &&
            SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) &&
            SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
            SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr,
                                            0, WICBitmapPaletteTypeCustom)) &&
            SUCCEEDED(converter->GetSize(&w, &h))) {
            pixels.resize(static_cast<std::size_t>(w) * h);
            // The stride is w * 4 bytes, with no padding between rows, so pixel (x, y) is entry y
            // * w + x.
            if (FAILED(converter->CopyPixels(nullptr, w * 4, w * h * 4, reinterpret_cast<BYTE*>(pixels.data()))))
                pixels.clear();
            for (DWORD& px : pixels) px &= 0xFFFFFF;
            size = {static_cast<LONG>(w), static_cast<LONG>(h)};
        }
        // Released in the reverse order of their making. The stream reads the resource in place,
        // so it has to go before the module is freed below.
        for (IUnknown* u : {static_cast<IUnknown*>(converter), static_cast<IUnknown*>(frame),
                            static_cast<IUnknown*>(decoder), static_cast<IUnknown*>(stream)})
            if (u) u->Release();
        frames.push_back(std::move(pixels));
    }
    factory->Release();
    FreeLibrary(module);
    return frames;
}

// At 96 dpi the sprite box shows the design frames pixel for pixel, at
// 192 dpi the 2x frames: the picture in the box is one of that set's ten
// exactly, wherever the box is visible. (At other resolutions the pictures
// are scaled and no such check applies.)
// Frames smoothly scaled to `to`, as GDI scales them.
std::vector<std::vector<DWORD>> ScaledFrames(const std::vector<std::vector<DWORD>>& frames, SIZE from,
                                             SIZE to) {
    std::vector<std::vector<DWORD>> scaled;
    HDC source = CreateCompatibleDC(nullptr);
    HDC target = CreateCompatibleDC(nullptr);
    for (const auto& frame : frames) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = from.cx;
        info.bmiHeader.biHeight = -from.cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* fromBits = nullptr;
        void* toBits = nullptr;
        HBITMAP in = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &fromBits, nullptr, 0);
        info.bmiHeader.biWidth = to.cx;
        info.bmiHeader.biHeight = -to.cy;
        HBITMAP out = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &toBits, nullptr, 0);
        std::vector<DWORD> pixels;
        // Pixels that are not of the expected size would not fit the source bitmap. Such a frame
        // gets an empty entry, so the others keep their index.
        if (in && out && frame.size() == static_cast<std::size_t>(from.cx) * from.cy) {
            std::memcpy(fromBits, frame.data(), frame.size() * sizeof(DWORD));
            HGDIOBJ oldIn = SelectObject(source, in);
            HGDIOBJ oldOut = SelectObject(target, out);
            // HALFTONE averages source pixels into each target pixel, and Windows asks for the
            // brush origin to be set again after this mode is chosen.
            SetStretchBltMode(target, HALFTONE);
            SetBrushOrgEx(target, 0, 0, nullptr);
            StretchBlt(target, 0, 0, to.cx, to.cy, source, 0, 0, from.cx, from.cy, SRCCOPY);
            GdiFlush();
            pixels.assign(static_cast<const DWORD*>(toBits),
                          static_cast<const DWORD*>(toBits) + static_cast<std::size_t>(to.cx) * to.cy);
            for (DWORD& px : pixels) px &= 0xFFFFFF;
            SelectObject(target, oldOut);
            SelectObject(source, oldIn);
        }
        if (in) DeleteObject(in);
        if (out) DeleteObject(out);
        scaled.push_back(std::move(pixels));
    }
    DeleteDC(target);
    DeleteDC(source);
    return scaled;
}

void CheckFrameSet(const Program& p, const std::wstring& exe) {
    const bool doubled = p.Dpi >= 144;
    SIZE size{};
    auto frames = DecodeFrames(exe, doubled ? IDR_FRAME2X0 : IDR_FRAME0, size);
    const LONG expectedWidth = design::FrameWidth * (doubled ? 2 : 1);
    const bool decoded = frames.size() == design::FrameCount && size.cx == expectedWidth;
    // Between 96 and 192 dpi the frames are the 2x ones, scaled down once,
    // smoothly, to the dpi's size.
    const SIZE atDpi{p.Px(design::FrameWidth * design::TwipsPerInch / 96),
                     p.Px(design::FrameHeight * design::TwipsPerInch / 96)};
    // At 144 dpi a frame is 230 * 1.5 = 345 pixels wide while the 2x picture has 460, so it is
    // scaled; at 96 and 192 dpi the sizes agree and the pictures are compared as decoded.
    const bool scaled = decoded && (atDpi.cx != size.cx || atDpi.cy != size.cy);
    if (scaled) {
        frames = ScaledFrames(frames, size, atDpi);
        size = atDpi;
    }
    double best = 0;
    const bool shown = decoded && WaitFor(
        [&] {
            const RECT sprite = Program::Rect(p.Sprite);
            // The box must have exactly the picture's size, as the index into a frame below is
            // worked out from places within the box.
            if (sprite.right - sprite.left != size.cx || sprite.bottom - sprite.top != size.cy) return false;
            RECT inside{};
            const RECT client = p.Client();
            if (!IntersectRect(&inside, &client, &sprite) ||
                (inside.right - inside.left) * 2 < sprite.right - sprite.left)
                return false;
            const Capture c = CaptureScreen(inside);
            // A box that moved while the screen was captured would be compared at the wrong
            // offset, so the look is dropped.
            if (Program::Rect(p.Sprite).left != sprite.left || Program::Rect(p.Sprite).top != sprite.top) return false;
            // Leave out what the clock boxes cover.
            const RECT date = Program::Rect(p.Date), time = Program::Rect(p.Time);
            for (const auto& frame : frames) {
                std::size_t same = 0, compared = 0;
                // Every second pixel in both directions, about a quarter of them, is compared.
                for (LONG y = inside.top; y < inside.bottom; y += 2)
                    for (LONG x = inside.left; x < inside.right; x += 2) {
                        const POINT at{x, y};
                        if (PtInRect(&date, at) || PtInRect(&time, at)) continue;
                        ++compared;
                        same += c.At(x, y) == frame[static_cast<std::size_t>((y - sprite.top) * size.cx + x - sprite.left)];
                    }
                if (compared > 0) best = std::max(best, static_cast<double>(same) / compared);
            }
            return best > 0.995;
        },
        8000, 30);
    Check(shown, scaled    ? "between 96 and 192 dpi the sprite box shows the 2x frames scaled down"
                 : doubled ? "at 192 dpi the sprite box shows the 2x frames unscaled"
                           : "at 96 dpi the sprite box shows the design frames unscaled",
          decoded ? std::to_wstring(std::lround(best * 1000)) + L" in 1000 of its pixels match the best frame"
                  : L"the frames did not decode");
}

void CheckJump(const Program& p) {
    const LONG start = Program::Rect(p.Sprite).top;
    p.Command(design::MenuItem::Jump);
    LONG highest = start;
    const LONG rise = std::lround(100.0 * p.Dpi / 96);
    const bool rose = WaitFor(
        [&] {
            // Screen y grows downwards, so the highest point is the smallest top. It is
            // remembered, so a sprite already falling at a later look still counts with the
            // highest place seen.
            highest = std::min(highest, Program::Rect(p.Sprite).top);
            return start - highest > rise;
        },
        4000, 15);
    Check(rose, "mnu_Jump: the sprite rises more than 100 px",
          L"rose " + std::to_wstring(start - highest) + L" px");
}

// Orders the cannon until the beam is seen to the right of the sprite box
// (the box must stand inside the window for that), then keeps the picture.
void CheckCannon(const Program& p, const std::wstring& screenshot) {
    const DWORD window = Rgb(GetSysColor(COLOR_WINDOW));
    bool beam = false, glow = false;
    Capture shot;
    const ULONGLONG end = GetTickCount64() + 20000;
    bool both = false;
    // The beam and the glow show on the same ticks; the look goes on until
    // one capture, with the sprite box inside the window, shows both.
    while (!both && GetTickCount64() < end) {
        // Ordered again in each round of up to 1.5 s, as one shot may pass with the sprite in a
        // place where it cannot be judged.
        p.Command(design::MenuItem::Canon);
        WaitFor(
            [&] {
                const RECT client = p.Client();
                const RECT sprite = Program::Rect(p.Sprite);
                const LONG beamX = sprite.right + 5;
                const LONG glowX = sprite.left + std::lround(190.0 * p.Dpi / 96);
                // beamX lies 5 pixels right of the box and glowX 190 design pixels into it, left
                // of beamX. With the one short of the right edge and the other past the left, both
                // columns are inside the capture, as At needs.
                if (beamX >= client.right || glowX <= client.left) return false;
                const Capture c = CaptureScreen(client);
                // The longest unbroken run of the window colour down one column, in the rows where
                // the box and the client area overlap. 20 in a row are asked for below, so
                // scattered pixels of that colour in a photograph do not pass as beam or glow.
                auto whiteRun = [&](LONG x) {
                    int run = 0, best = 0;
                    for (LONG y = std::max(sprite.top, client.top);
                         y < std::min(sprite.bottom, client.bottom); ++y) {
                        run = c.At(x, y) == window ? run + 1 : 0;
                        best = std::max(best, run);
                    }
                    return best;
                };
                const bool beamNow = whiteRun(beamX) >= 20;
                const bool glowNow = whiteRun(glowX) >= 20;
                beam = beam || beamNow;
                glow = glow || glowNow;
                if (beamNow) shot = c;  // the last, with both where one came
                both = beamNow && glowNow;
                return both;
            },
            1500, 10);
    }
    Check(beam, "mnu_Canon: the beam shows right of the sprite box, in the window colour");
    Check(glow, "mnu_Canon: the glow shows inside the sprite box, in the window colour");
    if (!screenshot.empty()) {
        // The whole screen with the beam on it, if it was caught; else as it is now.
        RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        WriteBmp(CaptureScreen(screen), screenshot);
        if (beam) {
            std::wstring beamShot = screenshot;
            // Goes in before a four-character ending: shot.bmp becomes shot-client.bmp.
            beamShot.insert(beamShot.size() - 4, L"-client");
            WriteBmp(shot, beamShot);
        }
    }
}

// Each picture the window holds at one kind of moment must be what a full
// repaint draws then: after every single paint (a tick painted in two
// paints shows two ticks in between), or before every tick (what a tick's
// repaint left behind stays for the whole tick). Watched over a shot with
// the sprite box inside the window, so that the glow shows, and a jump.
void CheckPicturesAt(const Program& p, Probe& probe, ProbeWatchMoment moment, const char* name) {
    // The box may reach up to 60 pixels below the client area but not past its other edges, and
    // needs more than 10 free pixels on the right.
    const bool inside = WaitFor(
        [&] {
            const RECT client = p.Client();
            const RECT sprite = Program::Rect(p.Sprite);
            return sprite.left >= client.left && sprite.right + 10 < client.right &&
                   sprite.top >= client.top && sprite.bottom <= client.bottom + 60;
        },
        15000, 10);
    const auto on = probe.Ask(ProbeWatchFor(moment));
    p.Command(design::MenuItem::Canon);
    Sleep(2000);
    p.Command(design::MenuItem::Jump);
    Sleep(1500);
    const auto report = probe.Ask(ProbeWatchReport);
    const std::vector<std::wstring> fields =
        report && !report->empty() ? Fields(report->front()) : std::vector<std::wstring>{};
    // The report has three fields: looks made, looks that differed, and a text about the first of
    // those. Without a report, 0 and -1 make the finding fail.
    const int looks = fields.size() == 3 ? std::stoi(fields[0]) : 0;
    const int differing = fields.size() == 3 ? std::stoi(fields[1]) : -1;
    std::wstring detail = on && fields.size() == 3
                              ? std::to_wstring(differing) + L" of " + std::to_wstring(looks) + L" differ"
                              : L"no answer";
    if (differing > 0) detail += L"; first " + fields[2];
    if (!inside) detail += L"; the sprite box never stood inside the window";
    // At least 20 looks are asked for, so a watch that hardly looked does not pass for having
    // found no difference.
    Check(inside && looks >= 20 && differing == 0, name, detail);
}

void CheckSizeLevels(const Program& p, Probe& probe) {
    using design::MenuItem;
    struct Step {
        const char* Name;
        MenuItem Item;
        bool Zoomed;
        const design::OuterSize* Size;  // none while maximised
        bool SmallerGreyed, BiggerGreyed;
        bool Resizes;  // a greyed item changes nothing, so raises no Resize either
    };
    // The steps build on one another: each begins at the level the one before reached, the first
    // at the opening level 0. A greyed item's step expects the size and state of the step before
    // it.
    const Step steps[] = {
        {"Bigger to level 1", MenuItem::Bigger, false, &design::Level1Size, false, false, true},
        {"Bigger to level 2", MenuItem::Bigger, true, nullptr, false, true, true},
        {"greyed Bigger at level 2", MenuItem::Bigger, true, nullptr, false, true, false},
        {"Smaller to level 1", MenuItem::Smaller, false, &design::Level1Size, false, false, true},
        {"Smaller to level 0", MenuItem::Smaller, false, &design::Level0Size, true, false, true},
        {"greyed Smaller at level 0", MenuItem::Smaller, false, &design::Level0Size, true, false, false},
        {"Bigger from level 0", MenuItem::Bigger, false, &design::Level1Size, false, false, true},
        {"Smaller back to level 0", MenuItem::Smaller, false, &design::Level0Size, true, false, true},
    };
    for (const Step& s : steps) {
        const std::string when = s.Name;
        // Resize must take the focus back from a clock box.
        WaitForStillWindow(p.Main);
        // Put into the time box first, the focus shows afterwards whether a Resize came: the
        // sprite box has it if so, the time box if not.
        const auto moved = probe.Ask(ProbeFocusTimeBox);
        const bool inBox = moved && !moved->empty() &&
                           moved->front() == std::to_wstring(win32::TimeBoxId);
        p.Command(s.Item);
        const auto sizeNow = [&] { return Program::Rect(p.Main); };
        const bool settled = WaitFor(
            [&] {
                if ((IsZoomed(p.Main) != FALSE) != s.Zoomed) return false;
                if (!s.Size) return true;
                const RECT r = sizeNow();
                return r.right - r.left == p.Px(s.Size->Width) &&
                       r.bottom - r.top == p.Px(s.Size->Height);
            },
            3000);
        const RECT r = sizeNow();
        std::wstring detail = SizeText(r.right - r.left, r.bottom - r.top) +
                              (IsZoomed(p.Main) ? L" maximised" : L" normal");
        if (s.Size) detail += L", expected " + SizeText(p.Px(s.Size->Width), p.Px(s.Size->Height));
        Check(settled, when + ": window state and outer size", detail);
        CheckMenu(probe, when, s.SmallerGreyed, s.BiggerGreyed);
        CheckClockCorner(p, when);
        // If the focus was never in the time box, neither outcome could be told from the other, so
        // the last branch reports that as a failure.
        if (inBox && s.Resizes) {
            CheckFocus(probe, when + ", focus in txt_Time before");
        } else if (inBox) {
            // A Resize that should not come would come within this time.
            WaitForStillWindow(p.Main);
            const std::wstring id = FocusedId(probe);
            Check(id == std::to_wstring(win32::TimeBoxId), when + ": the focus stays in txt_Time",
                  L"focus on id " + id);
        } else {
            Check(false, when + ": the focus moves into txt_Time before the step");
        }
    }
}

// Alt with the access key, as typed: a greyed item must not react.
void CheckAccessKeys(const Program& p) {
    // Alt down, key down, key up and Alt up go in with one call, so other input cannot fall
    // between them. Typed keys go to the foreground window, hence the call before.
    auto type = [&](WORD key) {
        SetForegroundWindow(p.Main);
        INPUT in[4] = {};
        for (INPUT& i : in) i.type = INPUT_KEYBOARD;
        in[0].ki.wVk = VK_MENU;
        in[1].ki.wVk = key;
        in[2].ki.wVk = key;
        in[2].ki.dwFlags = KEYEVENTF_KEYUP;
        in[3].ki.wVk = VK_MENU;
        in[3].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(4, in, sizeof(INPUT));
    };
    auto isSize = [&](const design::OuterSize& size) {
        const RECT r = Program::Rect(p.Main);
        return r.right - r.left == p.Px(size.Width) && r.bottom - r.top == p.Px(size.Height);
    };
    // Taken by position in the menu bar: entries 4 and 3, counted from 0, must stay the two size
    // items.
    const WORD bigger = static_cast<WORD>(design::Menu[4].AccessKey);
    const WORD smaller = static_cast<WORD>(design::Menu[3].AccessKey);

    // The 300 ms give a wrong reaction time to happen; the next key then has to lead to level 1
    // from where the window stands.
    type(smaller);  // greyed at level 0
    Sleep(300);
    type(bigger);
    Check(WaitFor([&] { return isSize(design::Level1Size); }, 3000),
          "Alt+M chooses ＋(&M); Alt+N did nothing while greyed");
    type(smaller);
    Check(WaitFor([&] { return isSize(design::Level0Size); }, 3000), "Alt+N chooses －(&N)");
}

// Tab and Shift+Tab, as typed, move the focus in the design's tab order:
// the sprite box, then txt_Time, then txt_Date, and round again.
void CheckTabOrder(const Program& p, Probe& probe) {
    // The array holds Shift down, Tab down, Tab up, Shift up; a plain Tab sends the middle two,
    // starting at in + 1.
    auto press = [&](bool shift) {
        SetForegroundWindow(p.Main);
        INPUT in[4] = {};
        for (INPUT& i : in) i.type = INPUT_KEYBOARD;
        in[0].ki.wVk = VK_SHIFT;
        in[1].ki.wVk = VK_TAB;
        in[2].ki.wVk = VK_TAB;
        in[2].ki.dwFlags = KEYEVENTF_KEYUP;
        in[3].ki.wVk = VK_SHIFT;
        in[3].ki.dwFlags = KEYEVENTF_KEYUP;
        if (shift) {
            SendInput(4, in, sizeof(INPUT));
        } else {
            SendInput(2, in + 1, sizeof(INPUT));
        }
    };
    auto focus = [&] {
        const auto lines = probe.Ask(ProbeFocus);
        return lines && !lines->empty() ? lines->front() : std::wstring(L"(no answer)");
    };
    struct Step {
        const char* Name;
        bool Shift;
        int Id;
    };
    // A full round forwards and one back: each step starts where the one before ended.
    const Step steps[] = {
        {"Tab from the sprite box reaches txt_Time", false, win32::TimeBoxId},
        {"Tab from txt_Time reaches txt_Date", false, win32::DateBoxId},
        {"Tab from txt_Date comes round to the sprite box", false, win32::SpriteBoxId},
        {"Shift+Tab from the sprite box goes back to txt_Date", true, win32::DateBoxId},
        {"Shift+Tab from txt_Date goes back to txt_Time", true, win32::TimeBoxId},
        {"Shift+Tab from txt_Time goes back to the sprite box", true, win32::SpriteBoxId},
    };
    // The last access key resized the window; its Resize moves the focus.
    WaitForStillWindow(p.Main);
    CheckFocus(probe, "before Tab");
    const std::wstring dateBefore = WindowText(p.Date);
    const std::wstring timeBefore = WindowText(p.Time);
    for (const Step& s : steps) {
        const std::wstring from = focus();
        const std::wstring wanted = std::to_wstring(s.Id);
        std::wstring now;
        bool moved = false;
        // Under load Wine may drop a key sent before the window is in the
        // foreground again; a key that was lost left the focus where it was,
        // so it is sent again, and one that arrived is never repeated.
        for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
            press(s.Shift);
            moved = WaitFor([&] { return (now = focus()) == wanted; }, 2000, 50);
            // Once the focus has moved, rightly or not, the key did arrive, and a repeat would
            // move it a second time.
            if (now != from) break;
        }
        Check(moved, s.Name, L"focus on id " + now);
    }
    const bool typed = WindowText(p.Date).find(L'\t') != std::wstring::npos ||
                       WindowText(p.Time).find(L'\t') != std::wstring::npos;
    Check(!typed, "Tab types nothing into the clock boxes",
          Quote(dateBefore) + L" / " + Quote(timeBefore));
}

// Both kinds of slash count, and the last one decides. A bare file name gives the current folder,
// ".".
std::wstring Folder(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

// ---- the checks, each a test of its own ------------------------------------

// What a check works with: the program file and, for the checks that need
// the window, a program started afresh for this check alone.
struct Context {
    std::wstring Exe;
    std::wstring Here;
    std::wstring Screenshot;
    Program P;
    // Points to the probe in wmain, which outlives the check; null for the checks that start no
    // program.
    Probe* Hook = nullptr;
    // Set by CheckClose alone, since the closing is done by wmain after Run has returned.
    bool ReportsClose = false;
};

void CheckWindow(Context& c) {
    const Program& p = c.P;
    const std::wstring caption = WindowText(p.Main);
    Check(caption == Widen(design::Caption), "caption", Quote(caption));
    const LONG style = GetWindowLongW(p.Main, GWL_STYLE);
    // The constant combines several style bits, so masking and comparing asks for all of them, not
    // just one.
    Check((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW && (style & WS_CLIPCHILDREN),
          "sizable frame with caption, system menu, minimise and maximise boxes");
    Check(!IsZoomed(p.Main) && !IsIconic(p.Main), "the window opens in the normal state");
    const DPI_AWARENESS awareness =
        GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(p.Main));
    Check(awareness == DPI_AWARENESS_PER_MONITOR_AWARE, "the window is per-monitor dpi aware",
          L"awareness " + std::to_wstring(static_cast<int>(awareness)));

    RECT client{};
    GetClientRect(p.Main, &client);
    const LONG w = p.Px(design::ClientWidth), h = p.Px(design::ClientHeight);
    Check(client.right == w && client.bottom == h, "client area at its design size",
          SizeText(client.right, client.bottom) + L", expected " + SizeText(w, h));

    const auto icons = c.Hook->Ask(ProbeIcons);
    const auto sizes = icons && !icons->empty() ? Fields(icons->front()) : std::vector<std::wstring>{};
    const std::wstring smallSize = std::to_wstring(GetSystemMetricsForDpi(SM_CXSMICON, p.Dpi));
    // The first field must not be 0; the third and fourth have to equal the small size for the
    // window's dpi.
    Check(sizes.size() >= 4 && sizes[0] != L"0" && sizes[2] == smallSize && sizes[3] == smallSize,
          "window class has a large icon and a small one of the system's size",
          icons && !icons->empty() ? icons->front() : L"no answer");

    // Crisp at every dpi: what the caption and the task switcher show is the
    // group's own image of their size, not another one stretched.
    HMODULE module = LoadLibraryExW(c.Exe.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    // The images point into the module, which therefore stays loaded until both rounds of
    // checkShown are over.
    const std::vector<IconImage> images = module ? IconGroup(module) : std::vector<IconImage>{};
    const auto checkShown = [&](const std::optional<std::vector<std::wstring>>& shown, UINT dpi,
                                const std::string& when) {
        const struct {
            int Metric;
            const char* Where;
        } places[] = {{SM_CXSMICON, "caption"}, {SM_CXICON, "task switcher"}};
        for (std::size_t i = 0; i < std::size(places); ++i) {
            const int size = GetSystemMetricsForDpi(places[i].Metric, dpi);
            std::wstring expected;
            for (const IconImage& image : images)
                if (image.Width == size && image.Height == size && image.Data) {
                    // Made from the group's image of exactly this size and turned into a line of
                    // text, so it can be compared with the line the probe returns. If the group
                    // has none of this size, expected stays empty and the finding fails.
                    HICON made = image.Make();
                    expected = IconPixelsLine(made);
                    if (made) DestroyIcon(made);
                }
            const std::wstring actual = shown && shown->size() > i ? (*shown)[i] : L"no answer";
            Check(!expected.empty() && actual == expected,
                  std::string("the ") + places[i].Where + "'s icon is the group's own " +
                      Narrow(SizeText(size, size)) + " image" + when,
                  expected.empty() ? L"the group has no " + SizeText(size, size) + L" image; shown " + actual
                                   : L"shown " + actual + L", the image " + expected);
        }
    };
    checkShown(c.Hook->Ask(ProbeShownIcons), p.Dpi, "");
    // Moved onto a monitor of another resolution, the window follows it.
    const UINT other = p.Dpi == 192 ? 96 : 192;
    // The request carries the new dpi above its low 16 bits: 192 gives 192 * 65536 = 12582912,
    // joined with the request's own code. p.Dpi keeps the opening value, so sizes worked out with
    // it belong before this step.
    checkShown(c.Hook->Ask(ProbeDpiChange | static_cast<long long>(other) << 16), other,
               " after a change to " + std::to_string(other) + " dpi");
    if (module) FreeLibrary(module);
}

void CheckLayout(Context& c) {
    wchar_t cls[64] = {};
    GetClassNameW(c.P.Date, cls, 64);
    Check(_wcsicmp(cls, L"Edit") == 0, "clock boxes are edit controls beside the sprite box", cls);
    CheckClockCorner(c.P, "at start");
    CheckStacking(c.P);
}

void CheckStart(Context& c) {
    // Smaller is greyed and Bigger is not: the window opens at size level 0.
    CheckMenu(*c.Hook, "at start", true, false);
    CheckFocus(*c.Hook, "at start");
}

// The window's own close, as its system menu or Alt+F4 gives it.
void CheckClose(Context& c) { c.ReportsClose = true; }

// Run is a plain function pointer, which the lambdas in the table convert to since they capture
// nothing. With StartsProgram false, Run gets a context whose Hook and window handles are null.
struct CheckGroup {
    const char* Name;
    bool StartsProgram;
    void (*Run)(Context&);
};

// Each one is a ctest test; a new one is named in wine_checks in
// ui/win32/CMakeLists.txt too, or the Wine session refuses to start.
const CheckGroup checkGroups[] = {
    {"version_record", false, [](Context& c) { CheckVersionRecord(c.Exe); }},
    {"resources", false, [](Context& c) { CheckResources(c.Exe); }},
    {"window", true, CheckWindow},
    {"layout", true, CheckLayout},
    {"start_state", true, CheckStart},
    {"clock_texts", true, [](Context& c) { CheckClockTexts(c.P); }},
    {"clock_boxes", true, [](Context& c) { CheckClockBoxes(c.P, *c.Hook); }},
    {"black_client", true, [](Context& c) { CheckBlackClient(c.P); }},
    {"frame_shown", true, [](Context& c) { CheckFrameShown(c.P); }},
    {"frame_set", true, [](Context& c) { CheckFrameSet(c.P, c.Exe); }},
    {"jump", true, [](Context& c) { CheckJump(c.P); }},
    {"cannon", true, [](Context& c) { CheckCannon(c.P, c.Screenshot); }},
    {"paints_one_tick", true,
     [](Context& c) {
         CheckPicturesAt(c.P, *c.Hook, WatchAfterEachPaint,
                         "every paint leaves a picture of one tick, never two mixed");
     }},
    {"ticks_leave_nothing", true,
     [](Context& c) {
         CheckPicturesAt(c.P, *c.Hook, WatchBeforeEachTick,
                         "each tick leaves nothing of the last behind (the glow's old bottom row)");
     }},
    {"size_levels", true, [](Context& c) { CheckSizeLevels(c.P, *c.Hook); }},
    {"access_keys", true, [](Context& c) { CheckAccessKeys(c.P); }},
    {"tab_order", true, [](Context& c) { CheckTabOrder(c.P, *c.Hook); }},
    {"close", true, CheckClose},
};

// Starts mekkoro.exe, finds its window and hooks the probe into it; the
// checks see the window as it opens.
bool Launch(Context& c, PROCESS_INFORMATION& process) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Quoted for paths with spaces, and held in a string of its own because CreateProcessW may
    // write to the command line it is given.
    std::wstring commandLine = L"\"" + c.Exe + L"\"";
    if (!CreateProcessW(c.Exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        Check(false, "mekkoro.exe starts", L"error " + std::to_wstring(GetLastError()));
        return false;
    }
    Program& p = c.P;
    WaitFor(
        [&] {
            // Another copy of the program may be open with the same window class, so the process
            // id decides. A window that is not yet visible is passed over and looked for again.
            for (HWND w = FindWindowW(win32::MainClassName, nullptr); w;
                 w = FindWindowExW(nullptr, w, win32::MainClassName, nullptr)) {
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid == process.dwProcessId && IsWindowVisible(w)) p.Main = w;
            }
            return p.Main != nullptr;
        },
        20000, 20);
    // From here on a failure can leave the process running; wmain holds its handle, waits for it
    // and ends it if need be.
    if (!p.Main) {
        Check(false, "the window appears");
        return false;
    }
    // The window is visible from inside ShowWindow on, before its first
    // Resize has placed the clock boxes: the checks start once the program
    // waits in its message loop.
    WaitForInputIdle(process.hProcess, 5000);
    DWORD_PTR ignored = 0;
    // WM_NULL does nothing, but it is answered only once the window's thread takes messages, so a
    // return before the 5 s are up shows that the thread is responsive.
    SendMessageTimeoutW(p.Main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    p.Dpi = GetDpiForWindow(p.Main);
    p.Date = GetDlgItem(p.Main, win32::DateBoxId);
    p.Time = GetDlgItem(p.Main, win32::TimeBoxId);
    p.Sprite = GetDlgItem(p.Main, win32::SpriteBoxId);
    if (!p.Date || !p.Time || !p.Sprite) {
        Check(false, "the window has its date box, time box and sprite box");
        return false;
    }
    // Hooked last, when the window is known. The DLL is expected beside the driver, wherever the
    // program file is.
    if (!c.Hook->Attach(p.Main, c.Here + L"\\mekkoro-probe.dll")) {
        Check(false, "probe hooked into the program");
        return false;
    }
    return true;
}

int Usage() {
    std::printf("usage: mekkoro-driver [--exe path\\to\\mekkoro.exe] [--shot screenshot.bmp] CHECK\n"
                "       mekkoro-driver --list\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Text mode would put a carriage return before each newline; in binary mode the output is left
    // as it is written.
    _setmode(_fileno(stdout), _O_BINARY);
    // Without this the system could scale the driver's coordinates and captures to another dpi,
    // and they would not match the program's pixels. It has to be set before the first window is
    // made.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // For decoding the frames with the Imaging Component.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    Context c;
    c.Here = Folder(self);
    c.Exe = c.Here + L"\\mekkoro.exe";
    std::wstring name;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--list") {
            for (const CheckGroup& g : checkGroups) std::printf("%s\n", g.Name);
            return 0;
        }
        // An option needs a value after it. A lone --exe at the end falls through to Usage, as the
        // next branch refuses names that begin with --, and so does a second check name.
        if ((arg == L"--exe" || arg == L"--shot") && i + 1 < argc) {
            (arg == L"--exe" ? c.Exe : c.Screenshot) = argv[++i];
        } else if (name.empty() && arg.rfind(L"--", 0) != 0) {
            name = arg;
        } else {
            return Usage();
        }
    }
    const CheckGroup* group = nullptr;
    for (const CheckGroup& g : checkGroups) {
        if (Widen(g.Name) == name) group = &g;
    }
    if (!group) {
        std::printf("mekkoro-driver: no check named \"%s\"\n", Narrow(name).c_str());
        return Usage();
    }

    if (!group->StartsProgram) {
        group->Run(c);
    } else {
        // Made before the process is started and destroyed at the end of this block, so the hook
        // is taken out after the program has ended.
        Probe probe;
        c.Hook = &probe;
        PROCESS_INFORMATION process{};
        const bool launched = Launch(c, process);
        if (launched) {
            group->Run(c);
            // The program is asked to close after each check that started it; the close check
            // merely has the outcome reported below. Posted, so the driver does not wait inside
            // the call.
            PostMessageW(c.P.Main, WM_CLOSE, 0, 0);
        }
        // The handle is set as soon as the process exists, so a Launch that failed later is
        // cleaned up here too. Such a program was not asked to close, so it is usually ended after
        // the 10 s wait.
        if (process.hProcess) {
            const bool ended = WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
            // Starts at 1, so an exit code that cannot be read does not pass for success.
            DWORD code = 1;
            GetExitCodeProcess(process.hProcess, &code);
            if (c.ReportsClose) {
                Check(ended && code == 0, "closing the window ends the process with code 0",
                      ended ? L"exit code " + std::to_wstring(code) : L"still running");
            }
            if (!ended) TerminateProcess(process.hProcess, 1);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    // A check that reported nothing also counts as failed.
    return failed == 0 && passed > 0 ? 0 : 1;
}

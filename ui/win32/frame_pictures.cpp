/*
 * Decodes the frame pictures from the program's resources into GDI bitmaps and keeps them at the
 * size the current dpi needs. UseDpi picks one of two sets, decodes it on first use and makes
 * scaled copies of the pictures whose size differs; Frame and Size then answer from the scaled
 * copy if there is one, else from the decoded picture. Before the first UseDpi they give null and
 * a zero size. The object owns the bitmaps it hands out: decoded ones last as long as it does,
 * scaled ones until the next UseDpi.
 */
#include "ui/win32/frame_pictures.h"

#include <objbase.h>
#include <wincodec.h>

#include "ui/win32/resource_ids.h"

namespace mekkoro::win32 {

namespace {

// Releases a COM pointer when it goes out of scope.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (p_) p_->Release();
    }
    // Gives COM the address to write a new pointer to. The holder must still be empty, since a
    // pointer already held would be overwritten without its Release.
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }

private:
    T* p_ = nullptr;
};

// Takes the resource bytes through a WIC stream, decoder, first frame and format converter into a
// DIB section. A step that fails returns null and leaves size as it was, while the ComRef locals
// release what had been made so far. On success the caller owns the bitmap.
HBITMAP DecodeFrame(IWICImagingFactory* factory, HINSTANCE instance, int id, SIZE& size) {
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(instance, found);
    const DWORD bytes = SizeofResource(instance, found);
    auto* data = static_cast<BYTE*>(LockResource(loaded));
    if (!data || bytes == 0) return nullptr;

    ComRef<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.Out())) ||
        FAILED(stream->InitializeFromMemory(data, bytes)))
        return nullptr;
    ComRef<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr,
                                                WICDecodeMetadataCacheOnDemand, decoder.Out())))
        return nullptr;
    ComRef<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.Out()))) return nullptr;
    ComRef<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.Out())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR,
                                     WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return nullptr;
    UINT width = 0, height = 0;
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return nullptr;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as WIC delivers rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    // Four bytes a pixel already meet the four-byte row alignment of a DIB, so rows need no
    // padding.
    const UINT stride = width * 4;
    if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)))) {
        // A GDI handle is not covered by ComRef, so this path deletes it by hand.
        DeleteObject(bitmap);
        return nullptr;
    }
    size = {static_cast<LONG>(width), static_cast<LONG>(height)};
    return bitmap;
}

}  // namespace

namespace {

// A 32-bit DIB section of this size, its pixels for `bits`.
HBITMAP NewBitmap(SIZE size) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// The picture smoothly scaled to `size` (frames are photographs), or null.
HBITMAP Scaled(HBITMAP picture, SIZE from, SIZE size) {
    HBITMAP scaled = NewBitmap(size);
    if (!scaled) return nullptr;
    HDC source = CreateCompatibleDC(nullptr);
    HDC target = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = SelectObject(source, picture);
    HGDIOBJ oldTarget = SelectObject(target, scaled);
    // HALFTONE averages the source pixels instead of dropping some. Windows asks for the brush
    // origin to be set after choosing this mode, hence the next call.
    SetStretchBltMode(target, HALFTONE);
    SetBrushOrgEx(target, 0, 0, nullptr);
    const bool drawn =
        StretchBlt(target, 0, 0, size.cx, size.cy, source, 0, 0, from.cx, from.cy, SRCCOPY);
    // The bitmaps leave their device contexts before these are deleted, so that scaled can be
    // selected elsewhere or deleted below.
    SelectObject(target, oldTarget);
    SelectObject(source, oldSource);
    DeleteDC(target);
    DeleteDC(source);
    if (drawn) return scaled;
    DeleteObject(scaled);
    return nullptr;
}

template <std::size_t N>
void Free(std::array<HBITMAP, N>& bitmaps) {
    for (HBITMAP& bitmap : bitmaps) {
        if (bitmap) DeleteObject(bitmap);
        bitmap = nullptr;
    }
}

}  // namespace

FramePictures::~FramePictures() {
    for (Set& set : sets_) Free(set.Bitmaps);
    Free(scaled_);
}

bool FramePictures::UseDpi(UINT dpi) {
    const double scale = dpi / 96.0;
    const FrameSet which = FrameSetFor(scale);
    Set& set = sets_[which == FrameSet::Double ? 1 : 0];
    current_ = &set;
    // The scaled copies belong to the dpi before. Frame prefers a scaled copy, so one left here
    // would be shown at the old size.
    Free(scaled_);
    if (!set.Decoded) Decode(set, which);
    // Scaled once here, not on every paint: a paint of part of the box
    // then shows exactly the pixels a paint of all of it would.
    const SIZE shown{ToDevice(design::FrameWidth, scale), ToDevice(design::FrameHeight, scale)};
    bool all = true;
    // At 144 dpi the scale is 1.5, so the 460 by 700 pictures are scaled to 345 by 525; at 192 dpi
    // the sizes agree and no copy is made. A picture whose scaling fails still counts as present,
    // because Frame falls back on the unscaled one.
    for (std::size_t k = 0; k < set.Bitmaps.size(); ++k) {
        const SIZE size = set.Sizes[k];
        if (set.Bitmaps[k] && (size.cx != shown.cx || size.cy != shown.cy)) {
            scaled_[k] = Scaled(set.Bitmaps[k], size, shown);
            scaledSizes_[k] = shown;
        }
        all = all && set.Bitmaps[k];
    }
    return all;
}

void FramePictures::Decode(Set& set, FrameSet which) {
    // Set before the attempt, so a set that fails to decode is not tried again at the next UseDpi;
    // its missing frames stay null.
    set.Decoded = true;
    // The Imaging Component is a COM library; it is needed only for decoding.
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    {
        // The inner block releases the factory before CoUninitialize, since a COM pointer must not
        // be used once the library is closed.
        ComRef<IWICImagingFactory> factory;
        if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out())))) {
            const int first = which == FrameSet::Double ? IDR_FRAME2X0 : IDR_FRAME0;
            for (int k = 0; k < design::FrameCount; ++k)
                set.Bitmaps[k] = DecodeFrame(factory.Get(), instance_, first + k, set.Sizes[k]);
        }
    }
    // Balances a successful CoInitializeEx alone. That call also fails when the thread already
    // runs COM in another apartment mode; decoding can still work then, and the count is not this
    // function's to lower.
    if (com) CoUninitialize();
}

HBITMAP FramePictures::Frame(int index) const {
    if (!current_ || index < 0 || index >= design::FrameCount) return nullptr;
    const auto k = static_cast<std::size_t>(index);
    return scaled_[k] ? scaled_[k] : current_->Bitmaps[k];
}

SIZE FramePictures::Size(int index) const {
    if (!current_ || index < 0 || index >= design::FrameCount) return SIZE{0, 0};
    const auto k = static_cast<std::size_t>(index);
    return scaled_[k] ? scaledSizes_[k] : current_->Sizes[k];
}

}  // namespace mekkoro::win32

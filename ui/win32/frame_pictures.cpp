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
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }

private:
    T* p_ = nullptr;
};

HBITMAP Decode(IWICImagingFactory* factory, HINSTANCE instance, int id, SIZE& size) {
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
    const UINT stride = width * 4;
    if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    size = {static_cast<LONG>(width), static_cast<LONG>(height)};
    return bitmap;
}

}  // namespace

FramePictures::~FramePictures() {
    for (const Set& set : sets_)
        for (HBITMAP bitmap : set.Bitmaps) {
            if (bitmap) DeleteObject(bitmap);
        }
}

bool FramePictures::UseDpi(UINT dpi) {
    const FrameSet which = FrameSetFor(dpi / 96.0);
    Set& set = sets_[which == FrameSet::Double ? 1 : 0];
    current_ = &set;
    if (set.Decoded) {
        for (HBITMAP bitmap : set.Bitmaps) {
            if (!bitmap) return false;
        }
        return true;
    }
    set.Decoded = true;
    // The Imaging Component is a COM library; it is needed only for decoding.
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    bool all = false;
    {
        ComRef<IWICImagingFactory> factory;
        if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out())))) {
            all = true;
            const int first = which == FrameSet::Double ? IDR_FRAME2X0 : IDR_FRAME0;
            for (int k = 0; k < design::FrameCount; ++k) {
                set.Bitmaps[k] = Decode(factory.Get(), instance_, first + k, set.Sizes[k]);
                all = all && set.Bitmaps[k];
            }
        }
    }
    if (com) CoUninitialize();
    return all;
}

HBITMAP FramePictures::Frame(int index) const {
    return current_ && index >= 0 && index < design::FrameCount ? current_->Bitmaps[index] : nullptr;
}

SIZE FramePictures::Size(int index) const {
    return current_ && index >= 0 && index < design::FrameCount ? current_->Sizes[index] : SIZE{0, 0};
}

}  // namespace mekkoro::win32

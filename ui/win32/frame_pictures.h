#pragma once

#include <windows.h>

#include <array>

#include "ui/design.h"
#include "ui/device_scene.h"

namespace mekkoro::win32 {

// The frames, decoded into 32-bit DIB sections the first time a window at
// a dpi that shows their set asks for them, so that a 96-dpi screen never
// decodes the 2x set; they live until the program ends.
class FramePictures {
public:
    explicit FramePictures(HINSTANCE instance) : instance_(instance) {}
    FramePictures(const FramePictures&) = delete;
    FramePictures& operator=(const FramePictures&) = delete;
    ~FramePictures();

    // From now on Frame() and Size() answer from the set for this dpi (the
    // 2x pictures from 144 dpi, 150 %, on), decoding it first if need be,
    // at the frame's size in this dpi's pixels: a dpi at which the set's
    // pictures have another size gets them scaled, smoothly, once. False
    // if any of its frames is missing or cannot be decoded; those show as
    // the sprite box's black.
    bool UseDpi(UINT dpi);

    // Null for an index outside 0 to 9.
    HBITMAP Frame(int index) const;
    // In the picture's own pixels; the frame's size at the dpi unless
    // scaling it failed.
    SIZE Size(int index) const;

private:
    struct Set {
        std::array<HBITMAP, design::FrameCount> Bitmaps{};
        std::array<SIZE, design::FrameCount> Sizes{};
        bool Decoded = false;
    };
    void Decode(Set& set, FrameSet which);

    HINSTANCE instance_;
    std::array<Set, 2> sets_;
    const Set* current_ = nullptr;
    std::array<HBITMAP, design::FrameCount> scaled_{};  // for the dpi, where the set's size differs
    std::array<SIZE, design::FrameCount> scaledSizes_{};
};

}  // namespace mekkoro::win32

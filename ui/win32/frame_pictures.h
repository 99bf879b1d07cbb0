#pragma once

#include <windows.h>

#include <array>

#include "ui/design.h"

namespace mekkoro::win32 {

// The ten frames, decoded once at start-up from the program's own
// resources into 32-bit DIB sections; they live until the program ends.
class FramePictures {
public:
    FramePictures() = default;
    FramePictures(const FramePictures&) = delete;
    FramePictures& operator=(const FramePictures&) = delete;
    ~FramePictures();

    // Needs COM initialised on this thread. False if any frame is missing
    // or cannot be decoded.
    bool Load(HINSTANCE instance);

    // Null for an index outside 0 to 9.
    HBITMAP Frame(int index) const;
    SIZE Size(int index) const;

private:
    std::array<HBITMAP, design::FrameCount> bitmaps_{};
    std::array<SIZE, design::FrameCount> sizes_{};
};

}  // namespace mekkoro::win32

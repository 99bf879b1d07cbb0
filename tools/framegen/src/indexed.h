// A frame reduced to 256 colours, and its GIF file.
#pragma once

#include "render.h"

#include <array>
#include <cstdint>
#include <vector>

namespace framegen {

struct IndexedImage {
    int width = 0, height = 0;
    std::array<std::uint8_t, 256 * 3> palette{};   // entry 0 is black
    std::vector<std::uint8_t> index;               // one byte a pixel
};

// 256-colour palette and light dithering; the backdrop (every component
// 4 or less) stays exact black at index 0.
IndexedImage quantize(const RgbImage& image);

// GIF89a: one image, global 256-entry table, no extension blocks.
std::vector<std::uint8_t> encodeGif(const IndexedImage& image);

// The 16 x 16, 16-colour window icon as a complete .ico file.
std::vector<std::uint8_t> iconFile();

// The icon's pixels as indices into the standard 16-colour palette, top row first.
std::array<std::array<std::uint8_t, 16>, 16> iconPixels();
extern const std::array<std::uint32_t, 16> kWindowsPalette16;   // 0xRRGGBB

}  // namespace framegen

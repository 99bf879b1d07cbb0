// PNG files through libpng, fully compressed. The bytes depend only on the
// pixels, so committed pictures can be checked by making them again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace framegen {

struct PngPicture {
    int width = 0, height = 0;
    int channels = 0;                   // 3 RGB, 4 RGBA (straight alpha)
    std::vector<std::uint8_t> pixels;   // row-major, top row first
};

// Empty on failure (a size that does not match the pixels).
std::vector<std::uint8_t> encodePng(const PngPicture& picture);
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

// 8-bit RGB or RGBA files as written above; channels 0 when the bytes are not one.
PngPicture decodePng(const std::vector<std::uint8_t>& bytes);

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace framegen

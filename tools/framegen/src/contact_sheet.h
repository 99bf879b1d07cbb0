// The review picture: the design frames beside the frames for 2x screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "png_file.h"

namespace framegen {

struct ShownFrame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;   // as the palette shows it
};

// Writes the sheet to `path` and each frame beside it as frame-K.png and
// frame-K@2x.png. Rows: the design frames; the 2x frames at half size;
// the walking cycle of the strides and the sway of the stance, old then
// new; the 2x frames at full size; at the bottom the icons at their own
// sizes on a dark and a light ground, and the 16 and 32 pixel ones enlarged.
void writeContactSheet(const std::string& path, const std::vector<ShownFrame>& design,
                       const std::vector<ShownFrame>& doubled, const std::vector<PngPicture>& icons);

// Each 2 x 2 block averaged.
ShownFrame halfSize(const ShownFrame& frame);

}  // namespace framegen

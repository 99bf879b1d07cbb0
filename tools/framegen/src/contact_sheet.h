// The review picture: the frames and icons before and after a run.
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

// What goes on the sheet. Index 0 the design frames, 1 those for 2x
// screens; a picture that was not there before the run is left empty.
struct SheetPictures {
    std::vector<ShownFrame> before[2], after[2];
    std::vector<PngPicture> iconsBefore, iconsAfter;
};

// Writes the sheet to `path` and each new frame beside it as frame-K.png
// and frame-K@2x.png. Rows, each frame's old picture left of its new one:
// the design frames at their own size; the walk and the sway as they
// cycle, old then new; the 2x frames at full size in two rows; at the
// bottom the icons, old then new, at their own sizes on a dark and a light
// ground, and the 16 and 32 pixel ones enlarged.
void writeContactSheet(const std::string& path, const SheetPictures& pictures);

// A GIF file as its palette shows it; empty when the file cannot be read.
ShownFrame readGifPicture(const std::string& path);
// A PNG file written by encodePng; empty when the file cannot be read.
PngPicture readPngPicture(const std::string& path);

}  // namespace framegen

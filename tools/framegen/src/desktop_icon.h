// The desktop icon: a close-up of the robot's face, lit as in the frames,
// on a transparent ground.
#pragma once

#include "png_file.h"

#include <array>

namespace framegen {

// The sizes a desktop asks for beyond the 16-pixel window icon: Linux's
// icon themes, and Windows' small and large icons from 100 % to 200 %.
constexpr std::array<int, 8> kDesktopIconSizes = {20, 24, 32, 40, 48, 64, 128, 256};

// All sizes at once, in the order of kDesktopIconSizes: one master picture,
// reduced to each size. RGBA with straight alpha; the same bytes for any
// thread count.
std::array<PngPicture, kDesktopIconSizes.size()> renderDesktopIcons(int threads);

}  // namespace framegen

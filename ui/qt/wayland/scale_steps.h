#pragma once

// Whole pixels of the compositor's buffer scale: surfaces stand, and
// viewports cut, only on multiples of it in device pixels.

namespace mekkoro::qt {

// The multiple of `step` at or below `v`, and at or above it.
inline int DownToStep(int v, int step) {
    return v >= 0 ? v / step * step : -((-v + step - 1) / step * step);
}
inline int UpToStep(int v, int step) { return -DownToStep(-v, step); }

}  // namespace mekkoro::qt

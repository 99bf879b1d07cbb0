#pragma once

// The frame the page draws around the client area, in CSS pixels; the
// element's style sheet (mekkoro-window.js) draws the same sizes. A
// maximised window, like one on the desktop, shows no border.
namespace mekkoro::web::frame {

inline constexpr double Border = 4;
inline constexpr double CaptionHeight = 20;
inline constexpr double MenuHeight = 20;

inline constexpr double ChromeWidth(bool maximized) { return maximized ? 0 : 2 * Border; }
inline constexpr double ChromeHeight(bool maximized) {
    return CaptionHeight + MenuHeight + (maximized ? 0 : 2 * Border);
}

// A CSS pixel is 1/96 inch.
inline constexpr double TwipsPerPixel = 15;

}  // namespace mekkoro::web::frame

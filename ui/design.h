#pragma once

// The window as designed: every caption, place, size, colour, font and
// interval the backends build it from. Places and sizes are in twips.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/version.h"  // Version and VersionText, for the program file's version record
#include "walker/frames.h"
#include "walker/sprite_design.h"

namespace mekkoro::design {

inline constexpr std::string_view Caption = "メッコロ";
inline constexpr double TwipsPerInch = 1440;

struct Rgb {
    std::uint8_t Red, Green, Blue;
};
inline constexpr Rgb Black{0, 0, 0};

// Form1's client area at design; the outer size adds the system's frame,
// caption and menu bar.
inline constexpr double ClientWidth = 5580;
inline constexpr double ClientHeight = 7095;

enum class MenuItem { Jump, Canon, Fall, Smaller, Bigger };

struct MenuDesign {
    MenuItem Item;
    std::string_view Name;
    std::string_view Caption;  // '&' marks the access key
    char AccessKey;
};

// The menu bar, left to right: top-level items only, no drop-downs.
inline constexpr std::array<MenuDesign, 5> Menu{{
    {MenuItem::Jump, "mnu_Jump", "【ｼﾞｬﾝﾌﾟ(&J)】", 'J'},
    {MenuItem::Canon, "mnu_Canon", "【ｷｬﾉﾝ(&K)】", 'K'},
    {MenuItem::Fall, "mnu_Fall", "【落下(&L)】", 'L'},
    {MenuItem::Smaller, "mnu_Smaller", "－(&N)", 'N'},
    {MenuItem::Bigger, "mnu_Bigger", "＋(&M)", 'M'},
}};

struct Box {
    double Left, Top, Width, Height;
};

enum class Alignment { Left, Centre };

struct FontDesign {
    std::string_view Face;
    double PointSize;
    int Weight;   // 400 is normal
    int Charset;  // 128 Shift-JIS, 0 ANSI
};

enum class ClockBox { Date, Time };

struct ClockBoxDesign {
    std::string_view Name;
    Box Place;
    Rgb Back;
    Rgb Text;
    FontDesign Font;
    Alignment Align;
};

inline constexpr ClockBoxDesign DateBox{
    "txt_Date", {3720, 4710, 1215, 210}, {0, 0, 192}, {255, 255, 0},
    {"MS UI Gothic", 9.75, 400, 128}, Alignment::Centre};
inline constexpr ClockBoxDesign TimeBox{
    "txt_Time", {3720, 4920, 1215, 480}, {0, 0, 192}, {255, 255, 0},
    {"Impact", 14.25, 400, 0}, Alignment::Left};

// The most a clock box takes from the user: a few lines' worth of the ten
// characters it shows. Without a bound a key flood piles up text that
// every further key lays out again.
inline constexpr int ClockBoxTextLimit = 255;

inline constexpr const ClockBoxDesign& ClockBoxOf(ClockBox box) {
    return box == ClockBox::Date ? DateBox : TimeBox;
}

// The sprite box and the two shapes: the walker's own design values.
inline constexpr Box SpriteBox{SpriteDesign::Left, SpriteDesign::Top, SpriteDesign::Width,
                               SpriteDesign::Height};
inline constexpr Box GlowShape{GlowDesign::Left, GlowDesign::Top, GlowDesign::Width,
                               GlowDesign::Height};
inline constexpr Box BeamShape{BeamDesign::Left, BeamDesign::Top, BeamDesign::Width,
                               BeamDesign::Height};
inline constexpr int BeamBorderPixels = 1;  // in the window text colour; the glow has none

// Stacking, frontmost first: the clock boxes lie in front of the sprite
// box; the shapes are drawn on their containers beneath every child.
// Keyboard focus order: the sprite box, then the time box, then the date box.
enum class Control { Date, Time, Sprite };
inline constexpr std::array<Control, 3> Stacking{Control::Date, Control::Time, Control::Sprite};
inline constexpr std::array<Control, 3> TabOrder{Control::Sprite, Control::Time, Control::Date};

inline constexpr int Timer1Interval = 60;    // ms, the walker's tick
inline constexpr int Timer2Interval = 1000;  // ms, the clock's tick

// The frames, as the walker names them and the frame generator makes them.
inline constexpr int FrameCount = frames::Count;
inline constexpr int FrameWidth = frames::Width;  // pixels
inline constexpr int FrameHeight = frames::Height;

// The outer sizes the size levels apply, in twips.
struct OuterSize {
    double Width, Height;
};
inline constexpr OuterSize Level0Size{5865, 7800};
inline constexpr OuterSize Level1Size{10560, 8790};

enum class WindowState { Normal, Maximized };

struct MenuSwitch {
    MenuItem Item;
    bool Enabled;
};

// A size level as ApplySizeLevel writes it, in this order: the window's
// state, then its outer width and height where the level has a size, then
// the menu items, each as listed. A maximised level sets no size, so a
// window restored from it returns to the size it had before.
struct SizeLevelDesign {
    WindowState State;
    std::optional<OuterSize> Outer;
    std::array<std::optional<MenuSwitch>, 2> Menu;
};

// SizeLevel indexes this table; the two size items step through it and
// are greyed at its ends. A level between two others is one more row.
inline constexpr std::array<SizeLevelDesign, 3> SizeLevels{{
    {WindowState::Normal, Level0Size, {MenuSwitch{MenuItem::Smaller, false}}},
    {WindowState::Normal, Level1Size,
     {MenuSwitch{MenuItem::Smaller, true}, MenuSwitch{MenuItem::Bigger, true}}},
    {WindowState::Maximized, std::nullopt, {MenuSwitch{MenuItem::Bigger, false}}},
}};

}  // namespace mekkoro::design

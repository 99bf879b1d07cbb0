#pragma once

// Ids the program gives its window classes, controls and menu commands;
// the test driver finds and drives the window by the same ids.

#include <optional>

#include "ui/design.h"

namespace mekkoro::win32 {

inline constexpr wchar_t MainClassName[] = L"MekkoroForm1";
inline constexpr wchar_t SpriteClassName[] = L"MekkoroSprite";

// Child window ids of the clock boxes and the sprite box.
inline constexpr int DateBoxId = 201;
inline constexpr int TimeBoxId = 202;
inline constexpr int SpriteBoxId = 203;

// The main window's timers: the walker's tick and the clock's.
inline constexpr unsigned Timer1Id = 1;
inline constexpr unsigned Timer2Id = 2;

// Menu commands follow the menu bar's order.
inline constexpr unsigned FirstMenuCommand = 101;

constexpr unsigned MenuCommand(design::MenuItem item) {
    return FirstMenuCommand + static_cast<unsigned>(item);
}

constexpr std::optional<design::MenuItem> MenuItemOfCommand(unsigned id) {
    for (const auto& entry : design::Menu) {
        if (MenuCommand(entry.Item) == id) return entry.Item;
    }
    return std::nullopt;
}

}  // namespace mekkoro::win32

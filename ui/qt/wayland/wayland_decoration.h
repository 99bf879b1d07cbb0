#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mekkoro::qt {

// Whether the Wayland compositor listening at `socketPath` draws window
// frames itself: whether it announces the xdg decoration manager. Asks it
// over a connection of its own, briefly; false when it does not answer.
bool CompositorDrawsFrames(const std::string& socketPath);

// The interface names that a compositor's registry announced in `events`
// (wl_registry.global on object `registry`), and whether the reply to the
// sync on object `callback` has come, i.e. the list is complete.
struct Announced {
    std::vector<std::string> Interfaces;
    bool Complete = false;
};
Announced ReadAnnouncements(const std::vector<std::uint8_t>& events, std::uint32_t registry,
                            std::uint32_t callback);

// What the window needs to know of a compositor, from what it announces:
// whether it draws window frames (the xdg decoration manager), and whether
// it has a window menu of its own to show on a frame the window draws
// (GNOME's mutter, the one that announces gtk_shell1; weston has none).
struct CompositorTraits {
    bool DrawsFrames = false;
    bool HasWindowMenu = false;
    bool operator==(const CompositorTraits&) const = default;
};
CompositorTraits TraitsOf(const Announced& announced);

// The same asked of the compositor listening at `socketPath`; nothing when
// it does not answer in time.
CompositorTraits AskCompositorTraits(const std::string& socketPath);

// The list the compositor at `socketPath` announces, asked over a
// connection of its own and waited for at most `wait`: incomplete when it
// did not answer in that time, nothing when no compositor takes the
// connection.
std::optional<Announced> AskAnnouncements(const std::string& socketPath,
                                          std::chrono::milliseconds wait);

// The two requests that ask for the list: wl_display.get_registry(registry)
// and wl_display.sync(callback).
std::vector<std::uint8_t> AskForAnnouncements(std::uint32_t registry, std::uint32_t callback);

}  // namespace mekkoro::qt

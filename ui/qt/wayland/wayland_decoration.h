#pragma once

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

// The two requests that ask for the list: wl_display.get_registry(registry)
// and wl_display.sync(callback).
std::vector<std::uint8_t> AskForAnnouncements(std::uint32_t registry, std::uint32_t callback);

}  // namespace mekkoro::qt

#pragma once

// The size of a Wayland compositor's outputs, asked before Qt connects:
// the bound that a scale factor is held to.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/qt/display_check.h"

namespace mekkoro::qt {

// One message of the Wayland wire format: its object, its opcode and its
// arguments' bytes.
struct WireMessage {
    std::uint32_t Object = 0;
    std::uint16_t Opcode = 0;
    std::vector<std::uint8_t> Arguments;
};

// The whole messages at the start of `bytes`; how many bytes they take
// goes to `used`.
std::vector<WireMessage> ReadMessages(const std::vector<std::uint8_t>& bytes, std::size_t* used);

// wl_registry.bind(name, "wl_output", version, id) on object `registry`.
std::vector<std::uint8_t> BindOutput(std::uint32_t registry, std::uint32_t name,
                                     std::uint32_t version, std::uint32_t id);

// The largest current mode among the wl_output.mode events of `messages`
// on the objects `outputs`, or nothing where none came.
std::optional<ScreenPixels> LargestCurrentMode(const std::vector<WireMessage>& messages,
                                               const std::vector<std::uint32_t>& outputs);

// The largest output of the compositor at `socketPath`, in device pixels,
// asked over a connection of its own and waited for at most `wait`;
// nothing where it does not answer in time or has no output.
std::optional<ScreenPixels> AskLargestOutput(const std::string& socketPath,
                                             std::chrono::milliseconds wait);

}  // namespace mekkoro::qt

#pragma once

// The few words of the Wayland wire format that the checks before Qt
// connects speak themselves (libwayland's roundtrip would wait for ever on
// a compositor that never answers): 32-bit words in the host's byte order;
// each message starts with its object id and (size << 16 | opcode).

#include <cstdint>
#include <cstring>
#include <vector>

namespace mekkoro::qt::wire {

constexpr std::uint32_t DisplayObject = 1;
constexpr std::uint16_t SyncRequest = 0;         // wl_display.sync
constexpr std::uint16_t GetRegistryRequest = 1;  // wl_display.get_registry
constexpr std::uint16_t GlobalEvent = 0;         // wl_registry.global
constexpr std::uint16_t DoneEvent = 0;           // wl_callback.done

inline void PutWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

inline std::uint32_t WordAt(const std::vector<std::uint8_t>& in, std::size_t at) {
    std::uint32_t word;
    std::memcpy(&word, in.data() + at, 4);
    return word;
}

}  // namespace mekkoro::qt::wire

/*
 * Learns what a compositor announces by writing and reading Wayland messages by hand on a separate
 * socket. AskAnnouncements sends both requests, then gathers bytes and parses them until the sync
 * reply comes, the deadline passes or the connection fails. TraitsOf then turns the interface
 * names into flags, and an unfinished list yields the default traits.
 */
#include "ui/qt/wayland/wayland_decoration.h"

#include "ui/qt/unix_socket.h"
#include "ui/qt/wayland/wayland_wire.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mekkoro::qt {

namespace {

using namespace wire;

constexpr const char* DecorationManager = "zxdg_decoration_manager_v1";
constexpr const char* GnomeShell = "gtk_shell1";

}  // namespace

std::vector<std::uint8_t> AskForAnnouncements(std::uint32_t registry, std::uint32_t callback) {
    std::vector<std::uint8_t> out;
    // The order matters: requests are handled in turn, so the reply to the sync comes after the
    // globals that get_registry brings.
    for (const auto& [opcode, id] : {std::pair{GetRegistryRequest, registry},
                                     std::pair{SyncRequest, callback}}) {
        PutWord(out, DisplayObject);
        // The upper half is the message's size: object, this word and the new id, 4 bytes each.
        PutWord(out, (12u << 16) | opcode);
        PutWord(out, id);
    }
    return out;
}

Announced ReadAnnouncements(const std::vector<std::uint8_t>& events, std::uint32_t registry,
                            std::uint32_t callback) {
    Announced announced;
    std::size_t at = 0;
    while (at + 8 <= events.size()) {
        const std::uint32_t object = WordAt(events, at);
        const std::uint32_t sizeAndOpcode = WordAt(events, at + 4);
        const std::size_t size = sizeAndOpcode >> 16;
        const auto opcode = static_cast<std::uint16_t>(sizeAndOpcode & 0xffff);
        // A size under 8 could keep the loop from advancing. An event whose end has not arrived
        // yet also stops here, and is read in full once the caller has more bytes.
        if (size < 8 || size % 4 != 0 || at + size > events.size()) break;  // cut off
        if (object == callback && opcode == DoneEvent) {
            announced.Complete = true;
            break;
        }
        // global(name, interface, version): the string is its length with
        // the terminating zero, then the bytes, padded to a whole word.
        if (object == registry && opcode == GlobalEvent && size >= 16) {
            // For "wl_shm" the length is 7, padded to 8, so the event takes 28 bytes: 8 of header,
            // 4 each for name and length, 8 of text, 4 of version. The text starts at 16, and
            // length - 1 drops the zero.
            const std::size_t length = WordAt(events, at + 12);
            if (length > 0 && 16 + length <= size)
                announced.Interfaces.emplace_back(
                    reinterpret_cast<const char*>(events.data() + at + 16), length - 1);
        }
        at += size;
    }
    return announced;
}

CompositorTraits TraitsOf(const Announced& announced) {
    // A name missing from an unfinished list may still be on its way, so nothing is concluded from
    // it.
    if (!announced.Complete) return {};
    const auto has = [&](const char* name) {
        return std::find(announced.Interfaces.begin(), announced.Interfaces.end(), name) !=
               announced.Interfaces.end();
    };
    return {has(DecorationManager), has(GnomeShell)};
}

bool CompositorDrawsFrames(const std::string& socketPath) {
    return AskCompositorTraits(socketPath).DrawsFrames;
}

CompositorTraits AskCompositorTraits(const std::string& socketPath) {
    const std::optional<Announced> announced =
        AskAnnouncements(socketPath, std::chrono::milliseconds(500));
    return announced ? TraitsOf(*announced) : CompositorTraits{};
}

std::optional<Announced> AskAnnouncements(const std::string& socketPath,
                                          std::chrono::milliseconds wait) {
    const int fd = ConnectUnixSocket(socketPath);
    if (fd < 0) return std::nullopt;
    // Object 1 is the display itself, and a client numbers its own objects upwards from 2.
    constexpr std::uint32_t registry = 2;
    constexpr std::uint32_t callback = 3;
    Announced announced;
    const std::vector<std::uint8_t> ask = AskForAnnouncements(registry, callback);
    if (::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ask.size())) {
        std::vector<std::uint8_t> events;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!announced.Complete) {
            // Worked out anew each round, so that a compositor sending in small pieces cannot
            // stretch the wait beyond the deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            std::uint8_t buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            events.insert(events.end(), buffer, buffer + got);
            // Parsed again from the first byte each time: an event split between two reads comes
            // out whole, and no name is listed twice, as the result replaces the last one.
            announced = ReadAnnouncements(events, registry, callback);
        }
    }
    ::close(fd);
    return announced;
}

}  // namespace mekkoro::qt

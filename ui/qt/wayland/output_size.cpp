/*
 * Asks a compositor for its outputs by writing Wayland messages by hand on a plain socket, in two
 * rounds. The first gets the registry and its list of globals; the second binds each wl_output
 * found there and collects the modes it announces. Each round ends with a sync, whose done event
 * shows that the answers before it have all come. Both rounds share one deadline, and a failure in
 * either gives no size.
 */
#include "ui/qt/wayland/output_size.h"

#include "ui/qt/unix_socket.h"
#include "ui/qt/wayland/wayland_wire.h"

#include <algorithm>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mekkoro::qt {

namespace {

using namespace wire;

// The client picks the ids of its new objects; 1 is the display itself, so the registry takes the
// next.
constexpr std::uint32_t RegistryObject = 2;
constexpr std::uint16_t ModeEvent = 1;  // wl_output.mode
constexpr std::uint32_t CurrentMode = 0x1;
constexpr const char* OutputInterface = "wl_output";
// Enough for any desk; more are not asked.
constexpr std::size_t MostOutputs = 16;

void Request(std::vector<std::uint8_t>& out, std::uint32_t object, std::uint16_t opcode,
             const std::vector<std::uint8_t>& arguments) {
    PutWord(out, object);
    // The second header word holds the whole message's size, header included, above the opcode:
    // one argument word gives 12, so 12 << 16 | opcode.
    PutWord(out, static_cast<std::uint32_t>((8 + arguments.size()) << 16) | opcode);
    out.insert(out.end(), arguments.begin(), arguments.end());
}

std::vector<std::uint8_t> NewId(std::uint32_t id) {
    std::vector<std::uint8_t> out;
    PutWord(out, id);
    return out;
}

// Reads from `fd` until a wl_callback.done on `callback` has come, or the
// deadline passes; every message that came goes to `messages`.
bool ReadUntilDone(int fd, std::uint32_t callback, std::chrono::steady_clock::time_point deadline,
                   std::vector<std::uint8_t>& pending, std::vector<WireMessage>& messages) {
    for (;;) {
        std::size_t used = 0;
        for (WireMessage& message : ReadMessages(pending, &used)) {
            const bool done = message.Object == callback && message.Opcode == DoneEvent;
            messages.push_back(std::move(message));
            // Bytes after the done event stay in `pending` for the next round.
            if (done) {
                pending.erase(pending.begin(), pending.begin() + static_cast<long>(used));
                return true;
            }
        }
        // A message that has come only in part stays here until the next read completes it.
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(used));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Less than a whole millisecond left counts as none, so poll never gets a zero or negative
        // wait; a negative one would block without end.
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        std::uint8_t buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero means that the compositor closed the connection.
        if (got <= 0) return false;
        pending.insert(pending.end(), buffer, buffer + got);
    }
}

bool Send(int fd, const std::vector<std::uint8_t>& bytes) {
    // A send that takes only part of the bytes counts as failed; the rest is not sent later.
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

}  // namespace

std::vector<WireMessage> ReadMessages(const std::vector<std::uint8_t>& bytes, std::size_t* used) {
    std::vector<WireMessage> messages;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t sizeAndOpcode = WordAt(bytes, at + 4);
        const std::size_t size = sizeAndOpcode >> 16;
        // A size below the header's 8 bytes would keep the loop from moving on properly; a message
        // not yet whole ends it too, and `used` then stops before that message.
        if (size < 8 || size % 4 != 0 || at + size > bytes.size()) break;
        WireMessage message;
        message.Object = WordAt(bytes, at);
        message.Opcode = static_cast<std::uint16_t>(sizeAndOpcode & 0xffff);
        message.Arguments.assign(bytes.begin() + static_cast<long>(at + 8),
                                 bytes.begin() + static_cast<long>(at + size));
        messages.push_back(std::move(message));
        at += size;
    }
    *used = at;
    return messages;
}

std::vector<std::uint8_t> BindOutput(std::uint32_t registry, std::uint32_t name,
                                     std::uint32_t version, std::uint32_t id) {
    std::vector<std::uint8_t> arguments;
    PutWord(arguments, name);
    const std::size_t length = std::strlen(OutputInterface) + 1;
    PutWord(arguments, static_cast<std::uint32_t>(length));
    // Strings go with their closing zero, padded to whole words: "wl_output" counts 10 bytes and
    // takes 12. The zeros filled in here serve as both the end and the padding.
    std::vector<std::uint8_t> text((length + 3) / 4 * 4, 0);
    std::memcpy(text.data(), OutputInterface, length - 1);
    arguments.insert(arguments.end(), text.begin(), text.end());
    // A bind names the interface and version before the new id, since the registry's request does
    // not fix the type of the object it makes.
    PutWord(arguments, version);
    PutWord(arguments, id);
    std::vector<std::uint8_t> out;
    Request(out, registry, 0, arguments);
    return out;
}

std::optional<ScreenPixels> LargestCurrentMode(const std::vector<WireMessage>& messages,
                                               const std::vector<std::uint32_t>& outputs) {
    std::optional<ScreenPixels> largest;
    for (const WireMessage& message : messages) {
        // Opcode 1 means other things on other objects, such as delete_id on the display, so the
        // object must be one of the outputs. A mode has four words: flags, width, height and
        // refresh rate.
        if (message.Opcode != ModeEvent || message.Arguments.size() < 16 ||
            std::find(outputs.begin(), outputs.end(), message.Object) == outputs.end())
            continue;
        if ((WordAt(message.Arguments, 0) & CurrentMode) == 0) continue;
        const auto width = static_cast<std::int32_t>(WordAt(message.Arguments, 4));
        const auto height = static_cast<std::int32_t>(WordAt(message.Arguments, 8));
        if (width <= 0 || height <= 0) continue;
        // The areas are compared in 64 bits, as the product of two 32-bit sizes may not fit in 32.
        // Of two equal areas the first stays.
        if (!largest || std::int64_t{width} * height >
                            std::int64_t{largest->Width} * largest->Height)
            largest = ScreenPixels{width, height};
    }
    return largest;
}

std::optional<ScreenPixels> AskLargestOutput(const std::string& socketPath,
                                             std::chrono::milliseconds wait) {
    const int fd = ConnectUnixSocket(socketPath);
    if (fd < 0) return std::nullopt;
    // Set once, so that a slow first round leaves less time for the second.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::vector<std::uint8_t> ask;
    Request(ask, DisplayObject, GetRegistryRequest, NewId(RegistryObject));
    constexpr std::uint32_t listed = 3;
    Request(ask, DisplayObject, SyncRequest, NewId(listed));
    std::vector<std::uint8_t> pending;
    std::vector<WireMessage> messages;
    std::optional<ScreenPixels> largest;
    // The registry request went out before the sync, so by the done event every global has been
    // listed.
    if (Send(fd, ask) && ReadUntilDone(fd, listed, deadline, pending, messages)) {
        std::vector<std::uint8_t> binds;
        std::vector<std::uint32_t> outputs;
        std::uint32_t next = listed + 1;
        for (const WireMessage& message : messages) {
            if (message.Object != RegistryObject || message.Opcode != GlobalEvent ||
                message.Arguments.size() < 12 || outputs.size() == MostOutputs)
                continue;
            // A global's arguments are its name, the interface's length and text, then the
            // version. For "wl_output" the text fills bytes 8 to 19 and the version starts at 20;
            // the check below makes sure that those bytes are there before they are read.
            const std::size_t length = WordAt(message.Arguments, 4);
            if (length != std::strlen(OutputInterface) + 1 ||
                8 + (length + 3) / 4 * 4 + 4 > message.Arguments.size() ||
                std::memcmp(message.Arguments.data() + 8, OutputInterface, length) != 0)
                continue;
            const std::uint32_t version =
                WordAt(message.Arguments, 8 + (length + 3) / 4 * 4);
            // The version asked for must not exceed the one offered, hence the smaller of the two.
            const std::vector<std::uint8_t> bind = BindOutput(
                RegistryObject, WordAt(message.Arguments, 0), std::min<std::uint32_t>(version, 2),
                next);
            binds.insert(binds.end(), bind.begin(), bind.end());
            // Ids go up without gaps, as the compositor expects of new objects: the outputs get 4,
            // 5 and so on, and the second sync the one after the last.
            outputs.push_back(next++);
        }
        const std::uint32_t described = next;
        Request(binds, DisplayObject, SyncRequest, NewId(described));
        // Only what the second round brings is searched for modes.
        messages.clear();
        if (!outputs.empty() && Send(fd, binds) &&
            ReadUntilDone(fd, described, deadline, pending, messages))
            largest = LargestCurrentMode(messages, outputs);
    }
    ::close(fd);
    return largest;
}

}  // namespace mekkoro::qt

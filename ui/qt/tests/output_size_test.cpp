// Reading a Wayland compositor's output sizes off the wire, before Qt
// connects.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ui/qt/wayland/output_size.h"

namespace mekkoro::testing {
namespace {

// Checks the reading and writing of Wayland messages on hand-made data, with no compositor
// running. Word appends a 32-bit value in the machine's own byte order, as the wire carries it.
// Mode uses it to build already split events for LargestCurrentMode, while the ReadMessages and
// BindOutput tests work on raw bytes, headers included.
void Word(std::vector<std::uint8_t>& out, std::uint32_t w) {
    std::uint8_t b[4];
    std::memcpy(b, &w, 4);
    out.insert(out.end(), b, b + 4);
}

// wl_output.mode(flags, width, height, refresh) on `output`.
qt::WireMessage Mode(std::uint32_t output, std::uint32_t flags, std::int32_t width,
                     std::int32_t height) {
    qt::WireMessage m;
    m.Object = output;
    m.Opcode = 1;
    // The casts keep a negative size's bits: -5 goes out as 0xfffffffb and has to be read back as
    // signed.
    for (std::uint32_t w : {flags, static_cast<std::uint32_t>(width),
                            static_cast<std::uint32_t>(height), 60000u})
        Word(m.Arguments, w);
    return m;
}

TEST(OutputModes, TheLargestCurrentModeOfTheBoundOutputs) {
    // Bit 0 of the flags marks the current mode, so flags 3 (current and preferred) counts, and
    // flags 0 does not, even at 3840 by 2160.
    const struct {
        const char* what;
        std::vector<qt::WireMessage> messages;
        std::optional<qt::ScreenPixels> largest;
    } cases[] = {
        {"none", {}, std::nullopt},
        {"one output", {Mode(4, 1, 1920, 1080)}, qt::ScreenPixels{1920, 1080}},
        // Modes an output could take but does not count.
        {"only the current mode",
         {Mode(4, 0, 3840, 2160), Mode(4, 3, 1280, 800), Mode(4, 0, 640, 480)},
         qt::ScreenPixels{1280, 800}},
        {"the larger of two outputs", {Mode(4, 1, 1280, 800), Mode(5, 1, 2560, 1440)},
         qt::ScreenPixels{2560, 1440}},
        {"not another object's event", {Mode(9, 1, 9000, 9000), Mode(4, 1, 800, 600)},
         qt::ScreenPixels{800, 600}},
        {"no empty or negative size", {Mode(4, 1, 0, 600), Mode(5, 1, -5, -5)}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = qt::LargestCurrentMode(c.messages, {4, 5});
        // Ends the test on a mismatch, since c.largest is dereferenced below whenever got holds a
        // size.
        ASSERT_EQ(got.has_value(), c.largest.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(got->Width, c.largest->Width) << c.what;
            EXPECT_EQ(got->Height, c.largest->Height) << c.what;
        }
    }
}

TEST(OutputModes, WholeMessagesOnlyAreRead) {
    std::vector<std::uint8_t> bytes;
    Word(bytes, 4);
    // Size in the upper half, opcode in the lower: 8 header bytes and four 4-byte arguments make
    // 24.
    Word(bytes, (24u << 16) | 1u);
    for (std::uint32_t w : {1u, 1024u, 768u, 60000u}) Word(bytes, w);
    const std::size_t whole = bytes.size();
    Word(bytes, 4);
    Word(bytes, (24u << 16) | 1u);  // cut off after its header
    std::size_t used = 0;
    const auto messages = qt::ReadMessages(bytes, &used);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(used, whole);
    EXPECT_EQ(messages[0].Object, 4u);
    EXPECT_EQ(messages[0].Opcode, 1u);
    EXPECT_EQ(messages[0].Arguments.size(), 16u);
    // A size no message can have ends the reading.
    std::vector<std::uint8_t> broken;
    Word(broken, 4);
    // 6 is less than the 8 bytes of the header itself.
    Word(broken, (6u << 16) | 1u);
    EXPECT_TRUE(qt::ReadMessages(broken, &used).empty());
    // used still held 24 from the first call, so the call must reset it.
    EXPECT_EQ(used, 0u);
}

TEST(OutputModes, BindNamesTheOutputInterface) {
    const std::vector<std::uint8_t> bind = qt::BindOutput(2, 7, 2, 4);
    std::vector<std::uint8_t> want;
    Word(want, 2);
    // 8 for the header, 4 each for name, string length, version and new id, and 12 for the padded
    // string.
    Word(want, 36u << 16);  // wl_registry.bind, 36 bytes
    Word(want, 7);
    Word(want, 10);  // "wl_output" and its zero
    const char name[12] = "wl_output";  // padded with zeros to a whole word
    want.insert(want.end(), name, name + sizeof name);
    Word(want, 2);
    Word(want, 4);
    EXPECT_EQ(bind, want);
}

TEST(OutputModes, NoCompositorNoSize) {
    EXPECT_FALSE(qt::AskLargestOutput("/nonexistent/wayland-0", std::chrono::milliseconds(100))
                     .has_value());
}

}  // namespace
}  // namespace mekkoro::testing

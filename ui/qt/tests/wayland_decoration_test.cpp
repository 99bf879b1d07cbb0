// Asking a Wayland compositor whether it draws window frames, against a
// fake compositor on a socket of the test's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ui/qt/wayland/wayland_decoration.h"

namespace mekkoro::testing {
namespace {

// Copies the word in the machine's own byte order, which is what the Wayland wire format uses.
void Word(std::vector<std::uint8_t>& out, std::uint32_t w) {
    std::uint8_t b[4];
    std::memcpy(b, &w, 4);
    out.insert(out.end(), b, b + 4);
}

// wl_registry.global(name, interface, version) on object 2.
void Global(std::vector<std::uint8_t>& out, std::uint32_t name, const std::string& interface) {
    // The text with its closing NUL, rounded up to whole words: wl_shm takes 6 + 1 = 7 bytes and
    // is padded to 8, wl_seat takes exactly 8.
    const std::size_t padded = (interface.size() + 1 + 3) / 4 * 4;
    Word(out, 2);
    // The upper half is the size of the whole message: 8 bytes of header, three words for name,
    // length and version, and the padded text, so 28 for wl_shm. The lower half, the opcode, stays
    // 0 for global.
    Word(out, static_cast<std::uint32_t>((16 + padded + 4) << 16));
    Word(out, name);
    // The length counts the NUL but not the padding, so 7 for wl_shm.
    Word(out, static_cast<std::uint32_t>(interface.size() + 1));
    std::vector<std::uint8_t> text(padded, 0);
    std::memcpy(text.data(), interface.data(), interface.size());
    out.insert(out.end(), text.begin(), text.end());
    Word(out, 1);
}

// wl_callback.done on object 3, and the display's delete_id for it.
void Done(std::vector<std::uint8_t>& out) {
    Word(out, 3);
    Word(out, 12u << 16);
    Word(out, 0);
}

// Object 1 is the display, and opcode 1 its delete_id event; 12 bytes are the header and one
// argument.
void DeleteId(std::vector<std::uint8_t>& out, std::uint32_t id) {
    Word(out, 1);
    Word(out, (12u << 16) | 1u);
    Word(out, id);
}

// Builds the compositor's side of the talk: one global per interface, named 1, 2, 3 and so on,
// then, if done, the 24 bytes that end the list.
std::vector<std::uint8_t> Registry(const std::vector<std::string>& interfaces, bool done) {
    std::vector<std::uint8_t> out;
    std::uint32_t name = 1;
    for (const std::string& i : interfaces) Global(out, name++, i);
    if (done) {
        // The display's event comes first, so a reader has to step over it to reach the callback
        // that ends the list.
        DeleteId(out, 3);
        Done(out);
    }
    return out;
}

enum class Behaviour { Answer, AnswerInPieces, HangUp, Silent };

struct CompositorCase {
    const char* name;
    std::vector<std::string> interfaces;
    Behaviour behaviour;
    bool drawsFrames;
};

class CompositorDrawsFrames : public ::testing::TestWithParam<CompositorCase> {};

std::string CaseName(const ::testing::TestParamInfo<CompositorCase>& param) {
    return param.param.name;
}

// Plays the compositor on a thread of its own while the test's thread asks. The thread collects
// the request, then answers, hangs up or keeps silent as the case says.
TEST_P(CompositorDrawsFrames, AnswersFromTheRegistry) {
    const CompositorCase& c = GetParam();
    // An array, not a pointer to a literal, because mkdtemp writes the folder's real name over the
    // X's.
    char folder[] = "/tmp/mekkoro-wl-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/wayland-0";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the thread does, so the asker can connect even if accept has not
    // been reached yet.
    ASSERT_EQ(::listen(listener, 1), 0);

    std::vector<std::uint8_t> asked;
    std::thread compositor([&] {
        const int client = ::accept(listener, nullptr, nullptr);
        std::uint8_t buffer[64];
        // Two requests of 12 bytes each, get_registry and sync: a header and a new object id. They
        // may arrive in several reads.
        while (asked.size() < 24) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            asked.insert(asked.end(), buffer, buffer + got);
        }
        const std::vector<std::uint8_t> answer = Registry(c.interfaces, true);
        switch (c.behaviour) {
            case Behaviour::Answer:
                ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
                break;
            case Behaviour::AnswerInPieces:
                // Five bytes never line up with the four-byte words for long, so headers and texts
                // get split. The 196 bytes of the Decorating list go out as 39 pieces of five and
                // a last one of 1.
                for (std::size_t at = 0; at < answer.size(); at += 5) {
                    ::send(client, answer.data() + at, std::min<std::size_t>(5, answer.size() - at),
                           MSG_NOSIGNAL);
                    // Gives the asker time to read a piece before the next joins it in the
                    // socket's buffer.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                break;
            case Behaviour::HangUp: break;
            case Behaviour::Silent:
                // Holds the connection past the asker's patience.
                std::this_thread::sleep_for(std::chrono::milliseconds(900));
                break;
        }
        ::close(client);
    });
    EXPECT_EQ(qt::CompositorDrawsFrames(path), c.drawsFrames);
    // The thread fills asked, so it must have ended before the comparison below reads it.
    compositor.join();
    EXPECT_EQ(asked, qt::AskForAnnouncements(2, 3));
    ::close(listener);
    ::unlink(path.c_str());
    ::rmdir(folder);
}

// The two lists differ only in zxdg_decoration_manager_v1, so that entry alone decides between the
// first and third cases below.
const std::vector<std::string> Plain{"wl_compositor", "wl_shm", "xdg_wm_base", "wl_seat"};
const std::vector<std::string> Decorating{"wl_compositor", "wl_shm", "xdg_wm_base",
                                          "zxdg_decoration_manager_v1", "wl_seat"};

INSTANTIATE_TEST_SUITE_P(
    Compositors, CompositorDrawsFrames,
    ::testing::Values(CompositorCase{"Decorates", Decorating, Behaviour::Answer, true},
                      CompositorCase{"DecoratesAnswerInPieces", Decorating,
                                     Behaviour::AnswerInPieces, true},
                      CompositorCase{"LeavesFramesToClients", Plain, Behaviour::Answer, false},
                      CompositorCase{"HangsUp", Decorating, Behaviour::HangUp, false},
                      CompositorCase{"NeverAnswers", Decorating, Behaviour::Silent, false}),
    CaseName);

TEST(CompositorDrawsFramesSocket, NoCompositorThere) {
    EXPECT_FALSE(qt::CompositorDrawsFrames("/nonexistent/wayland-0"));
}

TEST(RegistryAnnouncements, AListCutOffBeforeTheSyncIsIncomplete) {
    std::vector<std::uint8_t> events = Registry(Decorating, true);
    const qt::Announced whole = qt::ReadAnnouncements(events, 2, 3);
    EXPECT_TRUE(whole.Complete);
    EXPECT_EQ(whole.Interfaces, Decorating);
    // Takes the 24 closing bytes and 6 more from the 28 of wl_seat, so four whole interfaces of
    // the five are left.
    events.resize(events.size() - 30);
    const qt::Announced cut = qt::ReadAnnouncements(events, 2, 3);
    EXPECT_FALSE(cut.Complete);
    EXPECT_LT(cut.Interfaces.size(), Decorating.size());
}

TEST(RegistryAnnouncements, OtherObjectsEventsAreNotInterfaces) {
    std::vector<std::uint8_t> events;
    Global(events, 1, "wl_compositor");
    std::vector<std::uint8_t> foreign;
    Global(foreign, 9, "zxdg_decoration_manager_v1");
    // Overwrites only the first word, the object id; the rest remains a well-formed global event.
    std::memcpy(foreign.data(), "\x07\x00\x00\x00", 4);  // on object 7, not the registry
    events.insert(events.end(), foreign.begin(), foreign.end());
    Done(events);
    const qt::Announced announced = qt::ReadAnnouncements(events, 2, 3);
    EXPECT_TRUE(announced.Complete);
    EXPECT_EQ(announced.Interfaces, std::vector<std::string>{"wl_compositor"});
}

}  // namespace
}  // namespace mekkoro::testing

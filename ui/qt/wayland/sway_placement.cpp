#include "ui/qt/wayland/sway_placement.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>
#include <qpa/qplatformwindow.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "ui/qt/wayland/sway_tree.h"

namespace mekkoro::qt {

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;
constexpr std::size_t kHeaderSize = kMagicSize + 8;
constexpr std::uint32_t kRunCommand = 0;
constexpr std::uint32_t kGetTree = 4;
// How long a check waits for sway to show the new size: 20 × 50 ms.
constexpr int kTries = 20;
constexpr int kTryMs = 50;
// Far more than any tree sway sends for one desktop; a longer answer is
// not sway's.
constexpr std::uint32_t kLongestAnswer = 16u << 20;

}  // namespace

std::unique_ptr<SwayPlacement> SwayPlacement::Connect(QWindow& window) {
    const char* path = std::getenv("SWAYSOCK");
    if (path == nullptr || *path == '\0') return nullptr;
    // Not blocking from the start: a socket whose listener takes no more
    // connections refuses at once instead of stalling the window, and so
    // does a sway that stops reading later.
    sockaddr_un address{};
    if (std::strlen(path) >= sizeof address.sun_path) return nullptr;
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SwayPlacement>(new SwayPlacement(window, fd));
}

SwayPlacement::SwayPlacement(QWindow& window, int fd)
    : window_(&window), fd_(fd), readable_(fd, QSocketNotifier::Read) {
    QObject::connect(&readable_, &QSocketNotifier::activated, &context_, [this] { Read(); });
}

SwayPlacement::~SwayPlacement() { Close(); }

void SwayPlacement::Close() {
    readable_.setEnabled(false);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    answers_.clear();
    received_.clear();
}

void SwayPlacement::Ask(std::uint32_t type, const QByteArray& payload,
                        std::function<void(const QByteArray&)> answer) {
    if (fd_ < 0) return;
    QByteArray message(kMagic, kMagicSize);
    const std::uint32_t header[2] = {static_cast<std::uint32_t>(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(payload);
    // A message this small goes whole into an empty socket buffer; one that
    // does not means sway is not reading, and placement is given up.
    if (::send(fd_, message.constData(), message.size(), MSG_NOSIGNAL) != message.size()) {
        Close();
        return;
    }
    answers_.push_back(std::move(answer));
}

void SwayPlacement::Read() {
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got > 0) {
            received_.append(chunk, got);
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) break;
        Close();
        return;
    }
    while (received_.size() >= static_cast<qsizetype>(kHeaderSize)) {
        std::uint32_t length = 0;
        std::memcpy(&length, received_.constData() + kMagicSize, sizeof length);
        if (std::memcmp(received_.constData(), kMagic, kMagicSize) != 0 ||
            length > kLongestAnswer) {
            Close();
            return;
        }
        if (received_.size() < static_cast<qsizetype>(kHeaderSize + length)) break;
        const QByteArray payload = received_.mid(kHeaderSize, length);
        received_.remove(0, kHeaderSize + length);
        if (answers_.empty()) continue;
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        if (answer) answer(payload);
        if (fd_ < 0) return;
    }
}

void SwayPlacement::AskWindow(std::function<void(const SwayWindow&)> answer) {
    Ask(kGetTree, {}, [answer = std::move(answer)](const QByteArray& tree) {
        if (const auto found = FindFloatingWindow(tree, QCoreApplication::applicationPid()))
            answer(*found);
    });
}

QSize SwayPlacement::SurfaceSize() const {
    return window_->handle() != nullptr ? window_->handle()->geometry().size() : window_->size();
}

void SwayPlacement::KeepWithin() {
    const unsigned generation = ++generation_;
    const QSize wanted = SurfaceSize();
    // Both of a level's sizes are given before sway is asked.
    QTimer::singleShot(0, &context_, [this, generation, wanted] {
        Check(generation, wanted, kTries);
    });
}

void SwayPlacement::Check(unsigned generation, QSize wanted, int triesLeft) {
    if (generation != generation_) return;
    AskWindow([this, generation, wanted, triesLeft](const SwayWindow& found) {
        if (generation != generation_) return;
        // sway moves the window by its frame's corner as it is now; until it
        // shows the new size, the frame's corner is where the old size left it.
        if (found.Inner != wanted && triesLeft > 0) {
            QTimer::singleShot(kTryMs, &context_, [this, generation, wanted, triesLeft] {
                Check(generation, wanted, triesLeft - 1);
            });
            return;
        }
        const auto to = PlaceWithin(found.Outer.topLeft(), found.Outer.size(), found.Area);
        if (!to) return;
        Ask(kRunCommand,
            QStringLiteral("[con_id=%1] move absolute position %2 %3")
                .arg(found.Id).arg(to->x()).arg(to->y()).toUtf8(),
            nullptr);
    });
}

void SwayPlacement::AskRoom(std::function<void(QSize)> answer) {
    AskWindow([this, answer = std::move(answer)](const SwayWindow& found) {
        const QSize surface = found.Area.size() - found.Frame();
        // sway counts in the surface's pixels, Qt in the window's own.
        const QSize own = SurfaceSize();
        const double ratio = own.width() > 0 ? double(window_->width()) / own.width() : 1.0;
        answer(QSize(int(surface.width() * ratio), int(surface.height() * ratio)));
    });
}

}  // namespace mekkoro::qt

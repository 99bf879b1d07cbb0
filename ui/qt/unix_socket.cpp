/*
 * Connects a blocking stream socket to a Unix socket path and hands the caller the descriptor,
 * closing it here when connecting fails.
 */
#include "ui/qt/unix_socket.h"

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace mekkoro::qt {

int ConnectUnixSocket(const std::string& path) {
    sockaddr_un address{};
    // sun_path must also hold the terminating NUL, so a path of exactly its size is refused.
    if (path.size() >= sizeof address.sun_path) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace mekkoro::qt

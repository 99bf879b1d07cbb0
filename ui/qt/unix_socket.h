#pragma once

#include <string>

namespace mekkoro::qt {

// A stream socket connected to the Unix socket at path, or -1 where there is
// none to connect to (or the path is too long for one). The caller closes it.
int ConnectUnixSocket(const std::string& path);

}  // namespace mekkoro::qt

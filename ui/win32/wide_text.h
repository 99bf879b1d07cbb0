#pragma once

#include <string>
#include <string_view>

namespace mekkoro::win32 {

// The program's texts are UTF-8; Win32 takes UTF-16. Every text crosses here.
std::wstring Widen(std::string_view utf8);

}  // namespace mekkoro::win32

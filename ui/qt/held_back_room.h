#pragma once

// Under a limit on address space, the room the window takes once Qt has
// started, held back from the start and let go of just before the window
// is made. Qt's start checks what it asks for and ends in a line where it
// cannot have it; the font lookups that the window's first text layout
// makes (fontconfig's) do not, and crash. Holding the room back makes what
// runs short first the part that says so.

#include <cstddef>

namespace mekkoro::qt {

class HeldBackRoom {
public:
    // Twice what the first layout's font lookups took: started under
    // 88 MB, with 1.5 MB left when the window was made, they crashed;
    // with 3.5 MB left they did not.
    static constexpr std::size_t Bytes = std::size_t{4} << 20;

    // Holds back `Bytes` of address space where `limited`; Held() false
    // where not even that can be had.
    explicit HeldBackRoom(bool limited);
    ~HeldBackRoom() { Release(); }
    HeldBackRoom(const HeldBackRoom&) = delete;
    HeldBackRoom& operator=(const HeldBackRoom&) = delete;

    bool Held() const { return held_ != nullptr; }
    bool Needed() const { return needed_; }
    void Release();

private:
    bool needed_;
    void* held_ = nullptr;
};

}  // namespace mekkoro::qt

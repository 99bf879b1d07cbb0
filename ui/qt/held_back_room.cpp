#include "ui/qt/held_back_room.h"

#include <sys/mman.h>

namespace mekkoro::qt {

HeldBackRoom::HeldBackRoom(bool limited) : needed_(limited) {
    if (!limited) return;
    // Address space only: nothing is touched, nothing committed.
    void* room = ::mmap(nullptr, Bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room != MAP_FAILED) held_ = room;
}

void HeldBackRoom::Release() {
    if (held_ == nullptr) return;
    ::munmap(held_, Bytes);
    held_ = nullptr;
}

}  // namespace mekkoro::qt

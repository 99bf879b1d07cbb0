#pragma once

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace mekkoro::qt {

// Once the frames live with their painter alone: their decoding ran on
// threads whose freed memory the allocator would otherwise keep.
inline void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace mekkoro::qt

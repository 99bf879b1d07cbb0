// The stage's shared-memory pools refuse, as a shortage, the sizes the
// protocol or the process's limits cannot take, before any of it reaches
// the compositor (so no compositor is needed here).

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>

#include "ui/qt/wayland/shm_pool.h"

namespace mekkoro::testing {
namespace {

using qt::ShmPool;

TEST(ShmPool, RefusesSizesTheProtocolCannotCarry) {
    // wl_shm.create_pool takes its size as a signed 32-bit number.
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{INT32_MAX} + 1,
                                    std::size_t{UINT32_MAX} + 1}) {
        const ShmPool pool(nullptr, bytes);
        EXPECT_FALSE(pool.Ok()) << bytes << " bytes";
    }
}

TEST(ShmPool, RefusesAPoolBeyondTheFileSizeLimitInsteadOfRaisingSigxfsz) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit lowered = before;
    lowered.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    const ShmPool pool(nullptr, 2 << 20);
    const bool ok = pool.Ok();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace mekkoro::testing

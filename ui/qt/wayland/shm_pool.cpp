/*
 * Shares one memfd mapping with the compositor, cuts wl_buffers out of it and tracks which the
 * compositor still reads. BufferPair::Make lays two equal buffers back to back in a pool of their
 * own. The caller then takes FreeIndex, draws through Pixels, attaches the buffer and marks it
 * busy; the compositor's release event clears that mark in Released. Buffers that are replaced
 * move to the caller's list, which keeps them alive until it is cleared.
 */
#include "ui/qt/wayland/shm_pool.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>

namespace mekkoro::qt {

const wl_buffer_listener ShmBuffer::Listener = {ShmBuffer::Released};

ShmBuffer::~ShmBuffer() {
    if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
}

void ShmBuffer::TrackRelease() { wl_buffer_add_listener(buffer_, &Listener, this); }

// A listener cannot be taken off a proxy again, so its data is nulled instead and Released ignores
// the null.
void ShmBuffer::StopTracking() { wl_buffer_set_user_data(buffer_, nullptr); }

void ShmBuffer::Released(void* data, wl_buffer*) {
    if (data != nullptr) static_cast<ShmBuffer*>(data)->busy_ = false;
}

namespace {

// Whether a pool of `bytes` can be asked for at all: the protocol takes its
// size as a 32-bit signed number, and a memfd larger than the process's
// file size limit would bring SIGXFSZ instead of an error.
bool Allowed(std::size_t bytes) {
    if (bytes == 0 || bytes > static_cast<std::size_t>(INT32_MAX)) return false;
    rlimit limit{};
    // Where the limit cannot be read the size passes, and ftruncate decides.
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           bytes <= limit.rlim_cur;
}

}  // namespace

ShmPool::ShmPool(wl_shm* shm, std::size_t bytes) : bytes_(bytes) {
    if (!Allowed(bytes)) return;
    const int fd = memfd_create("mekkoro-stage", MFD_CLOEXEC);
    if (fd < 0) return;
    // A new memfd is empty: without a length set first, touching the mapping would raise SIGBUS.
    if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
        void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data != MAP_FAILED) {
            data_ = static_cast<uchar*>(data);
            pool_ = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
        }
    }
    // The mapping stays valid without the descriptor, and libwayland has duplicated it for the
    // request it sends.
    close(fd);
}

ShmPool::~ShmPool() {
    if (pool_ != nullptr) wl_shm_pool_destroy(pool_);
    if (data_ != nullptr) munmap(data_, bytes_);
}

std::unique_ptr<ShmBuffer> ShmPool::Buffer(std::size_t offset, QSize size, int stride,
                                           std::uint32_t format) const {
    return std::make_unique<ShmBuffer>(wl_shm_pool_create_buffer(
        pool_, static_cast<std::int32_t>(offset), size.width(), size.height(), stride, format));
}

void BufferPair::Retire(RetiredBuffers& retired) {
    for (std::unique_ptr<ShmBuffer>& buffer : buffers_) {
        if (buffer == nullptr) continue;
        buffer->StopTracking();
        retired.push_back(std::move(buffer));
    }
    size_ = QSize();
}

bool BufferPair::Make(wl_shm* shm, QSize size, RetiredBuffers& retired) {
    const int stride = size.width() * 4;
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height());
    // At 100 × 50 the stride is 400 and a buffer 20000 bytes, so the pool takes 40000 and the
    // second buffer starts at 20000. The pool is made before Retire, so that a failure leaves the
    // old pair as it was.
    auto pool = std::make_unique<ShmPool>(shm, 2 * bytes);
    if (!pool->Ok()) return false;
    Retire(retired);
    for (std::size_t i = 0; i < 2; ++i) {
        buffers_[i] = pool->Buffer(i * bytes, size, stride);
        buffers_[i]->TrackRelease();
    }
    pool_ = std::move(pool);
    size_ = size;
    return true;
}

int BufferPair::FreeIndex() const {
    for (int i = 0; i < 2; ++i)
        if (buffers_[i] != nullptr && !buffers_[i]->Busy()) return i;
    return -1;
}

QImage BufferPair::Pixels(int i) const {
    const std::size_t bytes = static_cast<std::size_t>(size_.width()) * 4 *
                              static_cast<std::size_t>(size_.height());
    // The image wraps the shared memory without copying it, so it must not be used after the next
    // successful Make, which unmaps the old pool.
    return QImage(pool_->At(static_cast<std::size_t>(i) * bytes), size_.width(), size_.height(),
                  size_.width() * 4, QImage::Format_RGB32);
}

}  // namespace mekkoro::qt

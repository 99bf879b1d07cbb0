#pragma once

// Shared memory the compositor reads the stage's pictures from, and the
// buffers made of it. Each has one owner: a pool owns its memory and the
// compositor's pool object, a buffer its wl_buffer; a buffer may outlive
// its pool (the compositor keeps its own mapping).

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wayland-client.h>

namespace mekkoro::qt {

// One wl_buffer, destroyed with this. Where it is drawn into again, it
// tracks whether the compositor still reads it.
class ShmBuffer {
public:
    explicit ShmBuffer(wl_buffer* buffer) : buffer_(buffer) {}
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* Get() const { return buffer_; }
    // From now on a release of the compositor's marks it free again.
    void TrackRelease();
    // It no longer marks itself free: retired, it waits to be destroyed.
    void StopTracking();
    // Attached, until the compositor lets go of it.
    void MarkBusy() { busy_ = true; }
    bool Busy() const { return busy_; }

private:
    static void Released(void* data, wl_buffer*);
    static const wl_buffer_listener Listener;

    wl_buffer* buffer_;
    bool busy_ = false;
};

// Buffers replaced by new ones: they go once a commit has put others in
// their place.
using RetiredBuffers = std::vector<std::unique_ptr<ShmBuffer>>;

// XRGB8888 (QImage's RGB32 as it lies in memory) unless told otherwise.
class ShmPool {
public:
    // Nothing (Ok() false) where the memory cannot be had, or its size is
    // beyond what the protocol or the process's limits take.
    ShmPool(wl_shm* shm, std::size_t bytes);
    ~ShmPool();
    ShmPool(const ShmPool&) = delete;
    ShmPool& operator=(const ShmPool&) = delete;

    bool Ok() const { return pool_ != nullptr; }
    uchar* At(std::size_t offset) const { return data_ + offset; }
    std::unique_ptr<ShmBuffer> Buffer(std::size_t offset, QSize size, int stride,
                                      std::uint32_t format = WL_SHM_FORMAT_XRGB8888) const;

private:
    std::size_t bytes_;
    uchar* data_ = nullptr;
    wl_shm_pool* pool_ = nullptr;
};

// Two XRGB buffers of one size taken in turn, in a pool of their own: a
// picture is drawn into the one the compositor does not read.
class BufferPair {
public:
    // Made again for `size`; the old buffers are retired to `retired`. False,
    // and the old ones kept, where there is no memory.
    bool Make(wl_shm* shm, QSize size, RetiredBuffers& retired);
    // Both buffers retired to `retired`, none made in their place: Size()
    // is empty until the next Make.
    void Retire(RetiredBuffers& retired);
    QSize Size() const { return size_; }
    // The one free to draw into, or -1 while the compositor reads both.
    int FreeIndex() const;
    // The pixels of buffer `i`, to draw into.
    QImage Pixels(int i) const;
    ShmBuffer& At(int i) { return *buffers_[static_cast<std::size_t>(i)]; }

private:
    std::unique_ptr<ShmPool> pool_;
    std::unique_ptr<ShmBuffer> buffers_[2];
    QSize size_;
};

}  // namespace mekkoro::qt

/*
 * Divides one shared-memory pool into equal slots, the frames first and the composed pictures
 * after them. The images returned are views into that memory, not copies, so they must not be used
 * once the pool is gone. Make has to succeed before anything asks for pixels or buffers, and after
 * each new pool the frames have to be drawn again.
 */
#include "ui/qt/wayland/frame_store.h"

namespace mekkoro::qt {

bool FrameStore::Make(wl_shm* shm, QSize sprite, int scale) {
    const QSize slot = sprite + Margin(scale);
    // For a 100 by 80 sprite at scale 2 the slot is 104 by 84, which at four bytes a pixel takes
    // 34944 bytes.
    const std::size_t bytes = static_cast<std::size_t>(slot.width()) * 4 *
                              static_cast<std::size_t>(slot.height()) *
                              (design::FrameCount + ComposedCount);
    // Made before anything old is touched, so a failure leaves the current pool, its buffers and
    // its sizes as they were.
    auto pool = std::make_unique<ShmPool>(shm, bytes);
    if (!pool->Ok()) return false;
    for (MadeBuffer& frame : frames_) retired_.push_back(std::move(frame.Buffer));
    frames_.clear();
    for (auto& composed : composed_) {
        if (composed == nullptr) continue;
        composed->StopTracking();
        retired_.push_back(std::move(composed));
    }
    pool_ = std::move(pool);
    slotSize_ = slot;
    scale_ = scale;
    uploaded_ = false;
    return true;
}

std::size_t FrameStore::SlotBytes() const {
    return static_cast<std::size_t>(Stride()) * static_cast<std::size_t>(slotSize_.height());
}

// With 104 by 84 slots the stride is 416, so frame 1 from point (1, 1) starts at 34944 + 416 + 4 =
// 35364.
std::size_t FrameStore::OffsetOf(int k, QPoint from) const {
    return SlotBytes() * static_cast<std::size_t>(k) +
           static_cast<std::size_t>(from.y()) * static_cast<std::size_t>(Stride()) +
           static_cast<std::size_t>(from.x()) * 4;
}

QImage FrameStore::Slot(int k) const {
    return QImage(pool_->At(OffsetOf(k, QPoint(0, 0))), slotSize_.width(), slotSize_.height(), Stride(),
                  QImage::Format_RGB32);
}

QImage FrameStore::Frame(int k) const {
    const QSize room = FrameRoom();
    return QImage(pool_->At(OffsetOf(k, Lead(scale_))), room.width(), room.height(), Stride(),
                  QImage::Format_RGB32);
}

// A buffer is reused only when slot, start and size all match; otherwise a new one is kept until
// Make retires it.
wl_buffer* FrameStore::BufferOf(int k, QPoint from, QSize size) {
    for (const MadeBuffer& made : frames_)
        if (made.Index == k && made.From == from && made.Size == size) return made.Buffer->Get();
    frames_.push_back({k, from, size, pool_->Buffer(OffsetOf(k, from), size, Stride())});
    return frames_.back().Buffer->Get();
}

wl_buffer* FrameStore::SlotBuffer(int k) { return BufferOf(k, QPoint(0, 0), slotSize_); }

wl_buffer* FrameStore::FrameBuffer(int k, QSize size) { return BufferOf(k, Lead(scale_), size); }

QImage FrameStore::ComposedPixels(int k, QSize size) const {
    return QImage(pool_->At(SlotBytes() * static_cast<std::size_t>(design::FrameCount + k)),
                  size.width(), size.height(), Stride(), QImage::Format_ARGB32_Premultiplied);
}

// The size counts only when the buffer is first made; later calls get that same buffer until Make
// retires it, so a pool's callers must keep to one size for each k.
ShmBuffer& FrameStore::ComposedBuffer(int k, QSize size) {
    std::unique_ptr<ShmBuffer>& buffer = composed_[static_cast<std::size_t>(k)];
    if (buffer == nullptr) {
        buffer = pool_->Buffer(SlotBytes() * static_cast<std::size_t>(design::FrameCount + k), size,
                               Stride(), WL_SHM_FORMAT_ARGB8888);
        buffer->TrackRelease();
    }
    return *buffer;
}

// A buffer not made yet counts as free, since ComposedBuffer makes it on demand.
int FrameStore::FreeComposed() const {
    for (std::size_t i = 0; i < composed_.size(); ++i)
        if (composed_[i] == nullptr || !composed_[i]->Busy()) return static_cast<int>(i);
    return -1;
}

}  // namespace mekkoro::qt

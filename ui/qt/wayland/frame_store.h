#pragma once

// The sprite box's pictures in one shared-memory pool: ten slots holding
// the frames, then two for composed pictures, each slot the sprite box
// with room to round it out to whole pixels of the compositor's scale.
// The buffers made of it belong to it, and those of a pool it replaced
// wait in Retired() until the sprite shows a buffer of the new one.

#include <QImage>
#include <QSize>

#include <array>
#include <memory>
#include <vector>

#include "ui/design.h"
#include "ui/qt/wayland/shm_pool.h"

namespace mekkoro::qt {

class FrameStore {
public:
    static constexpr int ComposedCount = 2;

    // Room around a sprite box for rounding it out at `scale`.
    static QSize Margin(int scale) { return QSize(2 * scale, 2 * scale); }

    // A new pool for a sprite box of `sprite` device pixels at `scale`,
    // its frames not yet drawn; false, and the old one kept, where there
    // is no memory.
    bool Make(wl_shm* shm, QSize sprite, int scale);
    bool Made() const { return pool_ != nullptr; }
    QSize SlotSize() const { return slotSize_; }
    // Whether the frames are drawn into the slots.
    bool Uploaded() const { return uploaded_; }
    void SetUploaded() { uploaded_ = true; }

    // Slot k's pixels (0 to 9 the frames), `size` of them from its corner
    // (the whole slot when empty).
    QImage Slot(int k, QSize size = {}) const;
    // Frame k's buffer of `size` from its slot's corner, made when first
    // asked for.
    wl_buffer* FrameBuffer(int k, QSize size);
    // Composed picture k's pixels and buffer (ARGB), `size` large.
    QImage ComposedPixels(int k, QSize size) const;
    ShmBuffer& ComposedBuffer(int k, QSize size);
    // The index of a composed buffer the compositor does not read, or -1.
    int FreeComposed() const;

    RetiredBuffers& Retired() { return retired_; }

private:
    struct Frame {
        int Index;
        QSize Size;
        std::unique_ptr<ShmBuffer> Buffer;
    };

    int Stride() const { return slotSize_.width() * 4; }
    std::size_t SlotBytes() const;

    std::unique_ptr<ShmPool> pool_;
    QSize slotSize_;
    bool uploaded_ = false;
    std::vector<Frame> frames_;
    std::array<std::unique_ptr<ShmBuffer>, ComposedCount> composed_;
    RetiredBuffers retired_;
};

}  // namespace mekkoro::qt

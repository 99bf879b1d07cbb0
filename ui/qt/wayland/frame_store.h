#pragma once

// The sprite box's pictures in one shared-memory pool: ten slots holding
// the frames, then two for composed pictures, each slot the sprite box
// with room to round it out to whole pixels of the compositor's scale.
// A frame lies Lead() into its slot, black around it: a cut that starts
// on the whole pixel of the scale before a box on a fraction of one
// still starts inside the slot, and shows black there, as the ground.
// The buffers made of it belong to it, and those of a pool it replaced
// wait in Retired() until the sprite shows a buffer of the new one.

#include <QImage>
#include <QPoint>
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
    // Where in its slot a frame's top-left lies.
    static QPoint Lead(int scale) { return QPoint(scale - 1, scale - 1); }

    // A new pool for a sprite box of `sprite` device pixels at `scale`,
    // its frames not yet drawn; false, and the old one kept, where there
    // is no memory.
    bool Make(wl_shm* shm, QSize sprite, int scale);
    bool Made() const { return pool_ != nullptr; }
    QSize SlotSize() const { return slotSize_; }
    // The sprite box the pool was made for: the frames' size at most.
    QSize SpriteSize() const { return slotSize_ - Margin(scale_); }
    // The room from a frame's top-left to its slot's bottom-right.
    QSize FrameRoom() const { return slotSize_ - QSize(Lead(scale_).x(), Lead(scale_).y()); }
    // Whether the frames are drawn into the slots, and the largest of
    // their pictures: beyond it each slot is black.
    bool Uploaded() const { return uploaded_; }
    QSize PictureSize() const { return pictures_; }
    void SetUploaded(QSize pictures) {
        uploaded_ = true;
        pictures_ = pictures;
    }

    // Frame k's slot, all of it, and its pixels from the frame's top-left
    // on (FrameRoom() of them).
    QImage Slot(int k) const;
    QImage Frame(int k) const;
    // Buffers made when first asked for: frame k's slot whole, and `size`
    // of it from the frame's top-left.
    wl_buffer* SlotBuffer(int k);
    wl_buffer* FrameBuffer(int k, QSize size);
    // Composed picture k's pixels and buffer (ARGB), `size` large.
    QImage ComposedPixels(int k, QSize size) const;
    ShmBuffer& ComposedBuffer(int k, QSize size);
    // The index of a composed buffer the compositor does not read, or -1.
    int FreeComposed() const;

    RetiredBuffers& Retired() { return retired_; }

private:
    struct MadeBuffer {
        int Index;
        QPoint From;  // in the slot
        QSize Size;
        std::unique_ptr<ShmBuffer> Buffer;
    };

    int Stride() const { return slotSize_.width() * 4; }
    std::size_t SlotBytes() const;
    std::size_t OffsetOf(int k, QPoint from) const;
    wl_buffer* BufferOf(int k, QPoint from, QSize size);

    std::unique_ptr<ShmPool> pool_;
    QSize slotSize_;
    int scale_ = 1;
    bool uploaded_ = false;
    QSize pictures_;
    std::vector<MadeBuffer> frames_;
    std::array<std::unique_ptr<ShmBuffer>, ComposedCount> composed_;
    RetiredBuffers retired_;
};

}  // namespace mekkoro::qt

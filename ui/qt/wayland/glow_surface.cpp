/*
 * Draws one glow into shared memory and attaches it to a new subsurface, all in the constructor.
 * The oval's place fixes its offset into the buffer, the offset fixes the buffer's size, and that
 * the memory needed.
 */
#include "ui/qt/wayland/glow_surface.h"

#include <QImage>
#include <QPainter>

#include "ui/qt/wayland/compositor_globals.h"
#include "ui/qt/wayland/scale_steps.h"

namespace mekkoro::qt {

QPoint GlowOffsetOf(const QRect& oval, int scale) {
    // At scale 4 an oval at x 13 starts 1 pixel into a buffer that begins at 12; 20 wide, it needs
    // 21, rounded up to 24.
    return QPoint(oval.x() - DownToStep(oval.x(), scale), oval.y() - DownToStep(oval.y(), scale));
}

GlowSurface::GlowSurface(const CompositorGlobals& globals, wl_surface* parent, QRect oval,
                         int scale, const QColor& fill)
    : Oval(oval.size()), Offset(GlowOffsetOf(oval, scale)),
      Size(UpToStep(Offset.x() + oval.width(), scale), UpToStep(Offset.y() + oval.height(), scale)),
      memory_(globals.Shm,
              static_cast<std::size_t>(Size.width()) * 4 * static_cast<std::size_t>(Size.height())) {
    // surface_ stays null, which is what Ok() reports.
    if (!memory_.Ok()) return;
    // The image paints straight into the shared memory, without a copy.
    QImage image(memory_.At(0), Size.width(), Size.height(), Size.width() * 4,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter ends with this block, before the buffer goes to the compositor.
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRect(Offset, Oval));
    }
    buffer_ = memory_.Buffer(0, Size, Size.width() * 4, WL_SHM_FORMAT_ARGB8888);
    surface_ = std::make_unique<StageSurface>(globals, parent, true);
    wl_surface_set_buffer_scale(surface_->Surface(), scale);
    wl_surface_attach(surface_->Surface(), buffer_->Get(), 0, 0);
    wl_surface_damage_buffer(surface_->Surface(), 0, 0, Size.width(), Size.height());
}

}  // namespace mekkoro::qt

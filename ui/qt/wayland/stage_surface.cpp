/*
 * Makes a surface, its subsurface role and, if asked for and available, its viewport, and destroys
 * them in the reverse order, the wl_surface last. CutTo turns a rectangle in buffer pixels into
 * viewport requests, which take effect only with a later commit of the surface.
 */
#include "ui/qt/wayland/stage_surface.h"

#include "ui/qt/wayland/compositor_globals.h"

#ifdef MEKKORO_HAVE_VIEWPORTER
#include "viewporter-client-protocol.h"
#endif

namespace mekkoro::qt {

StageSurface::StageSurface(const CompositorGlobals& globals, wl_surface* parent, bool withViewport)
    : surface_(wl_compositor_create_surface(globals.Compositor)),
      subsurface_(wl_subcompositor_get_subsurface(globals.Subcompositor, surface_, parent)) {
#ifdef MEKKORO_HAVE_VIEWPORTER
    if (withViewport && globals.Viewporter != nullptr)
        viewport_ = wp_viewporter_get_viewport(globals.Viewporter, surface_);
#else
    (void)withViewport;
#endif
    // An empty region, since a null one would let the whole surface take input.
    wl_region* none = wl_compositor_create_region(globals.Compositor);
    wl_surface_set_input_region(surface_, none);
    wl_region_destroy(none);
}

StageSurface::~StageSurface() {
#ifdef MEKKORO_HAVE_VIEWPORTER
    if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
#endif
    wl_subsurface_destroy(subsurface_);
    wl_surface_destroy(surface_);
}

void StageSurface::CutTo(const QRect& source, int scale) {
#ifdef MEKKORO_HAVE_VIEWPORTER
    if (viewport_ == nullptr) return;
    // wl_fixed counts 1/256: at scale 2, 3 pixels become 384, which is 1.5; at scale 3, 1 pixel is
    // cut down to 85.
    const auto fixed = [scale](int pixels) { return static_cast<wl_fixed_t>(pixels * 256 / scale); };
    wp_viewport_set_source(viewport_, fixed(source.x()), fixed(source.y()), fixed(source.width()),
                           fixed(source.height()));
    wp_viewport_set_destination(viewport_, source.width() / scale, source.height() / scale);
#else
    (void)source;
    (void)scale;
#endif
}

}  // namespace mekkoro::qt

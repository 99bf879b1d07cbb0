#include "indexed.h"

#include <libimagequant.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

// libimagequant runs its k-means on OpenMP threads and sums in thread
// order; one thread keeps the palette the same on every machine.
extern "C" void omp_set_num_threads(int);

namespace framegen {

namespace {

bool nearBlack(const std::uint8_t* p) { return p[0] <= 4 && p[1] <= 4 && p[2] <= 4; }

}  // namespace

IndexedImage quantize(const RgbImage& image) {
    omp_set_num_threads(1);
    const int w = image.width, h = image.height;
    const auto n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<std::uint8_t> rgba(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        rgba[i * 4] = image.rgb[i * 3];
        rgba[i * 4 + 1] = image.rgb[i * 3 + 1];
        rgba[i * 4 + 2] = image.rgb[i * 3 + 2];
        rgba[i * 4 + 3] = 255;
    }

    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_set_speed(attr, 1);
    liq_image* img = liq_image_create_rgba(attr, rgba.data(), w, h, 0);
    liq_image_add_fixed_color(img, liq_color{0, 0, 0, 255});
    liq_result* res = nullptr;
    if (liq_image_quantize(img, attr, &res) != LIQ_OK) {
        liq_image_destroy(img);
        liq_attr_destroy(attr);
        throw std::runtime_error("palette quantization failed");
    }
    liq_set_dithering_level(res, 0.35f);
    std::vector<std::uint8_t> remapped(n);
    liq_write_remapped_image(res, img, remapped.data(), remapped.size());
    const liq_palette* pal = liq_get_palette(res);

    // Order the palette: black first, then by brightness, so that the
    // files do not depend on the library's internal order more than needed.
    const auto count = static_cast<int>(pal->count);
    auto lum = [&](int i) {
        const liq_color& c = pal->entries[i];
        return 299 * c.r + 587 * c.g + 114 * c.b;
    };
    int black = 0;
    for (int i = 1; i < count; ++i)
        if (lum(i) < lum(black)) black = i;
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (a == black || b == black) return a == black && b != black;
        return lum(a) < lum(b);
    });
    std::vector<std::uint8_t> newIndex(static_cast<std::size_t>(count));
    IndexedImage out;
    out.width = w;
    out.height = h;
    for (int k = 0; k < count; ++k) {
        const liq_color& c = pal->entries[order[static_cast<std::size_t>(k)]];
        newIndex[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = static_cast<std::uint8_t>(k);
        auto o = static_cast<std::size_t>(k) * 3;
        out.palette[o] = k == 0 ? 0 : c.r;
        out.palette[o + 1] = k == 0 ? 0 : c.g;
        out.palette[o + 2] = k == 0 ? 0 : c.b;
    }
    // Unused entries stay black.
    out.index.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Dithering must not speckle the backdrop; and a dark pixel whose
        // nearest entry is near black is backdrop, drawn with black itself.
        std::uint8_t k = nearBlack(&image.rgb[i * 3]) ? 0 : newIndex[remapped[i]];
        out.index[i] = nearBlack(&out.palette[k * 3U]) ? 0 : k;
    }
    liq_result_destroy(res);
    liq_image_destroy(img);
    liq_attr_destroy(attr);
    return out;
}

}  // namespace framegen

/*
 * Encodes an indexed picture as a GIF in memory through giflib. Every piece giflib writes goes
 * through appendBytes into the vector passed as user data. Version, screen, image, rows and close
 * must follow in that order.
 */
#include "indexed.h"

#include <gif_lib.h>

#include <stdexcept>

namespace framegen {

namespace {

// giflib takes a count below `len` as a write failure.
int appendBytes(GifFileType* gif, const GifByteType* data, int len) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + len);
    return len;
}

}  // namespace

std::vector<std::uint8_t> encodeGif(const IndexedImage& image) {
    std::vector<std::uint8_t> out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, appendBytes, &err);
    if (!gif) throw std::runtime_error("EGifOpen failed");
    EGifSetGifVersion(gif, true);
    GifColorType colors[256];
    for (int i = 0; i < 256; ++i) {
        auto o = static_cast<std::size_t>(i) * 3;
        colors[i] = {image.palette[o], image.palette[o + 1], image.palette[o + 2]};
    }
    ColorMapObject* map = GifMakeMapObject(256, colors);
    // The chain stops at the first failure; with no local map, the image uses the global one.
    bool ok = map && EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<std::size_t>(image.width));
    for (int y = 0; ok && y < image.height; ++y) {
        auto start = image.index.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
        // EGifPutLine takes a mutable row, so the const image is copied first.
        std::copy(start, start + image.width, row.begin());
        ok = EGifPutLine(gif, row.data(), image.width) == GIF_OK;
    }
    // Closing stands before `&& ok` so that it also runs after a failure.
    ok = EGifCloseFile(gif, &err) == GIF_OK && ok;
    GifFreeMapObject(map);
    if (!ok) throw std::runtime_error("GIF encoding failed");
    return out;
}

}  // namespace framegen

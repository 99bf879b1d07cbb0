/*
 * Loads frame and icon pictures and composes them into one RGB sheet that sets the old ones beside
 * the new. The readers return an empty picture on failure, and the sheet leaves the place of an
 * empty frame blank. The layout is worked out first because it fixes the buffer size; then frames
 * are copied in, icons are blended over their grounds, and the sheet and the new frames are
 * encoded as PNG.
 */
#include "contact_sheet.h"

#include "png_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "walker/frames.h"

namespace framegen {

// Decodes the whole file but keeps only its first image. Width, height and rgb are set together,
// so any failure leaves all three empty.
ShownFrame readGifPicture(const std::string& path) {
    ShownFrame f;
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif) return f;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
        const SavedImage& im = gif->SavedImages[0];
        // An image's own colour table takes precedence over the one shared by the whole GIF.
        const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
        const int w = im.ImageDesc.Width, h = im.ImageDesc.Height;
        if (map && w > 0 && h > 0) {
            f.width = w;
            f.height = h;
            f.rgb.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
            for (int i = 0; i < w * h; ++i) {
                // An index beyond the table is held to its last entry: 200 in a table of 128
                // colours reads entry 127.
                const GifColorType& c = map->Colors[std::min<int>(im.RasterBits[i], map->ColorCount - 1)];
                f.rgb.insert(f.rgb.end(), {c.Red, c.Green, c.Blue});
            }
        }
    }
    // Reached on every path once the file is open. It frees the raster and colour tables, so the
    // pixels had to be copied out before this.
    DGifCloseFile(gif, &err);
    return f;
}

PngPicture readPngPicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodePng(bytes);
}

void writeContactSheet(const std::string& path, const SheetPictures& pics) {
    const int gap = 6, pairGap = 24;
    const int cellW = 230, cellH = 350;
    const int pairW = 2 * cellW + gap, bigPairW = 4 * cellW + gap;
    // The wider of ten small pairs and five big ones sets the width, less the gap after the last:
    // max(10 * 490, 5 * 950) - 24 = 4876.
    const int sw = std::max(10 * (pairW + pairGap), 5 * (bigPairW + pairGap)) - pairGap;
    const int rowSmall = 0, rowCycle = cellH + pairGap, rowBig = 2 * (cellH + pairGap);
    const int iconsTop = rowBig + 2 * (2 * cellH + pairGap);
    const bool anyIcons = !pics.iconsBefore.empty() || !pics.iconsAfter.empty();
    // With icons, 2196 + 512 + 18 = 2726 rows; without them the sheet ends at 2172, under the
    // second row of 2x frames.
    const int sh = anyIcons ? iconsTop + 2 * 256 + 3 * gap : iconsTop - pairGap;
    std::vector<std::uint8_t> sheet(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 3, 48);
    // Copies a picture with its top left corner at (ox, oy), cutting off what passes the right or
    // bottom edge. The offsets must not be negative.
    auto blit = [&](const ShownFrame& f, int ox, int oy) {
        for (int y = 0; y < f.height && oy + y < sh; ++y)
            for (int x = 0; x < f.width && ox + x < sw; ++x)
                for (int k = 0; k < 3; ++k)
                    sheet[static_cast<std::size_t>(((oy + y) * sw + ox + x) * 3 + k)] =
                        f.rgb[static_cast<std::size_t>((y * f.width + x) * 3 + k)];
    };
    // Gives null for a frame past the end of its set or without pixels, so callers can skip it and
    // sets may be short.
    auto frameOf = [](const std::vector<ShownFrame>& set, std::size_t k) -> const ShownFrame* {
        return k < set.size() && !set[k].rgb.empty() ? &set[k] : nullptr;
    };
    for (std::size_t k = 0; k < 10; ++k) {
        const int x = static_cast<int>(k) * (pairW + pairGap);
        if (auto* f = frameOf(pics.before[0], k)) blit(*f, x, rowSmall);
        if (auto* f = frameOf(pics.after[0], k)) blit(*f, x + cellW + gap, rowSmall);
        // Five big pairs to a row: frame 7 lands in column 2 of the second row, at x = 1900, y =
        // 748 + 724 = 1472.
        const int bx = static_cast<int>(k % 5) * (bigPairW + pairGap), by = rowBig + static_cast<int>(k / 5) * (2 * cellH + pairGap);
        if (auto* f = frameOf(pics.before[1], k)) blit(*f, bx, by);
        if (auto* f = frameOf(pics.after[1], k)) blit(*f, bx + 2 * cellW + gap, by);
    }
    // The cycles as the walker shows them, old at the left, new at the right.
    for (int i = 0; i < 8; ++i) {
        // The first four places step through the stride and the last four through the stance. The
        // cycle entries are frame numbers, so a frame may appear more than once.
        const auto& cycle = i < 4 ? mekkoro::frames::StrideCycle : mekkoro::frames::StanceCycle;
        auto k = static_cast<std::size_t>(cycle[static_cast<std::size_t>(i % 4)]);
        // Evaluated from the left, so i / 4 is 0 or 1 and the shift is 0 or 24 pixels.
        int group = i / 4 * pairGap;   // between the walk and the sway
        if (auto* f = frameOf(pics.before[0], k)) blit(*f, i * (cellW + gap) + group, rowCycle);
        if (auto* f = frameOf(pics.after[0], k)) blit(*f, (8 + i) * (cellW + gap) + group + 3 * pairGap, rowCycle);
    }
    // RGBA pictures laid over the sheet, enlarged by `zoom`.
    auto over = [&](const PngPicture& p, int x0, int y0, int zoom) {
        if (p.channels != 4) return;
        for (int y = 0; y < p.height * zoom; ++y)
            for (int x = 0; x < p.width * zoom && x0 + x < sw; ++x) {
                // Integer division repeats each source pixel zoom times both ways: at zoom 8,
                // columns 0 to 7 all read source column 0.
                const std::uint8_t* s = &p.pixels[static_cast<std::size_t>(((y / zoom) * p.width + x / zoom) * 4)];
                std::uint8_t* d = &sheet[static_cast<std::size_t>(((y0 + y) * sw + x0 + x) * 3)];
                // Blends by alpha, with 127 added to round to nearest: 200 at alpha 128 over 48
                // gives (25600 + 6096 + 127) / 255 = 124. Alpha 0 keeps the ground and 255
                // replaces it.
                for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>((s[k] * s[3] + d[k] * (255 - s[3]) + 127) / 255);
            }
    };
    if (anyIcons) {
        const int light = iconsTop + 256 + gap;
        // The light ground has to be painted before the icons, which blend with whatever is
        // already on the sheet.
        for (int y = light; y < sh; ++y) std::fill_n(sheet.begin() + static_cast<std::ptrdiff_t>(y * sw * 3), sw * 3, 200);
        for (int band = 0; band < 2; ++band) {
            int x = gap;
            const int y = iconsTop + band * (256 + 2 * gap);
            for (const auto* set : {&pics.iconsBefore, &pics.iconsAfter}) {
                for (const PngPicture& icon : *set) {
                    // Stands icons of different heights on a common bottom line, 256 pixels below
                    // the top of the band.
                    over(icon, x, y + 256 - icon.height, 1);
                    x += icon.width + 4 * gap;
                }
                for (const PngPicture& icon : *set)
                    if (icon.width > 0 && icon.width <= 32) {
                        // Brings small icons to 256 pixels wide: zoom 16 for a width of 16, zoom 8
                        // for 32.
                        over(icon, x, y, 256 / icon.width);
                        x += 256 + 4 * gap;
                    }
                x += 4 * pairGap;
            }
        }
    }
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A bare file name has an empty parent path, and there is then no directory to create.
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    writeFile(path, encodePng(sw, sh, sheet));
    for (int set = 0; set < 2; ++set)
        for (std::size_t f = 0; f < pics.after[set].size(); ++f) {
            const ShownFrame& fr = pics.after[set][f];
            writeFile((dir / ("frame-" + std::to_string(f) + (set ? "@2x" : "") + ".png")).string(),
                      encodePng(fr.width, fr.height, fr.rgb));
        }
}

}  // namespace framegen

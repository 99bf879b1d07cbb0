#include "contact_sheet.h"

#include "png_file.h"

#include <algorithm>
#include <filesystem>

#include "walker/frames.h"

namespace framegen {

ShownFrame halfSize(const ShownFrame& f) {
    ShownFrame h;
    h.width = f.width / 2;
    h.height = f.height / 2;
    h.rgb.resize(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height) * 3);
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x)
            for (int k = 0; k < 3; ++k) {
                int s = 0;
                for (int v = 0; v < 2; ++v)
                    for (int u = 0; u < 2; ++u)
                        s += f.rgb[static_cast<std::size_t>(((2 * y + v) * f.width + 2 * x + u) * 3 + k)];
                h.rgb[static_cast<std::size_t>((y * h.width + x) * 3 + k)] = static_cast<std::uint8_t>((s + 2) / 4);
            }
    return h;
}

void writeContactSheet(const std::string& path, const std::vector<ShownFrame>& design,
                       const std::vector<ShownFrame>& doubled, const std::vector<PngPicture>& icons) {
    const int gap = 6;
    std::vector<ShownFrame> halves;
    for (const ShownFrame& f : doubled) halves.push_back(halfSize(f));
    const int cell = design.empty() ? 230 : design[0].width, cellH = design.empty() ? 350 : design[0].height;
    const int bigW = doubled.empty() ? 0 : doubled[0].width, bigH = doubled.empty() ? 0 : doubled[0].height;
    const int count = static_cast<int>(std::max(design.size(), doubled.size()));
    const int sw = std::max({count * (cell + gap), 16 * (cell + gap) + 3 * gap, count * (bigW + gap)}) - gap;
    const int rows[4] = {0, cellH + gap, 2 * (cellH + gap), 3 * (cellH + gap) + gap};
    const int iconsTop = rows[3] + (doubled.empty() ? 0 : bigH + gap);
    const int sh = icons.empty() ? iconsTop - gap : iconsTop + 2 * 256 + 3 * gap;
    std::vector<std::uint8_t> sheet(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 3, 48);
    auto blit = [&](const ShownFrame& f, int ox, int oy) {
        for (int y = 0; y < f.height && oy + y < sh; ++y)
            for (int x = 0; x < f.width && ox + x < sw; ++x)
                for (int k = 0; k < 3; ++k)
                    sheet[static_cast<std::size_t>(((oy + y) * sw + ox + x) * 3 + k)] =
                        f.rgb[static_cast<std::size_t>((y * f.width + x) * 3 + k)];
    };
    for (std::size_t f = 0; f < design.size(); ++f) blit(design[f], static_cast<int>(f) * (cell + gap), rows[0]);
    for (std::size_t f = 0; f < halves.size(); ++f) blit(halves[f], static_cast<int>(f) * (cell + gap), rows[1]);
    for (int i = 0; i < 8; ++i) {
        const auto& cycle = i < 4 ? mekkoro::frames::StrideCycle : mekkoro::frames::StanceCycle;
        auto k = static_cast<std::size_t>(cycle[static_cast<std::size_t>(i % 4)]);
        int group = i / 4 * gap;   // a gap between the walk and the sway
        if (k < design.size()) blit(design[k], i * (cell + gap) + group, rows[2]);
        if (k < halves.size()) blit(halves[k], (8 + i) * (cell + gap) + group + 2 * gap, rows[2]);
    }
    for (std::size_t f = 0; f < doubled.size(); ++f) blit(doubled[f], static_cast<int>(f) * (bigW + gap), rows[3]);
    // RGBA pictures laid over the sheet, enlarged by `zoom`.
    auto over = [&](const PngPicture& p, int x0, int y0, int zoom) {
        for (int y = 0; y < p.height * zoom; ++y)
            for (int x = 0; x < p.width * zoom && x0 + x < sw; ++x) {
                const std::uint8_t* s = &p.pixels[static_cast<std::size_t>(((y / zoom) * p.width + x / zoom) * 4)];
                std::uint8_t* d = &sheet[static_cast<std::size_t>(((y0 + y) * sw + x0 + x) * 3)];
                for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>((s[k] * s[3] + d[k] * (255 - s[3]) + 127) / 255);
            }
    };
    if (!icons.empty()) {
        const int light = iconsTop + 256 + gap;
        for (int y = light; y < sh; ++y) std::fill_n(sheet.begin() + static_cast<std::ptrdiff_t>(y * sw * 3), sw * 3, 200);
        for (int band = 0; band < 2; ++band) {
            int x = gap, y = iconsTop + band * (256 + 2 * gap);
            for (const PngPicture& icon : icons) {
                over(icon, x, y + 256 - icon.height, 1);
                x += icon.width + 4 * gap;
            }
            for (const PngPicture& icon : icons)
                if (icon.width <= 32) {
                    over(icon, x, y, 256 / icon.width);
                    x += 256 + 4 * gap;
                }
        }
    }
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    writeFile(path, encodePng(sw, sh, sheet));
    for (std::size_t f = 0; f < design.size(); ++f)
        writeFile((dir / ("frame-" + std::to_string(f) + ".png")).string(),
                  encodePng(design[f].width, design[f].height, design[f].rgb));
    for (std::size_t f = 0; f < doubled.size(); ++f)
        writeFile((dir / ("frame-" + std::to_string(f) + "@2x.png")).string(),
                  encodePng(doubled[f].width, doubled[f].height, doubled[f].rgb));
}

}  // namespace framegen

// framegen OUTDIR [--sheet FILE] [--threads N] [--only frames|icons]
// Renders the robot's ten frames, the window icon and the desktop icons
// into OUTDIR (frames/0.gif ... frames/9.gif, icon.ico, icons/mekkoro-16.png
// ... icons/mekkoro-256.png) and a contact sheet for review.
#include "desktop_icon.h"
#include "indexed.h"
#include "png_file.h"
#include "render.h"

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#ifndef FRAMEGEN_DEFAULT_SHEET
#define FRAMEGEN_DEFAULT_SHEET "contact-sheet.png"
#endif

namespace {

using namespace framegen;

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

std::vector<std::uint8_t> toRgb(const IndexedImage& im) {
    std::vector<std::uint8_t> rgb(im.index.size() * 3);
    for (std::size_t i = 0; i < im.index.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) rgb[i * 3 + k] = im.palette[im.index[i] * 3U + k];
    return rgb;
}

// The 16-pixel window icon as an opaque PNG, for the desktop's smallest size.
PngPicture windowIconPng() {
    PngPicture pic{16, 16, 4, {}};
    for (const auto& row : iconPixels())
        for (std::uint8_t index : row) {
            std::uint32_t c = kWindowsPalette16[index];
            pic.pixels.insert(pic.pixels.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                                 static_cast<std::uint8_t>(c), 255});
        }
    return pic;
}

// Pixels of a sheet, 3 bytes each, with RGBA pictures laid over them.
struct Sheet {
    int w, h;
    std::vector<std::uint8_t> rgb;
    void fill(int x0, int y0, int w0, int h0, std::uint8_t v) {
        for (int y = y0; y < y0 + h0; ++y)
            std::fill_n(rgb.begin() + (y * w + x0) * 3, w0 * 3, v);
    }
    void over(const PngPicture& p, int x0, int y0, int zoom = 1) {
        for (int y = 0; y < p.height * zoom; ++y)
            for (int x = 0; x < p.width * zoom; ++x) {
                const std::uint8_t* s = &p.pixels[static_cast<std::size_t>(((y / zoom) * p.width + x / zoom) * 4)];
                std::uint8_t* d = &rgb[static_cast<std::size_t>(((y0 + y) * w + x0 + x) * 3)];
                for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>((s[k] * s[3] + d[k] * (255 - s[3]) + 127) / 255);
            }
    }
};

// All ten frames in a row; below, the walking cycle of the strides and,
// after a gap, the sway of the stance; at the bottom the icons at their own sizes on a
// dark and a light ground, and the 16 and 32 pixel ones enlarged.
void writeSheet(const std::string& path, const std::vector<std::vector<std::uint8_t>>& frames,
                const std::vector<PngPicture>& icons) {
    const int gap = 6, fw = kFrameWidth, fh = kFrameHeight;
    const int top = 2 * (fh + gap);
    const int sw = kFrameCount * fw + (kFrameCount - 1) * gap, sh = icons.empty() ? top - gap : top + 2 * 256 + 3 * gap;
    Sheet sheetPic{sw, sh, std::vector<std::uint8_t>(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 3, 48)};
    auto& sheet = sheetPic.rgb;
    auto blit = [&](int frame, int col, int row) {
        int ox = col * (fw + gap), oy = row * (fh + gap);
        const auto& src = frames[static_cast<std::size_t>(frame)];
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x)
                for (int k = 0; k < 3; ++k)
                    sheet[static_cast<std::size_t>(((oy + y) * sw + ox + x) * 3 + k)] =
                        src[static_cast<std::size_t>((y * fw + x) * 3 + k)];
    };
    for (int f = 0; f < kFrameCount; ++f) blit(f, f, 0);
    for (int i = 0; i < 4; ++i) {
        blit(mekkoro::frames::StrideCycle[static_cast<std::size_t>(i)], i, 1);
        blit(mekkoro::frames::StanceCycle[static_cast<std::size_t>(i)], i + 5, 1);
    }
    if (!icons.empty()) {
        sheetPic.fill(0, top + 256 + gap, sw, sh - (top + 256 + gap), 200);
        for (int band = 0; band < 2; ++band) {
            int x = gap, y = top + band * (256 + 2 * gap);
            for (const PngPicture& icon : icons) {
                sheetPic.over(icon, x, y + 256 - icon.height);
                x += icon.width + 4 * gap;
            }
            for (const PngPicture& icon : icons)
                if (icon.width <= 32) {
                    int zoom = 256 / icon.width;
                    sheetPic.over(icon, x, y, zoom);
                    x += 256 + 4 * gap;
                }
        }
    }
    writeFile(path, encodePng(sw, sh, sheet));
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    for (int f = 0; f < kFrameCount; ++f)
        writeFile((dir / ("frame-" + std::to_string(f) + ".png")).string(),
                  encodePng(fw, fh, frames[static_cast<std::size_t>(f)]));
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [--sheet FILE] [--threads N] [--only frames|icons]\n", argv[0]);
        return 2;
    }
    std::filesystem::path outDir = argv[1];
    std::string sheet = FRAMEGEN_DEFAULT_SHEET;
    std::string only;
    RenderOptions options;
    options.threads = usableCores();
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--sheet") sheet = argv[i + 1];
        else if (key == "--threads") options.threads = std::max(1, std::atoi(argv[i + 1]));
        else if (key == "--only" && (std::string(argv[i + 1]) == "frames" || std::string(argv[i + 1]) == "icons"))
            only = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }

    std::error_code ec;
    std::filesystem::create_directories(outDir / "frames", ec);
    std::filesystem::create_directories(outDir / "icons", ec);
    auto start = std::chrono::steady_clock::now();
    std::vector<std::vector<std::uint8_t>> shown;
    for (int f = 0; f < kFrameCount && only != "icons"; ++f) {
        auto t0 = std::chrono::steady_clock::now();
        RgbImage rgb = renderFrame(f, options);
        double renderTime = seconds(t0);
        IndexedImage indexed = quantize(rgb);
        std::size_t black = 0;
        for (std::uint8_t i : indexed.index) {
            const std::uint8_t* c = &indexed.palette[i * 3U];
            black += c[0] <= 4 && c[1] <= 4 && c[2] <= 4;
        }
        auto path = outDir / "frames" / (std::to_string(f) + ".gif");
        if (!writeFile(path.string(), encodeGif(indexed))) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("frame %d: render %.2f s, black %.1f %%\n", f, renderTime,
                    100.0 * static_cast<double>(black) / static_cast<double>(indexed.index.size()));
        shown.push_back(toRgb(indexed));
    }
    if (!writeFile((outDir / "icon.ico").string(), iconFile())) {
        std::fprintf(stderr, "cannot write the icon\n");
        return 1;
    }
    std::printf("all frames in %.2f s on %d threads\n", seconds(start), options.threads);

    std::vector<PngPicture> icons;
    if (only != "frames") {
        auto t0 = std::chrono::steady_clock::now();
        icons.push_back(windowIconPng());
        for (PngPicture& icon : renderDesktopIcons(options.threads)) icons.push_back(std::move(icon));
        for (const PngPicture& icon : icons) {
            auto path = outDir / "icons" / ("mekkoro-" + std::to_string(icon.width) + ".png");
            if (!writeFile(path.string(), encodePng(icon))) {
                std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
                return 1;
            }
        }
        std::printf("icons in %.2f s\n", seconds(t0));
    }
    if (!sheet.empty() && (shown.size() == kFrameCount || only == "icons")) {
        if (shown.size() != kFrameCount) shown.assign(kFrameCount, std::vector<std::uint8_t>(kFrameWidth * kFrameHeight * 3, 0));
        writeSheet(sheet, shown, icons);
        std::printf("contact sheet: %s\n", sheet.c_str());
    }
    return 0;
}

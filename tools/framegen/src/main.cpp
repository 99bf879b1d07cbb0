// framegen OUTDIR [--sheet FILE] [--threads N]
// Renders the robot's ten frames and the window icon into OUTDIR
// (frames/0.gif ... frames/9.gif, icon.ico) and a contact sheet for review.
#include "indexed.h"
#include "png.h"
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

// All ten frames in a row; below, the walking cycle of the strides and,
// after a gap, the sway of the stance.
void writeSheet(const std::string& path, const std::vector<std::vector<std::uint8_t>>& frames) {
    const int gap = 6, fw = kFrameWidth, fh = kFrameHeight;
    const int sw = kFrameCount * fw + (kFrameCount - 1) * gap, sh = 2 * fh + gap;
    std::vector<std::uint8_t> sheet(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 3, 48);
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
        std::fprintf(stderr, "usage: %s OUTDIR [--sheet FILE] [--threads N]\n", argv[0]);
        return 2;
    }
    std::filesystem::path outDir = argv[1];
    std::string sheet = FRAMEGEN_DEFAULT_SHEET;
    RenderOptions options;
    options.threads = usableCores();
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--sheet") sheet = argv[i + 1];
        else if (key == "--threads") options.threads = std::max(1, std::atoi(argv[i + 1]));
        else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }

    std::error_code ec;
    std::filesystem::create_directories(outDir / "frames", ec);
    auto start = std::chrono::steady_clock::now();
    std::vector<std::vector<std::uint8_t>> shown;
    for (int f = 0; f < kFrameCount; ++f) {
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
    if (!sheet.empty()) {
        writeSheet(sheet, shown);
        std::printf("contact sheet: %s\n", sheet.c_str());
    }
    return 0;
}

// framegen OUTDIR [--sheet FILE] [--threads N] [--only frames|icons]
// Renders the robot's ten frames, the same ten for 2x screens, the window
// icon and the desktop icons into OUTDIR (frames/0.gif ... frames/9.gif,
// frames/0@2x.gif ... frames/9@2x.gif, icon.ico, icons/mekkoro-16.png ...
// icons/mekkoro-256.png) and a contact sheet for review.
#include "contact_sheet.h"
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

ShownFrame shownFrame(const IndexedImage& im) {
    ShownFrame f;
    f.width = im.width;
    f.height = im.height;
    f.rgb.resize(im.index.size() * 3);
    for (std::size_t i = 0; i < im.index.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) f.rgb[i * 3 + k] = im.palette[im.index[i] * 3U + k];
    return f;
}

// One set of frame files: the design frames or those for 2x screens.
struct FrameFiles {
    const char* suffix;   // after the frame's index in its file name
    RenderOptions options;
};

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
    const FrameFiles sets[] = {{"", designFrameOptions(options.threads)},
                               {"@2x", doubleFrameOptions(options.threads)}};
    std::vector<ShownFrame> shown[2];
    for (int set = 0; set < 2 && only != "icons"; ++set) {
        auto setStart = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrameCount; ++f) {
            auto t0 = std::chrono::steady_clock::now();
            RgbImage rgb = renderFrame(f, sets[set].options);
            double renderTime = seconds(t0);
            IndexedImage indexed = quantize(rgb);
            std::size_t black = 0;
            for (std::uint8_t i : indexed.index) {
                const std::uint8_t* c = &indexed.palette[i * 3U];
                black += c[0] <= 4 && c[1] <= 4 && c[2] <= 4;
            }
            std::string name = std::to_string(f) + sets[set].suffix + ".gif";
            auto path = outDir / "frames" / name;
            if (!writeFile(path.string(), encodeGif(indexed))) {
                std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
                return 1;
            }
            std::printf("frame %s: render %.2f s, black %.1f %%\n", name.c_str(), renderTime,
                        100.0 * static_cast<double>(black) / static_cast<double>(indexed.index.size()));
            shown[set].push_back(shownFrame(indexed));
        }
        std::printf("frames%s in %.2f s\n", sets[set].suffix, seconds(setStart));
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
    if (!sheet.empty()) {
        writeContactSheet(sheet, shown[0], shown[1], icons);
        std::printf("contact sheet: %s\n", sheet.c_str());
    }
    return 0;
}

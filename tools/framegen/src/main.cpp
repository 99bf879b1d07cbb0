// framegen OUTDIR [--sheet FILE] [--threads N] [--only frames|icons]
// Renders the robot's ten frames for 2x screens, the design frames reduced
// from them, the window icon and the desktop icons into OUTDIR
// (frames/0.gif ... frames/9.gif, frames/0@2x.gif ... frames/9@2x.gif,
// icon.ico, icons/mekkoro-16.png ... icons/mekkoro-256.png) and a contact
// sheet that sets the files found in OUTDIR before the run beside the new.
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
// A build can define its own path; this one is relative to the working directory.
#define FRAMEGEN_DEFAULT_SHEET "contact-sheet.png"
#endif

namespace {

using namespace framegen;

// Counts the cores in the process's affinity mask, so a run pinned to 2 of 16 cores starts with 2
// threads. The fallback may report 0 when the count is unknown, hence the floor of 1.
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

// Turns the indices back into RGB, so that the sheet shows the reduced colours and the dithering
// of the GIF, not the smoother render.
ShownFrame shownFrame(const IndexedImage& im) {
    ShownFrame f;
    f.width = im.width;
    f.height = im.height;
    f.rgb.resize(im.index.size() * 3);
    // Index 5, for instance, takes palette bytes 15, 16 and 17.
    for (std::size_t i = 0; i < im.index.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) f.rgb[i * 3 + k] = im.palette[im.index[i] * 3U + k];
    return f;
}

// The two sets of frame files, by what follows the index in their names.
const char* const kSetSuffix[2] = {"", "@2x"};

// The 16-pixel window icon as an opaque PNG, for the desktop's smallest size.
PngPicture windowIconPng() {
    PngPicture pic{16, 16, 4, {}};
    for (const auto& row : iconPixels())
        for (std::uint8_t index : row) {
            // The entry is 0xRRGGBB: 0x800000 gives the bytes 128, 0, 0, then alpha 255.
            std::uint32_t c = kWindowsPalette16[index];
            pic.pixels.insert(pic.pixels.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                                 static_cast<std::uint8_t>(c), 255});
        }
    return pic;
}

// The steady clock keeps a change of the system time out of the measurement.
double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// Reads the old pictures, then renders and writes, and sets both side by side last. Returns 2 for
// a bad command line and 1 when an output file cannot be written.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [--sheet FILE] [--threads N] [--only frames|icons]\n", argv[0]);
        return 2;
    }
    std::filesystem::path outDir = argv[1];
    std::string sheet = FRAMEGEN_DEFAULT_SHEET;
    std::string only;
    int threads = usableCores();
    // Options come as key and value pairs. A thread count that is not a number becomes 0 in atoi
    // and is raised to 1; an --only value other than the two named ends up in the error branch.
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--sheet") sheet = argv[i + 1];
        else if (key == "--threads") threads = std::max(1, std::atoi(argv[i + 1]));
        else if (key == "--only" && (std::string(argv[i + 1]) == "frames" || std::string(argv[i + 1]) == "icons"))
            only = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }

    // With an error code these calls do not throw; a folder that could not be made shows up later,
    // when a file is written into it.
    std::error_code ec;
    std::filesystem::create_directories(outDir / "frames", ec);
    std::filesystem::create_directories(outDir / "icons", ec);
    auto start = std::chrono::steady_clock::now();
    auto framePath = [&](int f, int set) { return outDir / "frames" / (std::to_string(f) + kSetSuffix[set] + ".gif"); };
    auto iconPath = [&](int size) { return outDir / "icons" / ("mekkoro-" + std::to_string(size) + ".png"); };
    // What the files showed before this run, for the sheet.
    SheetPictures sheetPictures;
    // Must run before the loops below, which write to the same paths. An empty sheet name skips
    // this and the sheet itself.
    if (!sheet.empty()) {
        for (int set = 0; set < 2; ++set)
            for (int f = 0; f < kFrameCount; ++f) sheetPictures.before[set].push_back(readGifPicture(framePath(f, set).string()));
        // The 16-pixel icon first, then kDesktopIconSizes in order: iconsAfter is filled the same
        // way, so equal positions mean equal sizes.
        sheetPictures.iconsBefore.push_back(readPngPicture(iconPath(16).string()));
        for (int size : kDesktopIconSizes) sheetPictures.iconsBefore.push_back(readPngPicture(iconPath(size).string()));
    }
    for (int f = 0; f < kFrameCount && only != "icons"; ++f) {
        auto t0 = std::chrono::steady_clock::now();
        FramePictures pictures = renderFramePictures(f, threads);
        std::printf("frame %d: render %.2f s\n", f, seconds(t0));
        for (int set = 0; set < 2; ++set) {
            // Set 0 is the design size and set 1 the doubled one, matching kSetSuffix.
            IndexedImage indexed = quantize(set == 0 ? pictures.design : pictures.doubled);
            std::size_t black = 0;
            for (std::uint8_t i : indexed.index) {
                const std::uint8_t* c = &indexed.palette[i * 3U];
                // Each comparison adds 0 or 1; the limit of 4 is the one quantize uses for the
                // backdrop.
                black += c[0] <= 4 && c[1] <= 4 && c[2] <= 4;
            }
            auto path = framePath(f, set);
            if (!writeFile(path.string(), encodeGif(indexed))) {
                std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
                return 1;
            }
            std::printf("  %s: black %.1f %%\n", path.filename().string().c_str(),
                        100.0 * static_cast<double>(black) / static_cast<double>(indexed.index.size()));
            // Added in frame order, so that position f matches position f in `before`. With --only
            // icons these lists stay empty.
            sheetPictures.after[set].push_back(shownFrame(indexed));
        }
    }
    // Does not depend on `only`: the window icon is written on every run that gets here.
    if (!writeFile((outDir / "icon.ico").string(), iconFile())) {
        std::fprintf(stderr, "cannot write the icon\n");
        return 1;
    }
    std::printf("all frames in %.2f s on %d threads\n", seconds(start), threads);

    // A reference, so what is pushed here is already in place for the sheet.
    std::vector<PngPicture>& icons = sheetPictures.iconsAfter;
    if (only != "frames") {
        auto t0 = std::chrono::steady_clock::now();
        icons.push_back(windowIconPng());
        // The loop keeps the returned array alive to its end, so its pictures can be moved out
        // instead of copied.
        for (PngPicture& icon : renderDesktopIcons(threads)) icons.push_back(std::move(icon));
        for (const PngPicture& icon : icons) {
            // The width alone picks the file name: 48 gives mekkoro-48.png.
            auto path = iconPath(icon.width);
            if (!writeFile(path.string(), encodePng(icon))) {
                std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
                return 1;
            }
        }
        std::printf("icons in %.2f s\n", seconds(t0));
    }
    if (!sheet.empty()) {
        writeContactSheet(sheet, sheetPictures);
        std::printf("contact sheet: %s\n", sheet.c_str());
    }
    return 0;
}

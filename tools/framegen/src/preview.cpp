// Developer aid: renders frames straight to PNG, skipping the palette step.
// framegen-preview DIR [FRAME|-1]: DIR/previewK@2x.png and the design
// frame reduced from it, DIR/previewK.png.
#include "png_file.h"
#include "render.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    using namespace framegen;
    std::string dir = argc > 1 ? argv[1] : ".";
    // Any negative number means all frames; text that is not a number becomes 0 and picks frame 0.
    int only = argc > 2 ? std::atoi(argv[2]) : -1;
    // May be 0 when the core count is unknown; renderFrame raises it to 1. FRAMEGEN_THREADS takes
    // precedence.
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    if (const char* t = std::getenv("FRAMEGEN_THREADS")) threads = std::max(1, std::atoi(t));
    for (int f = 0; f < kFrameCount; ++f) {
        if (only >= 0 && f != only) continue;
        FramePictures pictures = renderFramePictures(f, threads);
        for (const RgbImage* img : {&pictures.design, &pictures.doubled}) {
            // The address tells which of the two pictures this is, and so which suffix it gets.
            bool doubled = img == &pictures.doubled;
            std::string name = dir + "/preview" + std::to_string(f) + (doubled ? "@2x" : "") + ".png";
            writeFile(name, encodePng(img->width, img->height, img->rgb));
            int black = 0;
            // Counts pixels with the backdrop's limit of 4 in each component.
            for (std::size_t i = 0; i < img->rgb.size(); i += 3)
                black += img->rgb[i] <= 4 && img->rgb[i + 1] <= 4 && img->rgb[i + 2] <= 4;
            // Starting with 100.0 makes the whole division floating-point.
            std::printf("frame %d%s black %.1f%%\n", f, doubled ? "@2x" : "", 100.0 * black / (img->width * img->height));
        }
    }
}

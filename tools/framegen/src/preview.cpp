// Developer aid: renders frames straight to PNG, skipping the palette step.
// framegen-preview DIR [FRAME|-1] [2x]
#include "png_file.h"
#include "render.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    using namespace framegen;
    std::string dir = argc > 1 ? argv[1] : ".";
    int only = argc > 2 ? std::atoi(argv[2]) : -1;
    bool doubled = argc > 3 && std::string(argv[3]) == "2x";
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    RenderOptions opt = doubled ? doubleFrameOptions(threads) : designFrameOptions(threads);
    for (int f = 0; f < kFrameCount; ++f) {
        if (only >= 0 && f != only) continue;
        RgbImage img = renderFrame(f, opt);
        std::string name = dir + "/preview" + std::to_string(f) + (doubled ? "@2x" : "") + ".png";
        writeFile(name, encodePng(img.width, img.height, img.rgb));
        int black = 0;
        for (std::size_t i = 0; i < img.rgb.size(); i += 3)
            black += img.rgb[i] <= 4 && img.rgb[i + 1] <= 4 && img.rgb[i + 2] <= 4;
        std::printf("frame %d black %.1f%%\n", f, 100.0 * black / (img.width * img.height));
    }
}

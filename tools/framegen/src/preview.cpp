// Developer aid: renders frames straight to PNG, skipping the palette step.
#include "png_file.h"
#include "render.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    using namespace framegen;
    std::string dir = argc > 1 ? argv[1] : ".";
    RenderOptions opt;
    opt.threads = static_cast<int>(std::thread::hardware_concurrency());
    if (argc > 3) opt.samplesPerAxis = std::atoi(argv[3]);
    int only = argc > 2 ? std::atoi(argv[2]) : -1;
    int sw = kFrameWidth * 5, sh = kFrameHeight * 2;
    std::vector<std::uint8_t> sheet(static_cast<size_t>(sw * sh * 3), 40);
    for (int f = 0; f < kFrameCount; ++f) {
        if (only >= 0 && f != only) continue;
        RgbImage img = renderFrame(f, opt);
        writeFile(dir + "/preview" + std::to_string(f) + ".png", encodePng(img.width, img.height, img.rgb));
        int black = 0, top = -1, bottom = -1;
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) {
                const std::uint8_t* p = &img.rgb[static_cast<size_t>((y * kFrameWidth + x) * 3)];
                bool dark = p[0] <= 4 && p[1] <= 4 && p[2] <= 4;
                black += dark;
                if (!dark && p[0] + p[1] + p[2] > 60) {
                    if (top < 0) top = y;
                    bottom = y;
                }
            }
        std::printf("frame %d black %.1f%% rows %d..%d\n", f, 100.0 * black / (kFrameWidth * kFrameHeight), top, bottom);
        int ox = (f % 5) * kFrameWidth, oy = (f / 5) * kFrameHeight;
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x)
                for (int k = 0; k < 3; ++k)
                    sheet[static_cast<size_t>(((oy + y) * sw + ox + x) * 3 + k)] =
                        img.rgb[static_cast<size_t>((y * kFrameWidth + x) * 3 + k)];
    }
    writeFile(dir + "/sheet.png", encodePng(sw, sh, sheet));
}

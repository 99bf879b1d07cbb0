// framegen-stats DIR: figures of the light in the frame files DIR/frames/K.gif
// and K@2x.gif, as the palette shows them, one line a frame:
//   clipped   share of the robot's pixels with every channel >= 245
//   mean      the robot's mean red, green, blue
//   far r/g b/g  white balance of the robot's side away from the cannon
//             (the left 40 % of the picture)
//   near r/g  the same ratio where the cannon's light falls on the thighs
//   specks    lit pixels whose four neighbours are black, and black
//             pixels whose four neighbours are lit: a frayed edge
// The robot is every pixel that is not backdrop (some channel above 4).
#include "contact_sheet.h"
#include "render.h"

#include <cstdio>
#include <string>

namespace {

using framegen::ShownFrame;

bool lit(const ShownFrame& f, int x, int y) {
    if (x < 0 || y < 0 || x >= f.width || y >= f.height) return false;
    const std::uint8_t* c = &f.rgb[static_cast<std::size_t>((y * f.width + x) * 3)];
    return c[0] > 4 || c[1] > 4 || c[2] > 4;
}

struct Region {
    double r = 0, g = 0, b = 0;
    long n = 0;
    void add(const std::uint8_t* c) {
        r += c[0];
        g += c[1];
        b += c[2];
        ++n;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR (holding frames/K.gif and frames/K@2x.gif)\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::printf("%-7s %8s %17s %13s %8s %7s\n", "frame", "clipped", "mean r g b", "far r/g b/g", "near r/g", "specks");
    for (const char* suffix : {"", "@2x"})
        for (int k = 0; k < framegen::kFrameCount; ++k) {
            const std::string name = std::to_string(k) + suffix;
            ShownFrame f = framegen::readGifPicture(dir + "/frames/" + name + ".gif");
            if (f.width == 0) {
                std::fprintf(stderr, "cannot read %s/frames/%s.gif\n", dir.c_str(), name.c_str());
                return 1;
            }
            Region robot, far, near;
            long clipped = 0, specks = 0;
            for (int y = 0; y < f.height; ++y)
                for (int x = 0; x < f.width; ++x) {
                    const std::uint8_t* c = &f.rgb[static_cast<std::size_t>((y * f.width + x) * 3)];
                    const bool on = lit(f, x, y);
                    const int around = lit(f, x - 1, y) + lit(f, x + 1, y) + lit(f, x, y - 1) + lit(f, x, y + 1);
                    specks += (on && around == 0) || (!on && around == 4);
                    if (!on) continue;
                    robot.add(c);
                    clipped += c[0] >= 245 && c[1] >= 245 && c[2] >= 245;
                    if (x * 10 < f.width * 4) far.add(c);
                    if (x * 100 >= f.width * 60 && x * 100 < f.width * 76 && y * 100 >= f.height * 48 &&
                        y * 100 < f.height * 80)
                        near.add(c);
                }
            const double n = static_cast<double>(robot.n);
            std::printf("%-7s %7.1f%% %5.0f %5.0f %5.0f %6.3f %6.3f %8.3f %7ld\n", name.c_str(), 100.0 * clipped / n,
                        robot.r / n, robot.g / n, robot.b / n, far.r / far.g, far.b / far.g, near.r / near.g, specks);
        }
    return 0;
}

#include "indexed.h"

namespace framegen {

const std::array<std::uint32_t, 16> kWindowsPalette16 = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

std::array<std::array<std::uint8_t, 16>, 16> iconPixels() {
    // Palette digits: 0 black, 1 dark red, 4 dark blue, 6 teal, 7 light grey,
    // 8 dark grey, 9 red, B yellow, F white. A round grey face ringed in
    // dark blue and teal, yellow-rimmed white eyes, on a dark red square.
    static const char* const rows[16] = {
        "9911144444411199",
        "9114466666644119",
        "1146677777766411",
        "1467777777777641",
        "146BBB7777BBB641",
        "46BFFFB77BFFFB64",
        "46BF00B77B00FB64",
        "46BF00B77B00FB64",
        "467BBB7777BBB764",
        "4677777777777764",
        "4677770000777764",
        "1468777777778641",
        "1467888888887641",
        "1146677777766411",
        "9114466666644119",
        "9911144444411199",
    };
    std::array<std::array<std::uint8_t, 16>, 16> px{};
    for (std::size_t y = 0; y < 16; ++y)
        for (std::size_t x = 0; x < 16; ++x) {
            char c = rows[y][x];
            px[y][x] = static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
        }
    return px;
}

namespace {

void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put16(v, x & 0xFFFFU);
    put16(v, x >> 16);
}

}  // namespace

std::vector<std::uint8_t> iconFile() {
    std::vector<std::uint8_t> f;
    // Icon directory: reserved, type 1 (icon), one image.
    put16(f, 0);
    put16(f, 1);
    put16(f, 1);
    // Directory entry: 16 x 16, 16 colours, 1 plane, 4 bits, 296 bytes at 22.
    f.insert(f.end(), {16, 16, 16, 0});
    put16(f, 1);
    put16(f, 4);
    put32(f, 296);
    put32(f, 22);
    // BITMAPINFOHEADER; the height counts the colour bits and the mask.
    put32(f, 40);
    put32(f, 16);
    put32(f, 32);
    put16(f, 1);
    put16(f, 4);
    put32(f, 0);        // no compression
    put32(f, 128 + 64); // colour bits and mask
    put32(f, 0);
    put32(f, 0);
    put32(f, 0);
    put32(f, 0);
    for (std::uint32_t c : kWindowsPalette16) {
        f.push_back(static_cast<std::uint8_t>(c));        // blue
        f.push_back(static_cast<std::uint8_t>(c >> 8));   // green
        f.push_back(static_cast<std::uint8_t>(c >> 16));  // red
        f.push_back(0);
    }
    // Colour bits, bottom row first, high nibble is the left pixel.
    auto px = iconPixels();
    for (int y = 15; y >= 0; --y)
        for (std::size_t x = 0; x < 16; x += 2) {
            const auto& row = px[static_cast<std::size_t>(y)];
            f.push_back(static_cast<std::uint8_t>((row[x] << 4) | row[x + 1]));
        }
    // AND mask: 16 rows of 32 bits, all clear, so every pixel is opaque.
    f.insert(f.end(), 64, 0);
    return f;
}

}  // namespace framegen

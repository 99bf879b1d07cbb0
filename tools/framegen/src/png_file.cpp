/*
 * Converts between PngPicture and PNG bytes in memory through libpng. Encoding collects the output
 * in a vector through appendBytes; decoding feeds libpng from a Reader that remembers its
 * position. A libpng error jumps back to the setjmp in the running function, which frees the
 * libpng structures and returns an empty result.
 */
#include "png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace framegen {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Without a flush function libpng would use its own, which expects the io pointer to be a FILE,
// not a vector.
void noFlush(png_structp) {}

// Borrows the bytes, which must outlive the decoding; `pos` is the next unread one.
struct Reader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos = 0;
};

void readBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to decodePng's setjmp, so the copy below never runs past
    // the end.
    if (r->pos + n > r->bytes->size()) png_error(png, "truncated");
    std::memcpy(data, r->bytes->data() + r->pos, n);
    r->pos += n;
}

}  // namespace

// The pixel count must match exactly: a 2 x 2 RGBA picture needs 16 bytes. Otherwise the result is
// empty and libpng is not started.
std::vector<std::uint8_t> encodePng(const PngPicture& pic) {
    std::vector<std::uint8_t> out;
    if (pic.width <= 0 || pic.height <= 0 || (pic.channels != 3 && pic.channels != 4) ||
        pic.pixels.size() != static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height) *
                                 static_cast<std::size_t>(pic.channels))
        return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors with longjmp; only `out` lives across it.
    if (!info || setjmp(png_jmpbuf(png))) {
        // Also reached with a null `info`, which the destroy call accepts. Bytes already collected
        // in `out` are dropped.
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    // Level 9 is zlib's strongest: slower, but smaller files.
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pic.width), static_cast<png_uint_32>(pic.height), 8,
                 pic.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto stride = static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.channels);
    for (int y = 0; y < pic.height; ++y)
        png_write_row(png, pic.pixels.data() + static_cast<std::size_t>(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Goes through the overload above and so gets the same size check.
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
    return encodePng(PngPicture{width, height, 3, rgb});
}

// `pic` stays empty and is what a refusal returns; `read` is filled and returned only after the
// whole file has been read.
PngPicture decodePng(const std::vector<std::uint8_t>& bytes) {
    PngPicture pic, read;
    // The length is tested first because the signature check reads 8 bytes. The reader still
    // starts at 0, as png_read_info reads the signature again.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return pic;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return pic;
    png_infop info = png_create_info_struct(png);
    Reader reader{&bytes};
    // Everything with a destructor lives above this line: libpng reports
    // errors with longjmp.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngPicture{};
    }
    png_set_read_fn(png, &reader, readBytes);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    // No conversions are requested, so palette, grey, 16-bit and interlaced files are refused; for
    // the rest a row is exactly width * channels bytes, as `stride` assumes.
    if (png_get_bit_depth(png, info) != 8 || (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGB_ALPHA) ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return pic;
    }
    read.width = static_cast<int>(png_get_image_width(png, info));
    read.height = static_cast<int>(png_get_image_height(png, info));
    read.channels = type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
    const auto stride = static_cast<std::size_t>(read.width) * static_cast<std::size_t>(read.channels);
    read.pixels.resize(stride * static_cast<std::size_t>(read.height));
    for (int y = 0; y < read.height; ++y)
        png_read_row(png, read.pixels.data() + static_cast<std::size_t>(y) * stride, nullptr);
    // Reads on to the closing chunk, so a file cut off after its last row is refused too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return read;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Opening with "wb" empties an existing file at once, so a failed write does not leave the old
    // contents.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace framegen

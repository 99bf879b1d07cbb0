// A strict, independent reader for the frame files: walks every block,
// records what it finds and decodes the LZW data itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gifcheck {

struct ImageBlock {
    int left = -1, top = -1, width = 0, height = 0;
    std::uint8_t flags = 0xFF;
    int minCodeSize = 0;
    std::vector<std::uint8_t> pixels;   // decoded indices
    bool lzwOk = false;
};

struct GifFile {
    std::string signature;
    int width = 0, height = 0;
    std::uint8_t flags = 0, background = 0xFF, aspect = 0xFF;
    std::vector<std::uint8_t> globalTable;   // 3 bytes an entry
    std::vector<std::uint8_t> blockTypes;    // introducer of each block after the table
    std::vector<std::uint8_t> extensionLabels;
    std::vector<ImageBlock> images;
    bool trailerSeen = false;
    std::size_t bytesAfterTrailer = 0;
    std::string error;                       // empty when the structure is sound
};

std::vector<std::uint8_t> readBytes(const std::string& path);
GifFile parseGif(const std::vector<std::uint8_t>& bytes);

}  // namespace gifcheck

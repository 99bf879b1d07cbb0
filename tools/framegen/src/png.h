// Minimal PNG writer (stored deflate blocks) for preview pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace framegen {

std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0);
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgb);
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace framegen

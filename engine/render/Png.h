#pragma once
// RGBA images in memory and as PNG files (screenshots, sprites).

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct PixelImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom
  const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// False with `error` set when the file cannot be written (every write is checked; the file
// appears whole or not at all, and an existing one is kept on failure).
bool WritePng(const std::string& path, const PixelImage& image, std::string& error);
bool ReadPng(const std::string& path, PixelImage& image, std::string& error);

}  // namespace engine

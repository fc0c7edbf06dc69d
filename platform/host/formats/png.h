// PNG pictures of the screen (colour indices with the VDI palette) and reading them back,
// for screenshots and golden-picture comparisons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gem/gem_types.h"
#include "platform/gem/vdi.h"

// A picture of colour indices, as written by write_png or read back by read_png.
struct IndexedImage {
  int width = 0, height = 0;
  int colours = 16;                 // entries of the palette: 16 (4 planes) or 2 (1 plane)
  std::vector<std::uint8_t> pixels; // width * height colour indices, row by row
};

// Writes the whole screen, or `area` of it (clipped to the screen), as an 8-bit palette
// PNG with the palette of the screen's planes. On failure returns false and says why.
bool write_png(const std::string &path, const vdi::Screen &screen, std::string *error = nullptr);
bool write_png(const std::string &path, const vdi::Screen &screen, const GRECT &area,
               std::string *error = nullptr);
bool write_png(const std::string &path, const IndexedImage &image, std::string *error = nullptr);

// Reads a palette PNG back into colour indices.
bool read_png(const std::string &path, IndexedImage &image, std::string *error = nullptr);

// The part of the screen inside `area` (clipped to the screen) as a picture.
IndexedImage screen_image(const vdi::Screen &screen, const GRECT &area);

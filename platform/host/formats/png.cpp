/*
 * Cuts rectangles out of the screen as pictures of colour indices, writes them as 8-bit palette
 * PNGs and loads palette PNGs back. The screen overloads of write_png go through screen_image to
 * the one that does the encoding. Both directions give libpng the address of a local string for
 * its error text and come back through setjmp when it fails, so that branch frees the libpng
 * structs. The file, the message and the vectors are created before setjmp so that a jump does not
 * skip their destructors.
 */
#include "platform/host/formats/png.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

void set_error(std::string *error, const std::string &text) {
  if (error) *error = text;
}

struct FileCloser {
  void operator()(std::FILE *f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by longjmp; these hand them back as text instead of aborting.
void on_png_error(png_structp png, png_const_charp message) {
  auto *text = static_cast<std::string *>(png_get_error_ptr(png));
  if (text) *text = message;
  // libpng requires that an error handler does not return, so control goes back to the setjmp in
  // write_png or read_png.
  png_longjmp(png, 1);
}
void on_png_warning(png_structp, png_const_charp) {}

} // namespace

IndexedImage screen_image(const vdi::Screen &screen, const GRECT &area) {
  IndexedImage img;
  // The rectangle is cut to the screen: g_x = -8 with g_w = 24 gives x0 = 0 and x1 = 16, so 16
  // columns. One wholly outside leaves x1 <= x0 or y1 <= y0 and yields an empty picture.
  int x0 = std::max<int>(area.g_x, 0), y0 = std::max<int>(area.g_y, 0);
  int x1 = std::min<int>(area.g_x + area.g_w, vdi::kScreenW);
  int y1 = std::min<int>(area.g_y + area.g_h, vdi::kScreenH);
  img.colours = screen.planes == 1 ? 2 : 16;
  if (x1 <= x0 || y1 <= y0) return img;
  img.width = x1 - x0;
  img.height = y1 - y0;
  img.pixels.resize(static_cast<std::size_t>(img.width) * img.height);
  // Source rows are kScreenW apart, while the picture's rows are packed at its own width.
  for (int y = y0; y < y1; ++y)
    std::copy_n(&screen.pixels[static_cast<std::size_t>(y) * vdi::kScreenW + x0], img.width,
                &img.pixels[static_cast<std::size_t>(y - y0) * img.width]);
  return img;
}

bool write_png(const std::string &path, const IndexedImage &image, std::string *error) {
  if (image.width <= 0 || image.height <= 0) {
    set_error(error, "nothing to write: the picture is empty");
    return false;
  }
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    set_error(error, "cannot create " + path);
    return false;
  }
  std::string message;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, on_png_error, on_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // One test covers both failures, since info stays null when png could not be created.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    set_error(error, "out of memory writing " + path);
    return false;
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    set_error(error, "cannot write " + path + ": " + message);
    return false;
  }
  png_init_io(png, f.get());
  // Keeps the entry count within the 16 elements of the palette array below.
  const int colours = std::clamp(image.colours, 2, 16);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int k = 0; k < colours; ++k) {
    // The colour is split from the top byte down: 0x123456 gives red 0x12, green 0x34 and blue
    // 0x56.
    std::uint32_t rgb = vdi::palette_rgb(k);
    palette[k] = png_color{static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                           static_cast<png_byte>(rgb)};
  }
  png_set_PLTE(png, info, palette, colours);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(&image.pixels[static_cast<std::size_t>(y) * image.width]);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Bytes may still sit in the stdio buffer. Flushing here lets a full disk be reported, because
  // FileCloser ignores what fclose returns.
  if (std::fflush(f.get()) != 0 || std::ferror(f.get())) {
    set_error(error, "cannot write " + path + " (disk full?)");
    return false;
  }
  return true;
}

bool write_png(const std::string &path, const vdi::Screen &screen, const GRECT &area,
               std::string *error) {
  return write_png(path, screen_image(screen, area), error);
}

bool write_png(const std::string &path, const vdi::Screen &screen, std::string *error) {
  return write_png(path, screen, GRECT{0, 0, vdi::kScreenW, vdi::kScreenH}, error);
}

// Decodes into a local picture and moves it to the caller only at the end, so image keeps its old
// contents on failure.
bool read_png(const std::string &path, IndexedImage &image, std::string *error) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    set_error(error, "cannot open " + path);
    return false;
  }
  std::string message;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, on_png_error, on_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    set_error(error, "out of memory reading " + path);
    return false;
  }
  IndexedImage out;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    set_error(error, "cannot read " + path + ": " + message);
    return false;
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    png_destroy_read_struct(&png, &info, nullptr);
    set_error(error, path + " is not a palette picture");
    return false;
  }
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png); // one index per byte
  // Must follow png_set_packing and come before the rows are read, so that libpng delivers the one
  // byte per pixel the row pointers assume.
  png_read_update_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  png_colorp palette = nullptr;
  int entries = 0;
  // The palette stays in libpng's memory and goes away with the read struct; only the number of
  // entries is kept.
  png_get_PLTE(png, info, &palette, &entries);
  out.colours = entries;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  rows.resize(static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y)
    rows[static_cast<std::size_t>(y)] = &out.pixels[static_cast<std::size_t>(y) * out.width];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  image = std::move(out);
  return true;
}

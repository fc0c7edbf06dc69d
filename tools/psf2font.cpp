// Build-time tool: turns two PC console fonts (PSF1 or PSF2, optionally gzip-compressed,
// with a Unicode table) into the C++ glyph tables of the VDI's system and small fonts.
//
// Usage: psf2font SYSTEM.psf[.gz] SMALL.psf[.gz] OUT.cpp
//
// Each 8-bit byte is looked up by the code point it shows on the screen (code page 865,
// 0xB4 as æ), so the tables are indexed by the accessory's own bytes. Control bytes get a
// blank cell; a printable code point the font lacks gets a hollow box. Bytes 0x01-0x0F are
// left blank here: the VDI overlays its own gadget glyphs there.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/core/charset.h"
#include "platform/core/le_bytes.h"

namespace {

struct Font {
  int width = 0, height = 0, bytes_per_row = 0, glyph_bytes = 0;
  std::vector<std::uint8_t> glyphs;     // glyph_bytes per glyph
  std::map<char32_t, int> by_codepoint; // code point -> glyph number
};

bool read_all(const char *path, std::vector<std::uint8_t> &out) {
  gzFile f = gzopen(path, "rb"); // reads plain files as well
  if (!f) return false;
  std::uint8_t buf[8192];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0)
    out.insert(out.end(), buf, buf + n);
  bool ok = n == 0;
  gzclose(f);
  return ok;
}

// PSF2 Unicode table: per glyph UTF-8 code points, 0xFE starts a combining sequence
// (ignored), 0xFF ends the glyph's entry.
bool parse_psf2_table(const std::vector<std::uint8_t> &d, std::size_t at, int count, Font &font) {
  std::size_t i = at;
  for (int g = 0; g < count; ++g) {
    bool in_sequence = false;
    while (true) {
      if (i >= d.size()) return false;
      std::uint8_t b = d[i];
      if (b == 0xFF) {
        ++i;
        break;
      }
      if (b == 0xFE) {
        in_sequence = true;
        ++i;
        continue;
      }
      std::string_view rest(reinterpret_cast<const char *>(d.data()), d.size());
      char32_t cp = charset::decode_utf8(rest, i);
      if (!in_sequence) font.by_codepoint.emplace(cp, g);
    }
  }
  return true;
}

bool parse(const std::vector<std::uint8_t> &d, Font &font, std::string &error) {
  int count = 0;
  std::size_t glyph_start = 0;
  bool has_table = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) { // PSF1
    int mode = d[2];
    font.height = d[3];
    font.width = 8;
    count = (mode & 0x01) ? 512 : 256;
    has_table = (mode & 0x06) != 0;
    glyph_start = 4;
  } else if (d.size() >= 32 && le_bytes::get_le32(d, 0) == 0x864AB572u) { // PSF2
    glyph_start = le_bytes::get_le32(d, 8);
    has_table = (le_bytes::get_le32(d, 12) & 1) != 0;
    count = static_cast<int>(le_bytes::get_le32(d, 16));
    font.height = static_cast<int>(le_bytes::get_le32(d, 24));
    font.width = static_cast<int>(le_bytes::get_le32(d, 28));
  } else {
    error = "not a PSF font";
    return false;
  }
  if (font.width != 8) {
    error = "glyphs must be 8 pixels wide";
    return false;
  }
  font.bytes_per_row = 1;
  font.glyph_bytes = font.height;
  std::size_t table = glyph_start + static_cast<std::size_t>(count) * font.glyph_bytes;
  if (table > d.size()) {
    error = "file too short for its glyphs";
    return false;
  }
  font.glyphs.assign(d.begin() + static_cast<long>(glyph_start),
                     d.begin() + static_cast<long>(table));
  if (!has_table) {
    error = "font has no Unicode table";
    return false;
  }
  bool ok;
  if (d[0] == 0x36) {
    // PSF1 table: little-endian 16-bit code points, 0xFFFE starts a sequence, 0xFFFF ends.
    std::size_t i = table;
    ok = true;
    for (int g = 0; g < count && ok; ++g) {
      bool in_sequence = false;
      while (true) {
        if (i + 1 >= d.size()) {
          ok = false;
          break;
        }
        unsigned v = d[i] | (d[i + 1] << 8);
        i += 2;
        if (v == 0xFFFF) break;
        if (v == 0xFFFE) {
          in_sequence = true;
          continue;
        }
        if (!in_sequence) font.by_codepoint.emplace(static_cast<char32_t>(v), g);
      }
    }
  } else {
    ok = parse_psf2_table(d, table, count, font);
  }
  if (!ok) error = "damaged Unicode table";
  return ok;
}

// The glyph rows of byte b, scaled to `rows` lines (the font's height must match).
std::vector<std::uint8_t> glyph_for(const Font &font, int b, int rows) {
  std::vector<std::uint8_t> out(rows, 0);
  char32_t cp = charset::display_code_point(static_cast<std::uint8_t>(b));
  if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return out; // control: blank
  auto it = font.by_codepoint.find(cp);
  if (it == font.by_codepoint.end()) {
    // A hollow box, as a terminal shows a character it cannot draw.
    for (int r = 1; r < rows - 1; ++r)
      out[r] = 0x42;
    out[1] = out[rows - 2] = 0x7E;
    return out;
  }
  const std::uint8_t *g = &font.glyphs[static_cast<std::size_t>(it->second) * font.glyph_bytes];
  for (int r = 0; r < rows; ++r)
    out[r] = g[r];
  return out;
}

void emit_table(std::FILE *f, const char *name, const Font &font, int rows) {
  std::fprintf(f, "extern const std::uint8_t %s[256][%d];\n", name, rows);
  std::fprintf(f, "const std::uint8_t %s[256][%d] = {\n", name, rows);
  for (int b = 0; b < 256; ++b) {
    std::vector<std::uint8_t> g =
        (b >= 0x01 && b <= 0x0F) ? std::vector<std::uint8_t>(rows, 0) : glyph_for(font, b, rows);
    std::fprintf(f, "    {");
    for (int r = 0; r < rows; ++r)
      std::fprintf(f, "%s0x%02X", r ? ", " : "", g[r]);
    std::fprintf(f, "}, // 0x%02X\n", b);
  }
  std::fprintf(f, "};\n\n");
}

bool load(const char *path, int want_height, Font &font) {
  std::vector<std::uint8_t> data;
  if (!read_all(path, data)) {
    std::fprintf(stderr, "psf2font: cannot read %s\n", path);
    return false;
  }
  std::string error;
  if (!parse(data, font, error)) {
    std::fprintf(stderr, "psf2font: %s: %s\n", path, error.c_str());
    return false;
  }
  if (font.height != want_height) {
    std::fprintf(stderr, "psf2font: %s: glyphs are %d lines high, need %d\n", path, font.height,
                 want_height);
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: psf2font SYSTEM.psf.gz SMALL.psf.gz OUT.cpp\n");
    return 2;
  }
  Font system_font, small_font;
  if (!load(argv[1], 16, system_font) || !load(argv[2], 8, small_font)) return 1;
  std::string tmp = std::string(argv[3]) + ".tmp";
  std::FILE *f = std::fopen(tmp.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "psf2font: cannot write %s\n", tmp.c_str());
    return 1;
  }
  std::fprintf(f, "// Generated by psf2font from %s and %s. Do not edit.\n", argv[1], argv[2]);
  std::fprintf(f, "#include <cstdint>\n\nnamespace vdi::fontdata {\n\n");
  emit_table(f, "kSystemFont", system_font, 16);
  emit_table(f, "kSmallFont", small_font, 8);
  std::fprintf(f, "} // namespace vdi::fontdata\n");
  bool ok = std::fclose(f) == 0;
  if (!ok || std::rename(tmp.c_str(), argv[3]) != 0) {
    std::fprintf(stderr, "psf2font: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}

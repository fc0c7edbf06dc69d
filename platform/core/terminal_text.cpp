/*
 * Turns text into a printable form, either as a whole string or as it passes through a stream.
 * Both routes end in escape_into(), which copies printable ASCII in runs and has sequence() judge
 * the bytes from 0x80 up. EscapingStream gathers its input in pending_ and passes on whole lines;
 * a flush or the destructor sends the unfinished rest. The target stream is held by reference, so
 * it must outlive the EscapingStream.
 */
#include "platform/core/terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace terminal_text {
namespace {

// The length of the UTF-8 sequence at s[i] and its code point; 0 when it is not one
// (a stray or missing continuation byte, an overlong form, a surrogate, past U+10FFFF).
std::size_t sequence(std::string_view s, std::size_t i, char32_t &cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  const std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (n == 0 || b >= 0xF8 || i + n > s.size()) return 0;
  // Keeps the lead byte's payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07 for four.
  cp = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Indexed by length, the smallest code point that needs it: E0 80 AF decodes to 0x2F, below
  // 0x800, so it is refused.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Appends `text` escaped to `out`.
void escape_into(std::string_view text, bool keep_lines, std::string &out) {
  out.reserve(out.size() + text.size());
  char hex[16];
  for (std::size_t i = 0; i < text.size();) {
    // Printable ASCII (and the tab, and the line end when kept) in one piece: most of a text.
    std::size_t run = i;
    while (run < text.size()) {
      const auto c = static_cast<unsigned char>(text[run]);
      if (!((c >= 0x20 && c < 0x7F) || c == '\t' || (keep_lines && c == '\n'))) break;
      ++run;
    }
    if (run > i) {
      out.append(text.substr(i, run - i));
      i = run;
      continue;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if ((b < 0x20 && b != '\t' && !(keep_lines && b == '\n')) || b == 0x7F) {
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        out += hex;
      } else {
        out += static_cast<char>(b);
      }
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = sequence(text, i, cp);
    if (n == 0) {
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
      // Only one byte is passed, so what follows a broken lead is looked at afresh: E2 41 gives
      // \xE2, then A.
      ++i;
    } else if (cp < 0xA0) { // C1: the eight-bit forms of the escape sequences
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(cp));
      out += hex;
      i += n;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
}

std::string escape(std::string_view text, bool keep_lines) {
  std::string out;
  escape_into(text, keep_lines, out);
  return out;
}

} // namespace

std::string escaped(std::string_view text) {
  return escape(text, false);
}

std::string escaped_lines(std::string_view text) {
  return escape(text, true);
}

EscapingStream::EscapingStream(std::ostream &to) : std::ostream(nullptr), buffer_(to) {
  // The base is built before buffer_, so it starts with a null buffer; rdbuf() also clears the bad
  // state this left.
  rdbuf(&buffer_);
}

EscapingStream::~EscapingStream() {
  buffer_.sync();
}

int EscapingStream::Buffer::sync() {
  if (!pending_.empty()) {
    escaped_.clear();
    escape_into(pending_, true, escaped_);
    to_.write(escaped_.data(), static_cast<std::streamsize>(escaped_.size()));
    pending_.clear();
  }
  to_.flush();
  return to_ ? 0 : -1;
}

EscapingStream::Buffer::int_type EscapingStream::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  // No put area is set, so single characters arrive here.
  xsputn(&ch, 1);
  return c;
}

std::streamsize EscapingStream::Buffer::xsputn(const char *s, std::streamsize n) {
  pending_.append(s, static_cast<std::size_t>(n));
  // A line end is never inside a longer UTF-8 character, so cutting after the last one splits
  // none: "ab\ncd" writes "ab\n" and keeps "cd".
  const std::size_t end = pending_.rfind('\n');
  if (end != std::string::npos) {
    escaped_.clear();
    escape_into(std::string_view(pending_).substr(0, end + 1), true, escaped_);
    to_.write(escaped_.data(), static_cast<std::streamsize>(escaped_.size()));
    pending_.erase(0, end + 1);
  }
  return n;
}

} // namespace terminal_text

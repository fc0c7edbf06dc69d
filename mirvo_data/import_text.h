// Texts coming in: from the encodings that address books and calendars write to UTF-8,
// and from UTF-8 to the program's 8-bit character set, cut to a field's width.
//
// Characters the set cannot show: typographic quotes, dashes, the ellipsis and odd blanks
// become their plain forms ("'", "\"", "-", "...", " "), Latin letters with an accent the
// set lacks lose the accent (š becomes s, Õ becomes O), zero-width characters are dropped,
// and anything else becomes "?". Each character so changed counts as one replaced.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace mirvo_data {

// A fault in an input file at a line (1 for the first); the import stops with it.
struct InputError : std::runtime_error {
  InputError(int line_number, const std::string &message)
      : std::runtime_error(message), line(line_number) {}
  int line;
};

// Something worth telling about an input file: what was left out, cut or guessed.
struct Notice {
  int line = 0; // 0: the file as a whole
  std::string text;
  std::size_t replaced = 0; // characters the notice tells were replaced
  bool cut = false;         // whether it tells of a text that was cut
};

// What one conversion changed.
struct Converted {
  std::string text8;    // in the program's set
  int replaced = 0;     // characters replaced or dropped
  std::size_t cut = 0;  // characters beyond the width, left out
  std::string cut_text; // the whole text before the cut (UTF-8), when something was cut
};

// UTF-8 to the 8-bit set as the keyboard types it (æ 0x91, å 0x86), at most `width`
// characters. A field holds one line: tabs and line ends become blanks, other control
// characters "?" (the set would show them as symbols); both count as replaced.
Converted to_program_text(std::string_view utf8_text, std::size_t width);
// The same into `out`, whose texts keep the room they had (for many conversions in a row).
void to_program_text(std::string_view utf8_text, std::size_t width, Converted &out);

bool is_valid_utf8(std::string_view bytes);
// Windows-1252 (a superset of ISO 8859-1's printable range) to UTF-8.
std::string cp1252_to_utf8(std::string_view bytes);
// ISO 8859-1 to UTF-8.
std::string latin1_to_utf8(std::string_view bytes);
// A file's bytes as text: UTF-16 with its byte-order mark (little or big end first) becomes
// UTF-8 (false when it is cut short or holds an unpaired surrogate); anything else is kept
// as it is, a UTF-8 byte-order mark included (the readers pass over it).
bool utf16_to_utf8(std::string &bytes);
// The text as UTF-8: kept when valid, else read as Windows-1252 (what spreadsheet and
// older address-book exports write).
std::string as_utf8(std::string_view bytes);

} // namespace mirvo_data

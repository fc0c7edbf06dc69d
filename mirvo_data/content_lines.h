// The content lines that vCard (RFC 2426, 6350 and the older 2.1) and iCalendar (RFC 5545)
// files are made of: "GROUP.NAME;PARAM=VALUE,VALUE:value", folded over several lines.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvo_data {

struct ContentLine {
  int line = 0;                                            // where it starts in the file, from 1
  std::string name;                                        // upper case, without its group
  std::vector<std::pair<std::string, std::string>> params; // name upper case; values as written
  std::string value;                                       // raw: not unescaped or decoded
  // What could not be read of the line's parameters ("" when all could): the parameters
  // from that point on are left out, and the value is what follows the next colon.
  std::string problem;

  // A parameter's value ("" when absent); `has` for a bare 2.1 type such as ";CELL".
  std::string param(std::string_view name_upper) const;
  // Whether a parameter is there with this value (either in any letter case).
  bool param_is(std::string_view name_upper, std::string_view value_upper) const;
  bool has_type(std::string_view type_upper) const; // TYPE=a,b or TYPE=a;TYPE=b or ;A
};

// A content line as ContentLine has it, its texts seen in the text being read or in the
// reader's own room: valid until the reader's next line, and only while that text is.
struct ContentLineView {
  struct Param {
    std::string_view name, value; // name upper case; the value without its quotes
  };
  int line = 0;
  std::string_view name;
  std::vector<Param> params;
  std::string_view value;
  std::string_view problem;

  std::string_view param(std::string_view name_upper) const;
  bool param_is(std::string_view name_upper, std::string_view value_upper) const;
  bool has_type(std::string_view type_upper) const;
};

// The content lines of a text one after the other, without holding them all: the same
// rules as read_content_lines. `next` gives false at the end; `offset` is how far the text
// has been read (what lies before it is not looked at again).
class ContentLineReader {
public:
  explicit ContentLineReader(std::string_view text);
  bool next(ContentLine &out);
  // The same without copying: `out` sees the text (or the reader's room) until the next call.
  bool next(ContentLineView &out);
  std::size_t offset() const { return pos_; }

private:
  bool physical(std::string_view &line); // the next physical line, without its line end
  std::string_view peek_physical();
  void parse(std::string_view logical, int line, ContentLineView &out);
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t next_end_ = std::string_view::npos; // the line end after pos_, once looked for
  std::size_t nul_free_ = 0;                      // the text before this holds no NUL
  int line_ = 1;
  std::string logical_;
  std::string room_; // names put in upper case and values put together, for the views
  ContentLineView view_;
};

// Unfolds and splits a whole file. A physical line that starts with a blank or a tab goes
// on the one before (RFC 5545 3.1). A quoted-printable value whose line ends in "=" goes
// on in the next line, and a 2.1 base64 value runs up to the next empty line. Empty lines
// are left out. A line that is no content line throws InputError naming it; a line whose
// name can be read but whose parameters cannot comes with its `problem` set. An empty
// parameter (";;", ";:", as some address books write) is no problem.
std::vector<ContentLine> read_content_lines(std::string_view text);

// TEXT values: \n and \N a line end, \\ \, \; \: the character itself.
std::string unescape_text(std::string_view value);
// A structured value split at its unescaped separators, each part unescaped.
std::vector<std::string> split_unescaped(std::string_view value, char separator);
// Quoted-printable (=XX) decoded; soft line breaks are already gone.
std::string decode_quoted_printable(std::string_view value);

std::string upper_ascii(std::string_view s);

// Whether a text is `upper` (upper case) in any letter case.
inline bool is_word(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}
// A text split at its line ends (LF or CRLF); an empty text is one empty line.
std::vector<std::string> split_lines(const std::string &text);

// Throws InputError ("not KIND file", KIND "a vCard") unless the first line that is not empty
// begins with `begin` ("BEGIN:VCARD"), so that another kind of file is named as such.
void expect_first_line(std::string_view text, std::string_view begin, const char *kind);

} // namespace mirvo_data

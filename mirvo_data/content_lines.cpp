/*
 * Turns raw text into property lines with a name, parameters and a value, and holds the helpers
 * that callers apply to those values afterwards. The reader takes physical lines one at a time,
 * peeks at the next to see whether it continues the current one, joins the pieces when it does,
 * and hands the result to parse. Its views point into the source text, the joined copy or a
 * scratch buffer, and the latter two are reused by the next call. Values leave the reader still
 * escaped or encoded, so splitting, unescaping and quoted-printable decoding come after it.
 * Malformed names and stray folds throw InputError, while unreadable parameters are only recorded
 * in the line's problem.
 */
#include "mirvo_data/content_lines.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "mirvo_data/import_text.h"

namespace mirvo_data {
namespace {

// Built at compile time, one entry per byte value. The dot is left out, so code that accepts a
// group prefix has to test for it separately.
constexpr auto kNameChars = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[static_cast<std::size_t>(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                     (c >= '0' && c <= '9') || c == '-' || c == '_';
  return t;
}();

bool name_char(char c) {
  // The cast matters where char is signed: a byte such as 0xC3 would otherwise become a negative
  // index.
  return kNameChars[static_cast<unsigned char>(c)];
}

// The part of a logical line before its value, for the encoding checks.
std::string_view head_of(std::string_view logical) {
  // A colon inside quotes belongs to a parameter value: X;P="a:b":v gives X;P="a:b". If no colon
  // stands outside quotes, the whole line counts as head.
  bool quoted = false;
  for (std::size_t i = 0; i < logical.size(); ++i) {
    if (logical[i] == '"') quoted = !quoted;
    if (logical[i] == ':' && !quoted) return logical.substr(0, i);
  }
  return logical;
}

// Whether `text` holds `upper` (upper case) at `at`, in any letter case.
bool holds_at(std::string_view text, std::size_t at, std::string_view upper) {
  // Needs at <= text.size(), since the subtraction is unsigned and would wrap otherwise.
  if (text.size() - at < upper.size()) return false;
  for (std::size_t k = 0; k < upper.size(); ++k) {
    char c = text[at + k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[k]) return false;
  }
  return true;
}

// Whether a line's head (with parameters: a ';') names quoted-printable, or the base64 of
// vCard 2.1 (ENCODING=BASE64 or a bare ;BASE64), in one pass.
void encodings_of(std::string_view head, bool &qp, bool &base64) {
  qp = base64 = false;
  bool params = false;
  for (std::size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == ';') {
      params = true;
      // The bare form is matched together with its semicolon, so that BASE64 inside a longer word
      // is not taken for it. ENCODING=b matches neither form; such lines are joined by their folds
      // alone.
      base64 = base64 || holds_at(head, i, ";BASE64");
    } else if (c == 'Q' || c == 'q') {
      qp = qp || holds_at(head, i, "QUOTED-PRINTABLE");
    } else if (c == 'E' || c == 'e') {
      base64 = base64 || holds_at(head, i, "ENCODING=BASE64");
    }
  }
  // A match counts only if a semicolon was seen, because without parameters the text found is part
  // of the property name.
  qp = qp && params;
  base64 = base64 && params;
}

// The first colon from `i` on that is outside double quotes, or npos.
std::size_t colon_from(std::string_view s, std::size_t i) {
  // The scan starts as if outside quotes, so i must not lie within a quoted value.
  bool quoted = false;
  for (; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (s[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

// Whether a parameter list holds `name_upper` with a value equal to `value_upper` in any
// letter case; for ContentLine's and ContentLineView's lists alike.
template <typename Params>
bool any_param_is(const Params &params, std::string_view name_upper, std::string_view value_upper) {
  // Goes on past a parameter whose value differs, so a repeated name matches if one of its values
  // does; param() stops at the first. Names compare exactly because parse has already put them in
  // upper case.
  for (const auto &[n, v] : params)
    if (n == name_upper && is_word(v, value_upper)) return true;
  return false;
}

// Looks through each TYPE parameter and each comma-separated item in it, so TYPE=home,work and
// TYPE=home;TYPE=work answer alike. Quotes are gone by now, so TYPE="home,work" is split as well.
template <typename Params> bool any_type(const Params &params, std::string_view type_upper) {
  for (const auto &[n, v] : params) {
    if (n != "TYPE") continue;
    const std::string_view all(v);
    std::size_t start = 0;
    // With <= an empty value is still tried once as an empty item; after the last item start is
    // size + 1, which ends the loop.
    while (start <= all.size()) {
      std::size_t end = all.find(',', start);
      if (end == std::string_view::npos) end = all.size();
      if (is_word(all.substr(start, end - start), type_upper)) return true;
      start = end + 1;
    }
  }
  return false;
}

} // namespace

// Cuts at each LF and drops one CR before it. A final line end yields a last empty string:
// "a\r\nb\n" gives "a", "b" and "". The reader's physical() differs here and reports no such extra
// line.
std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::string l = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Changes only the bytes a to z, whatever the locale, so UTF-8 sequences stay intact and the
// length is kept.
std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char &ch : out)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return out;
}

// Skips a byte-order mark and leading line ends, then compares the start of the text without
// regard to case; begin itself must be in upper case.
void expect_first_line(std::string_view text, std::string_view begin, const char *kind) {
  std::size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; // a byte-order mark
  int line = 1;
  while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) {
    if (text[at] == '\n') ++line;
    ++at;
  }
  std::string_view rest = text.substr(at);
  if (rest.empty())
    throw InputError(1, std::string("not ") + kind + " file: it holds no " + std::string(begin));
  // substr stops at the end of the text, so a text shorter than begin simply compares unequal.
  if (upper_ascii(rest.substr(0, begin.size())) != begin)
    throw InputError(line,
                     std::string("not ") + kind + " file: " + std::string(begin) + " expected");
}

// Gives the first parameter of that name when it is repeated. An absent one and one with an empty
// value both give "".
std::string ContentLine::param(std::string_view name_upper) const {
  for (const auto &[n, v] : params)
    if (n == name_upper) return v;
  return "";
}

bool ContentLine::param_is(std::string_view name_upper, std::string_view value_upper) const {
  return any_param_is(params, name_upper, value_upper);
}

bool ContentLine::has_type(std::string_view type_upper) const {
  return any_type(params, type_upper);
}

// The result is a view into the same storage as the line's other texts, so it must be copied to
// outlive the reader's next call.
std::string_view ContentLineView::param(std::string_view name_upper) const {
  for (const auto &[n, v] : params)
    if (n == name_upper) return v;
  return {};
}

bool ContentLineView::param_is(std::string_view name_upper, std::string_view value_upper) const {
  return any_param_is(params, name_upper, value_upper);
}

bool ContentLineView::has_type(std::string_view type_upper) const {
  return any_type(params, type_upper);
}

// Walks s once from left to right: name, parameters, value. The caller must keep s in place while
// c is used, since whatever needs no change is returned as a view of it.
void ContentLineReader::parse(std::string_view s, int line, ContentLineView &c) {
  c.line = line;
  c.params.clear();
  c.problem = {};
  // Every byte of the line goes into the room at most once, so that the room, made as large
  // as the line, never moves under the views into it.
  room_.clear();
  if (room_.capacity() < s.size()) room_.reserve(s.size());
  auto upper = [&](std::string_view t) {
    // Text without lower-case letters is returned as it stands; only the rest is copied into the
    // room.
    if (std::none_of(t.begin(), t.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; })) return t;
    const std::size_t at = room_.size();
    for (char ch : t)
      room_ += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    return std::string_view(room_).substr(at);
  };
  std::size_t i = 0;
  while (i < s.size() && (name_char(s[i]) || s[i] == '.'))
    ++i;
  std::string_view name = s.substr(0, i);
  if (name.empty() || i == s.size() || (s[i] != ':' && s[i] != ';'))
    throw InputError(line, "not a property line (NAME:value expected)");
  // Drops everything up to the last dot, so "item1.TEL" becomes "TEL". A name ending in a dot
  // leaves nothing and is refused next.
  if (auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
  if (name.empty()) throw InputError(line, "a property without a name");
  c.name = upper(name);
  // What cannot be read of the parameters is told, and the value taken after the next colon.
  auto give_up = [&](const char *problem, std::size_t from) {
    c.problem = problem;
    const std::size_t colon = s.find(':', from);
    c.value = colon == std::string_view::npos ? std::string_view() : s.substr(colon + 1);
  };
  while (i < s.size() && s[i] == ';') {
    ++i;
    // The second delimiter is not consumed: in ";;" it starts the next round, and in ";:" it ends
    // the loop where the value begins.
    if (i < s.size() && (s[i] == ';' || s[i] == ':')) continue; // an empty parameter
    std::size_t start = i;
    while (i < s.size() && name_char(s[i]))
      ++i;
    if (i == start) {
      const std::size_t colon = colon_from(s, i);
      // Prefers a colon outside quotes; if there is none, the search restarts at i and accepts a
      // quoted one. Parameters already read stay in the list.
      give_up("a parameter without a name", colon == std::string_view::npos ? i : colon);
      return;
    }
    const std::string_view pname = upper(s.substr(start, i - start));
    if (i < s.size() && s[i] == '=') {
      ++i;
      // Values separated by commas, each perhaps in double quotes: as written when none is
      // quoted, else put together without the quotes.
      const std::size_t value_start = i;
      // Where the assembled value starts in the room; npos means that no quote has been met and
      // the value can be a plain view of s.
      std::size_t at = std::string_view::npos;
      for (;;) {
        if (i < s.size() && s[i] == '"') {
          std::size_t end = s.find('"', i + 1);
          if (end == std::string_view::npos) {
            // With the quote left open, quoting tells nothing about the rest, so the first colon
            // after it is taken: X;P="a:b gives the value "b".
            give_up("a parameter value without its closing quote", i);
            return;
          }
          if (at == std::string_view::npos) {
            at = room_.size();
            // At the first quote, the unquoted items before it are copied along with their commas:
            // for a,"b" this appends "a," and the next append adds "b", giving a,b.
            room_.append(s.substr(value_start, i - value_start));
          }
          room_.append(s.substr(i + 1, end - i - 1));
          i = end + 1;
        } else {
          std::size_t start_value = i;
          while (i < s.size() && s[i] != ';' && s[i] != ':' && s[i] != ',')
            ++i;
          if (at != std::string_view::npos) room_.append(s.substr(start_value, i - start_value));
        }
        if (i < s.size() && s[i] == ',') {
          if (at != std::string_view::npos) room_ += ',';
          ++i;
          continue;
        }
        break;
      }
      c.params.push_back({pname, at == std::string_view::npos
                                     ? s.substr(value_start, i - value_start)
                                     : std::string_view(room_).substr(at)});
    } else if (i < s.size() && s[i] != ';' && s[i] != ':') {
      const std::size_t colon = colon_from(s, i);
      give_up("a parameter that cannot be read", colon == std::string_view::npos ? i : colon);
      return;
    } else {
      // A word without "=" is stored under TYPE, so has_type finds both CELL and VOICE in
      // "TEL;CELL;VOICE:1".
      c.params.push_back({"TYPE", pname}); // vCard 2.1: ";CELL;VOICE"
    }
  }
  if (i >= s.size() || s[i] != ':') {
    // Searching from the end of s finds no colon, so the value is left empty, as for "TEL;CELL".
    give_up("no ':' before its value", s.size());
    return;
  }
  c.value = s.substr(i + 1);
}

// Only a view of the text is kept, so the caller's buffer must outlive the reader.
ContentLineReader::ContentLineReader(std::string_view text) : text_(text) {
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3; // a byte-order mark
}

bool ContentLineReader::physical(std::string_view &l) {
  if (pos_ >= text_.size()) return false;
  // Uses the line end that peek_physical may have found already, then forgets it, since it belongs
  // to the old pos_.
  const std::size_t end = next_end_ != std::string_view::npos ? next_end_ : text_.find('\n', pos_);
  next_end_ = std::string_view::npos;
  const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
  l = text_.substr(pos_, stop - pos_);
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  if (stop > nul_free_) {
    // Looked for a megabyte ahead at a time: one pass over the text, in the reader's step.
    const std::size_t upto = std::min(text_.size(), std::max(stop, nul_free_ + (1u << 20)));
    if (std::memchr(text_.data() + nul_free_, 0, upto - nul_free_) == nullptr) {
      nul_free_ = upto;
    } else if (std::memchr(l.data(), 0, l.size()) != nullptr) {
      // line_ is advanced only further down, so here it is still the number of the line that holds
      // the NUL.
      throw InputError(line_, "not a text file (it holds NUL bytes)");
    } else {
      // The NUL lies beyond this line, so reading goes on and the error is raised when its own
      // line is reached.
      nul_free_ = stop;
    }
  }
  pos_ = end == std::string_view::npos ? text_.size() : end + 1;
  ++line_;
  return true;
}

// Moves neither pos_ nor line_. An empty view can mean an empty line or the end of the text, so
// callers compare pos_ with the text's size to tell them apart.
std::string_view ContentLineReader::peek_physical() {
  if (pos_ >= text_.size()) return {};
  if (next_end_ == std::string_view::npos) next_end_ = text_.find('\n', pos_);
  std::string_view l =
      text_.substr(pos_, (next_end_ == std::string_view::npos ? text_.size() : next_end_) - pos_);
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  return l;
}

// Fills out from the reader's own view by assigning, so a caller that passes the same object again
// reuses its strings' storage.
bool ContentLineReader::next(ContentLine &out) {
  if (!next(view_)) return false;
  out.line = view_.line;
  out.name.assign(view_.name);
  out.params.resize(view_.params.size());
  for (std::size_t k = 0; k < view_.params.size(); ++k) {
    out.params[k].first.assign(view_.params[k].name);
    out.params[k].second.assign(view_.params[k].value);
  }
  out.value.assign(view_.value);
  out.problem.assign(view_.problem);
  return true;
}

bool ContentLineReader::next(ContentLineView &out) {
  std::string_view first;
  int line = 0;
  for (;;) {
    // Taken before physical() advances the count, so a folded property is reported at its first
    // line.
    line = line_;
    if (!physical(first)) return false;
    if (first.empty()) continue;
    if (first.front() == ' ' || first.front() == '\t') {
      // A continuation with nothing to continue: blanks only are harmless.
      if (first.find_first_not_of(" \t") == std::string_view::npos) continue;
      throw InputError(line, "a folded line with no line before it");
    }
    break;
  }
  std::string_view n = peek_physical();
  // physical() has moved pos_ past the first line, so this asks whether another line follows.
  const bool more = pos_ < text_.size();
  const bool folded = more && !n.empty() && (n.front() == ' ' || n.front() == '\t');
  // A name and its colon (most lines) leave no parameters to look at for an encoding.
  std::size_t name_end = 0;
  bool plain_name = true; // no group, no lower-case letter
  while (name_end < first.size() && (name_char(first[name_end]) || first[name_end] == '.')) {
    const char c = first[name_end];
    plain_name = plain_name && c != '.' && !(c >= 'a' && c <= 'z');
    ++name_end;
  }
  bool qp = false, base64 = false;
  if (name_end == first.size() || first[name_end] != ':') {
    // The encoding has to be known before joining, because it decides which unindented lines
    // belong to the value.
    encodings_of(head_of(first), qp, base64);
  } else if (!folded && plain_name && name_end > 0) {
    // NAME:value in one line, as parse gives it.
    out.line = line;
    out.name = first.substr(0, name_end);
    out.params.clear();
    out.value = first.substr(name_end + 1);
    out.problem = {};
    return true;
  }
  // A line that stands alone is parsed where it lies in the text, without a copy. Base64 takes the
  // loop below even when unfolded, since its further lines need no indent.
  if (!folded && !(qp && first.back() == '=') && !base64) {
    parse(first, line, out);
    return true;
  }
  logical_.assign(first);
  while (pos_ < text_.size()) {
    n = peek_physical();
    if (!n.empty() && (n.front() == ' ' || n.front() == '\t')) {
      // Only one leading blank is the fold mark, and further ones are content: "NOTE:ab" followed
      // by "  cd" gives "NOTE:ab cd".
      logical_.append(n.substr(1));
    } else if (qp && !logical_.empty() && logical_.back() == '=') {
      // The trailing "=" is a soft line break and goes away: "=C3=" followed by "=A9" becomes
      // "=C3=A9".
      logical_.pop_back();
      // A colon is not in the base64 alphabet, so a line that has one is taken as the next
      // property even when no empty line comes before it.
      logical_.append(n);
    } else if (base64 && !n.empty() && n.find(':') == std::string_view::npos) {
      logical_.append(n);
    } else {
      break;
    }
    // The peeked line is consumed only once it has been accepted; one that ends the loop stays
    // unread and starts the next call's property.
    physical(n);
  }
  parse(logical_, line, out);
  return true;
}

// An InputError from the reader passes through, and the lines gathered so far are lost with it;
// lines with a problem set are kept.
std::vector<ContentLine> read_content_lines(std::string_view text) {
  std::vector<ContentLine> out;
  ContentLineReader reader(text);
  ContentLine c;
  while (reader.next(c))
    out.push_back(c);
  return out;
}

std::string unescape_text(std::string_view v) {
  if (v.find('\\') == std::string_view::npos) return std::string(v);
  std::string out;
  out.reserve(v.size());
  std::size_t i = 0;
  for (;;) {
    // The text up to the next backslash in one piece.
    const std::size_t slash = v.find('\\', i);
    // A lone backslash at the very end has nothing to escape and is kept as it is.
    if (slash == std::string_view::npos || slash + 1 >= v.size()) {
      out.append(v.substr(i));
      return out;
    }
    out.append(v.substr(i, slash - i));
    const char n = v[slash + 1];
    out += (n == 'n' || n == 'N') ? '\n' : n;
    i = slash + 2;
  }
}

// Splits before unescaping, so an escaped separator stays in its part: a\;b;c split at ";" gives
// "a;b" and "c". An empty value gives one empty part.
std::vector<std::string> split_unescaped(std::string_view v, char separator) {
  std::vector<std::string> parts;
  // Room for every part at once (an escaped separator makes it one too many).
  parts.reserve(static_cast<std::size_t>(std::count(v.begin(), v.end(), separator)) + 1);
  std::size_t start = 0;
  // Runs one step past the last character so that the final part is pushed too.
  for (std::size_t i = 0; i <= v.size(); ++i) {
    if (i + 1 < v.size() && v[i] == '\\') {
      ++i; // the escaped character is no separator
      continue;
    }
    if (i == v.size() || v[i] == separator) {
      parts.push_back(unescape_text(v.substr(start, i - start)));
      start = i + 1;
    }
  }
  return parts;
}

// Turns "=" and two hex digits of either case into one byte: "=4A" is 4 * 16 + 10 = 74, the letter
// J. An "=" without two hex digits after it is copied unchanged.
std::string decode_quoted_printable(std::string_view v) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '=' && i + 2 < v.size() && hex(v[i + 1]) >= 0 && hex(v[i + 2]) >= 0) {
      out += static_cast<char>(hex(v[i + 1]) * 16 + hex(v[i + 2]));
      i += 2;
    } else {
      out += v[i];
    }
  }
  return out;
}

} // namespace mirvo_data

// [SECTION] index: Texts / Contacts / vCard / CSV rows / CSV columns / CSV
#include "mirvo_data/read_cards.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "mirvo_data/content_lines.h"

namespace mirvo_data {
namespace {

// [SECTION] Texts

// A text without the blanks, tabs and line ends at its ends, as a view.
std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t first = 0, end = s.size();
  while (first < end && blank(s[first]))
    ++first;
  while (end > first && blank(s[end - 1]))
    --end;
  return s.substr(first, end - first);
}

std::string trimmed(std::string_view s) {
  return std::string(trim(s));
}

std::string joined(const std::vector<std::string> &parts, const char *separator) {
  std::string out;
  for (const std::string &p : parts) {
    const std::string_view t = trim(p);
    if (t.empty()) continue;
    if (!out.empty()) out += separator;
    out.append(t);
  }
  return out;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Each line of a text (LF or CRLF), an empty text one empty line, as split_lines gives them.
template <typename F> void for_each_line(std::string_view text, F &&each) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view l = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    each(l);
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

// [SECTION] Contacts: what a vCard or an address book's row holds, made into a card.

// A list whose items keep their room when it is emptied: `add` gives the next item as the
// last contact that had one left it (a string to assign, parts to fill).
template <typename T> class Kept {
public:
  T &add() {
    if (count_ == items_.size()) items_.emplace_back();
    return items_[count_++];
  }
  template <typename U> void push_back(U &&item) { add() = std::forward<U>(item); }
  void clear() { count_ = 0; }
  void clear_last() { --count_; } // the item last added is not one after all
  bool empty() const { return count_ == 0; }
  const T &front() const { return items_.front(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.begin() + static_cast<std::ptrdiff_t>(count_); }

private:
  std::vector<T> items_;
  std::size_t count_ = 0;
};

struct Contact {
  int line = 0;
  bool has_fn = false;
  std::string fn;
  std::string n_value; // a vCard's N as written, split only when no FN names the contact
  std::vector<std::string> n;
  Kept<std::string> orgs; // each ORG joined: "Firma, Afdeling"
  Kept<std::string> titles, tels, emails, urls, notes;
  Kept<std::vector<std::string>> adrs;

  // Emptied for the next contact, keeping the room its texts had.
  void clear() {
    line = 0;
    has_fn = false;
    fn.clear();
    n_value.clear();
    n.clear();
    for (auto *list : {&orgs, &titles, &tels, &emails, &urls, &notes})
      list->clear();
    adrs.clear();
  }
};

// False when the contact holds nothing at all.
bool make_card(const Contact &c, ReadCard &card, std::vector<Notice> &notices) {
  card.line = c.line;
  card.title.clear();
  // The lines' strings are kept from card to card, for their room.
  std::size_t count = 0;
  auto put = [&](std::string_view text) {
    if (count < card.lines.size())
      card.lines[count].assign(text);
    else
      card.lines.emplace_back(text);
    ++count;
  };
  if (c.has_fn && !trim(c.fn).empty()) card.title = c.fn;
  if (card.title.empty() && (!c.n.empty() || !c.n_value.empty())) {
    // N: family; given; additional; prefix; suffix.
    const std::vector<std::string> n = c.n.empty() ? split_unescaped(c.n_value, ';') : c.n;
    auto part = [&](std::size_t i) { return i < n.size() ? n[i] : std::string(); };
    card.title = joined({part(3), part(1), part(2), part(0), part(4)}, " ");
  }
  if (card.title.empty() && !c.orgs.empty()) card.title = trimmed(c.orgs.front());
  auto add = [&](std::string_view line) {
    const std::string_view t = trim(line);
    if (!t.empty()) put(t);
  };
  const std::string_view title = trim(card.title); // card.title stays as it is until the end
  for (const std::string &o : c.orgs)
    if (trim(o) != title) add(o);
  for (const std::string &t : c.titles)
    add(t);
  for (const std::string &t : c.tels)
    add(t);
  for (const std::string &e : c.emails)
    add(e);
  std::string pair; // two parts of an address on one line
  for (const auto &a : c.adrs) {
    // ADR: post office box; extended address; street; locality; region; postal code; country.
    auto part = [&](std::size_t i) -> std::string_view {
      return i < a.size() ? trim(a[i]) : std::string_view();
    };
    auto two = [&](std::string_view x, std::string_view y, const char *between) {
      pair.assign(x);
      if (!x.empty() && !y.empty()) pair += between;
      pair += y;
      add(pair);
    };
    for_each_line(part(2), add);
    add(part(1));
    add(part(0));
    two(part(5), part(3), " ");
    two(part(4), part(6), ", ");
  }
  for (const std::string &u : c.urls)
    add(u);
  for (const std::string &note : c.notes)
    for_each_line(note, put); // a note's empty lines are kept: they place what follows
  card.lines.resize(count);
  if (card.title.empty() && !c.has_fn) {
    // Nothing names the contact: its first e-mail address does, else its first line.
    std::size_t first = 0;
    while (first < card.lines.size() && trim(card.lines[first]).empty())
      ++first;
    for (std::size_t k = 0; k < card.lines.size() && !c.emails.empty(); ++k)
      if (card.lines[k] == trim(c.emails.front())) {
        first = k;
        break;
      }
    if (first == card.lines.size()) {
      notices.push_back(Notice{c.line, "a contact without a name or anything else; left out"});
      return false;
    }
    card.title = card.lines[first];
    card.lines.erase(card.lines.begin() + static_cast<long>(first));
    notices.push_back(Notice{c.line, "a contact without a name (FN, N or ORG): \"" + card.title +
                                         "\" is the title"});
  }
  return true;
}

// [SECTION] vCard

// The value as UTF-8 text into `out`: quoted-printable decoded, its character set converted.
void decode_into(const ContentLineView &c, std::string &out) {
  std::string qp_value;
  std::string_view v = c.value;
  if (!c.params.empty()) {
    if (c.param_is("ENCODING", "QUOTED-PRINTABLE") || c.has_type("QUOTED-PRINTABLE")) {
      qp_value = decode_quoted_printable(v);
      v = qp_value;
    }
    if (c.param_is("CHARSET", "ISO-8859-1") || c.param_is("CHARSET", "LATIN1") ||
        c.param_is("CHARSET", "ISO8859-1")) {
      out = latin1_to_utf8(v);
      return;
    }
    if (c.param_is("CHARSET", "WINDOWS-1252") || c.param_is("CHARSET", "CP1252")) {
      out = cp1252_to_utf8(v);
      return;
    }
  }
  if (is_valid_utf8(v))
    out.assign(v);
  else
    out = cp1252_to_utf8(v);
}

// TEXT values: \n and \N a line end, \\ \, \; \: the character itself; into `out`.
void unescape_into(std::string_view v, std::string &out) {
  out.clear();
  std::size_t i = 0;
  for (;;) {
    // The text up to the next backslash in one piece.
    const std::size_t slash = v.find('\\', i);
    if (slash == std::string_view::npos || slash + 1 >= v.size()) {
      out.append(v.substr(i));
      return;
    }
    out.append(v.substr(i, slash - i));
    const char n = v[slash + 1];
    out += (n == 'n' || n == 'N') ? '\n' : n;
    i = slash + 2;
  }
}

// A structured value split at its unescaped separators, each part unescaped, into `parts`
// (whose strings keep their room).
void split_into(std::string_view v, char separator, std::vector<std::string> &parts) {
  std::size_t count = 0, start = 0;
  if (v.find('\\') == std::string_view::npos) {
    // Without a backslash each part is the text between two separators as it stands.
    for (;;) {
      const std::size_t end = v.find(separator, start);
      if (count == parts.size()) parts.emplace_back();
      parts[count++].assign(v.substr(start, end == std::string_view::npos ? end : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    parts.resize(count);
    return;
  }
  for (std::size_t i = 0; i <= v.size(); ++i) {
    if (i + 1 < v.size() && v[i] == '\\') {
      ++i; // the escaped character is no separator
      continue;
    }
    if (i == v.size() || v[i] == separator) {
      if (count == parts.size()) parts.emplace_back();
      unescape_into(v.substr(start, i - start), parts[count++]);
      start = i + 1;
    }
  }
  parts.resize(count);
}

// A TEXT value as UTF-8, unescaped, into `out`: the common case (plain UTF-8) in one copy.
void text_into(const ContentLineView &c, std::string &out, std::string &room) {
  bool plain = !c.has_type("QUOTED-PRINTABLE");
  for (const auto &[n, v] : c.params)
    plain = plain && n != "ENCODING" && n != "CHARSET";
  if (plain && is_valid_utf8(c.value)) return unescape_into(c.value, out);
  decode_into(c, room);
  unescape_into(room, out);
}

enum class Property { fn, n, org, title, tel, email, adr, url, note, other };

Property property_of(std::string_view name) {
  auto is = [&](const char *n) { return std::memcmp(name.data(), n, name.size()) == 0; };
  switch (name.size()) {
    case 1:
      return name[0] == 'N' ? Property::n : Property::other;
    case 2:
      return is("FN") ? Property::fn : Property::other;
    case 3:
      return is("ORG")   ? Property::org
             : is("TEL") ? Property::tel
             : is("ADR") ? Property::adr
             : is("URL") ? Property::url
                         : Property::other;
    case 4:
      return is("NOTE") ? Property::note : Property::other;
    case 5:
      return is("TITLE") ? Property::title : is("EMAIL") ? Property::email : Property::other;
    default:
      return Property::other;
  }
}

} // namespace

void read_vcards(std::string_view text, const EachCard &each, std::vector<Notice> &notices) {
  expect_first_line(text, "BEGIN:VCARD", "a vCard");
  bool open = false, any = false;
  Contact contact;
  ReadCard card;
  ContentLineReader reader(text);
  ContentLineView c;
  std::string value, room;        // a value on its way, kept from line to line
  std::vector<std::string> parts; // the parts of an ORG
  while (reader.next(c)) {
    if (c.name == "BEGIN" && is_word(trim(c.value), "VCARD")) {
      if (open)
        throw InputError(c.line, "BEGIN:VCARD inside the vCard that begins at line " +
                                     std::to_string(contact.line));
      contact.clear();
      contact.line = c.line;
      open = true;
      continue;
    }
    if (!open) {
      throw InputError(c.line, !any ? "not a vCard file: BEGIN:VCARD expected"
                                    : "a line outside any vCard (BEGIN:VCARD expected)");
    }
    if (c.name == "END") {
      if (!is_word(trim(c.value), "VCARD"))
        throw InputError(c.line, "END:" + std::string(trim(c.value)) + " inside a vCard");
      open = false;
      any = true;
      if (make_card(contact, card, notices)) {
        card.read = reader.offset();
        each(card);
      }
      continue;
    }
    if (c.name == "BEGIN")
      throw InputError(c.line, "BEGIN:" + std::string(trim(c.value)) + " inside a vCard");
    const Property property = property_of(c.name);
    if (!c.problem.empty()) {
      const bool used = property != Property::other;
      notices.push_back(Notice{c.line, std::string(c.name) + ": " + std::string(c.problem) +
                                           (used ? "; its value is read as it stands"
                                                 : "; the property is passed over")});
      if (!used) continue;
    }
    switch (property) {
      case Property::fn:
        if (!contact.has_fn) text_into(c, contact.fn, room);
        contact.has_fn = true;
        break;
      case Property::n:
        if (contact.n_value.empty()) decode_into(c, contact.n_value);
        break;
      case Property::org: {
        decode_into(c, value);
        split_into(value, ';', parts);
        // The parts that are not blank, trimmed, between ", ".
        std::string &org = contact.orgs.add();
        org.clear();
        for (const std::string &p : parts)
          if (const std::string_view t = trim(p); !t.empty()) {
            if (!org.empty()) org += ", ";
            org += t;
          }
        if (org.empty()) contact.orgs.clear_last();
        break;
      }
      case Property::title:
        text_into(c, contact.titles.add(), room);
        break;
      case Property::tel: {
        text_into(c, value, room);
        std::string_view number = trim(value);
        if (number.size() >= 4 && (number[0] | 0x20) == 't' && (number[1] | 0x20) == 'e' &&
            (number[2] | 0x20) == 'l' && number[3] == ':')
          number.remove_prefix(4);
        std::string &tel = contact.tels.add();
        tel.assign(c.has_type("CELL") ? "Mobil " : c.has_type("FAX") ? "Fax " : "");
        tel.append(number);
        break;
      }
      case Property::email:
        text_into(c, contact.emails.add(), room);
        break;
      case Property::adr:
        decode_into(c, value);
        split_into(value, ';', contact.adrs.add());
        break;
      case Property::url:
        decode_into(c, contact.urls.add());
        break;
      case Property::note:
        text_into(c, contact.notes.add(), room);
        break;
      case Property::other:
        break;
    }
  }
  if (open) throw InputError(contact.line, "the vCard that begins here has no END:VCARD");
  if (!any) throw InputError(1, "not a vCard file: it holds no BEGIN:VCARD");
}

std::vector<ReadCard> read_vcards(std::string_view text, std::vector<Notice> *notices) {
  std::vector<ReadCard> out;
  std::vector<Notice> own;
  read_vcards(
      text, [&](ReadCard &c) { out.push_back(c); }, notices != nullptr ? *notices : own);
  return out;
}

// [SECTION] CSV rows

namespace {

// The separator of the fields: a comma, or the semicolon or tab that spreadsheets set to
// another language write, when the header row holds more of it than of commas.
char separator_of(std::string_view text) {
  std::size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (char c : text.substr(0, text.find('\n'))) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas) return '\t';
  return ',';
}

// The rows of a CSV text one after the other; empty lines are passed over.
class RowReader {
public:
  RowReader(std::string_view text, char sep) : text_(text), sep_(sep) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3; // a byte-order mark
    for (unsigned char c : {static_cast<unsigned char>(sep), static_cast<unsigned char>('\r'),
                            static_cast<unsigned char>('\n'), static_cast<unsigned char>('"'),
                            static_cast<unsigned char>(0)})
      stops_[c] = true;
  }

  // The next row's fields (UTF-8) and its first line; false at the end.
  bool next(std::vector<std::string> &fields, int &row_line) {
    for (;;) {
      if (i_ >= text_.size()) return false;
      row_line = line_;
      read_row(fields);
      if (fields.size() == 1 && fields[0].empty()) continue; // an empty line
      for (std::size_t k = 0; k < fields.size(); ++k) {
        if (ascii_[k]) continue; // neither NUL nor anything but ASCII
        std::string &f = fields[k];
        if (f.find('\0') != std::string::npos)
          throw InputError(row_line, "not a text file (it holds NUL bytes)");
        if (!is_valid_utf8(f)) f = cp1252_to_utf8(f);
      }
      return true;
    }
  }

  std::size_t offset() const { return i_; }

private:
  // The fields' strings are kept from row to row, for their room.
  void read_row(std::vector<std::string> &fields) {
    std::size_t used = 0;
    for (;;) {
      if (used == fields.size()) fields.emplace_back();
      if (used == ascii_.size()) ascii_.push_back(false);
      ascii_[used] = false;
      std::string &field = fields[used++];
      field.clear();
      if (i_ < text_.size() && text_[i_] == '"') {
        const int quote_line = line_;
        ++i_;
        for (;;) {
          const std::size_t q = text_.find('"', i_);
          if (q == std::string_view::npos)
            throw InputError(quote_line, "a quoted field without its closing quote");
          for (std::size_t k = i_; k < q; ++k)
            line_ += text_[k] == '\n';
          field.append(text_.substr(i_, q - i_));
          i_ = q + 1;
          if (i_ < text_.size() && text_[i_] == '"') {
            field += '"';
            ++i_;
            continue;
          }
          break;
        }
        if (i_ < text_.size() && text_[i_] != sep_ && text_[i_] != '\r' && text_[i_] != '\n')
          throw InputError(line_, "characters after the closing quote of a field");
      } else {
        std::size_t k = i_;
        unsigned char bytes = 0; // every byte's bits, for the ASCII test
        bool nul = false;
        // Eight bytes at a time while none of them ends the field, is a quote or NUL (a
        // zero byte in the word XOR each of those, found as in strlen).
        constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
        auto has = [](std::uint64_t w, unsigned char c) {
          const std::uint64_t x = w ^ (kOnes * c);
          return ((x - kOnes) & ~x & kHighs) != 0;
        };
        std::uint64_t high = 0;
        while (k + 8 <= text_.size()) {
          std::uint64_t w;
          std::memcpy(&w, text_.data() + k, 8);
          if (has(w, static_cast<unsigned char>(sep_)) || has(w, '\n') || has(w, '\r') ||
              has(w, '"') || has(w, 0))
            break;
          high |= w;
          k += 8;
        }
        if ((high & kHighs) != 0) bytes = 0x80;
        for (; k < text_.size(); ++k) {
          const auto b = static_cast<unsigned char>(text_[k]);
          if (stops_[b]) {
            if (b == '"') throw InputError(line_, "a quote inside a field that is not quoted");
            if (b != 0) break;
            nul = true; // part of the field; next() refuses it
          }
          bytes |= b;
        }
        field.assign(text_.substr(i_, k - i_));
        ascii_[used - 1] = !nul && bytes < 0x80;
        i_ = k;
      }
      if (i_ < text_.size() && text_[i_] == sep_) {
        ++i_;
        continue;
      }
      if (i_ < text_.size() && text_[i_] == '\r') ++i_;
      if (i_ < text_.size() && text_[i_] == '\n') ++i_;
      ++line_;
      fields.resize(used);
      return;
    }
  }

  std::string_view text_;
  char sep_;
  bool stops_[256] = {};    // the bytes that end an unquoted field, the quote and NUL
  std::vector<char> ascii_; // by field of the row: ASCII without NUL, so nothing to check
  std::size_t i_ = 0;
  int line_ = 1;
};

// [SECTION] CSV columns

// What a column of a common address book's export holds.
enum class Role {
  none,
  full_name,
  prefix,
  given,
  middle,
  family,
  suffix,
  org,
  job,
  phone,
  mobile,
  fax,
  email,
  address, // a whole address, perhaps over several lines
  street,
  locality,
  region,
  postal_code,
  country,
  web,
  notes,
  label, // "Phone 1 - Type": what the value beside it is
};

struct Column {
  Role role = Role::none;
  int group = -1; // the address a part belongs to, or the value a label names
};

// "phone 1 - value" -> "phone", 1, "value"; false for other names.
bool numbered(const std::string &name, std::string &kind, int &n, std::string &part) {
  const auto dash = name.find(" - ");
  if (dash == std::string::npos) return false;
  std::string head = name.substr(0, dash);
  part = name.substr(dash + 3);
  const auto blank = head.rfind(' ');
  if (blank == std::string::npos || blank + 1 >= head.size() || head.size() - blank > 4)
    return false;
  for (std::size_t k = blank + 1; k < head.size(); ++k)
    if (head[k] < '0' || head[k] > '9') return false;
  n = std::stoi(head.substr(blank + 1));
  kind = head.substr(0, blank);
  return true;
}

Column column_of(const std::string &lower) {
  static const std::vector<std::pair<const char *, Role>> plain = {
      {"name", Role::full_name},
      {"display name", Role::full_name},
      {"full name", Role::full_name},
      {"name prefix", Role::prefix},
      {"first name", Role::given},
      {"given name", Role::given},
      {"middle name", Role::middle},
      {"additional name", Role::middle},
      {"last name", Role::family},
      {"family name", Role::family},
      {"name suffix", Role::suffix},
      {"suffix", Role::suffix},
      {"company", Role::org},
      {"organization", Role::org},
      {"organisation", Role::org},
      {"organization name", Role::org},
      {"job title", Role::job},
      {"organization title", Role::job},
      {"business phone", Role::phone},
      {"business phone 2", Role::phone},
      {"home phone", Role::phone},
      {"home phone 2", Role::phone},
      {"work phone", Role::phone},
      {"other phone", Role::phone},
      {"primary phone", Role::phone},
      {"company main phone", Role::phone},
      {"phone", Role::phone},
      {"mobile phone", Role::mobile},
      {"mobile number", Role::mobile},
      {"business fax", Role::fax},
      {"home fax", Role::fax},
      {"fax number", Role::fax},
      {"e-mail address", Role::email},
      {"e-mail 2 address", Role::email},
      {"e-mail 3 address", Role::email},
      {"primary email", Role::email},
      {"secondary email", Role::email},
      {"email", Role::email},
      {"e-mail", Role::email},
      {"web page", Role::web},
      {"web page 1", Role::web},
      {"web page 2", Role::web},
      {"notes", Role::notes},
      {"note", Role::notes},
  };
  for (const auto &[n, role] : plain)
    if (lower == n) return Column{role, -1};
  // Google's numbered columns: "Phone 1 - Value", "Address 1 - Formatted", ...
  std::string kind, part;
  int n = 0;
  if (numbered(lower, kind, n, part)) {
    if (part == "type" || part == "label") return Column{Role::label, n};
    if (kind == "phone" && part == "value") return Column{Role::phone, n};
    if (kind == "e-mail" && part == "value") return Column{Role::email, n};
    if (kind == "website" && part == "value") return Column{Role::web, n};
    if (kind == "organization" && part == "name") return Column{Role::org, n};
    if (kind == "organization" && part == "title") return Column{Role::job, n};
    if (kind == "address" && part == "formatted") return Column{Role::address, 100 + n};
    if (kind == "address" && part == "street") return Column{Role::street, n};
    if (kind == "address" && part == "city") return Column{Role::locality, n};
    if (kind == "address" && part == "region") return Column{Role::region, n};
    if (kind == "address" && part == "postal code") return Column{Role::postal_code, n};
    if (kind == "address" && part == "country") return Column{Role::country, n};
    return Column{};
  }
  // Outlook's and Thunderbird's addresses: "Business Street", "Home ZipCode", "Work City".
  static const std::vector<std::pair<const char *, int>> places = {
      {"business ", 1}, {"home ", 2}, {"other ", 3}, {"work ", 1}};
  static const std::vector<std::pair<const char *, Role>> parts = {
      {"street", Role::street},          {"address", Role::street},
      {"address 2", Role::street},       {"street 2", Role::street},
      {"street 3", Role::street},        {"city", Role::locality},
      {"state", Role::region},           {"postal code", Role::postal_code},
      {"zipcode", Role::postal_code},    {"country", Role::country},
      {"country/region", Role::country},
  };
  for (const auto &[place, group] : places)
    if (lower.rfind(place, 0) == 0)
      for (const auto &[p, role] : parts)
        if (lower.substr(std::string_view(place).size()) == p) return Column{role, group};
  return Column{};
}

// The columns of the export (title, line1 .. line7) by card field, or nothing when the
// header is not that.
std::optional<std::vector<std::vector<std::size_t>>>
export_columns(const std::vector<std::string> &header, int line) {
  std::vector<std::vector<std::size_t>> sources(8);
  for (std::size_t col = 0; col < header.size(); ++col) {
    const std::string name = lower_ascii(trimmed(header[col]));
    int target = -1;
    if (name == "title") target = 0;
    if (name.size() == 5 && name.rfind("line", 0) == 0 && name[4] >= '1' && name[4] <= '7')
      target = name[4] - '0';
    if (target < 0) return std::nullopt;
    if (!sources[static_cast<std::size_t>(target)].empty())
      throw InputError(line, "the header names the column " + name + " twice");
    sources[static_cast<std::size_t>(target)].push_back(col);
  }
  return sources;
}

std::vector<std::vector<std::size_t>> given_columns(const std::vector<std::string> &header,
                                                    const std::string &columns, int line) {
  std::vector<std::vector<std::size_t>> sources(8);
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = columns.find(',', start);
    items.push_back(
        columns.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (items.size() > 8)
    throw InputError(0, "--columns names " + std::to_string(items.size()) +
                            " fields; a card has a title and 7 lines");
  for (std::size_t t = 0; t < items.size(); ++t) {
    std::size_t s = 0;
    const std::string &item = items[t];
    while (s <= item.size()) {
      std::size_t e = item.find('+', s);
      std::string ref = trimmed(item.substr(s, e == std::string::npos ? std::string::npos : e - s));
      if (!ref.empty()) {
        std::optional<std::size_t> col;
        if (ref.find_first_not_of("0123456789") == std::string::npos && ref.size() < 6) {
          const std::size_t n = std::stoul(ref);
          if (n >= 1 && n <= header.size()) col = n - 1;
        } else {
          for (std::size_t c = 0; c < header.size() && !col; ++c)
            if (lower_ascii(trimmed(header[c])) == lower_ascii(ref)) col = c;
        }
        if (!col) throw InputError(line, "--columns: the header has no column \"" + ref + "\"");
        sources[t].push_back(*col);
      }
      if (e == std::string::npos) break;
      s = e + 1;
    }
  }
  return sources;
}

// A --columns line for a header that says nothing this reader knows: its first eight names.
std::string columns_hint(const std::vector<std::string> &header) {
  std::string list;
  int n = 0;
  for (const std::string &h : header) {
    const std::string t = trimmed(h);
    if (t.empty() || t.find(',') != std::string::npos) continue;
    list += (list.empty() ? "" : ",") + t;
    if (++n == 8) break;
  }
  return "--columns \"" + list + "\"";
}

// A row of an address book's export as a contact.
void contact_of_row(const std::vector<std::string> &header_lower, const std::vector<Column> &cols,
                    const std::vector<std::string> &row, int line, Contact &c) {
  c.clear();
  c.line = line;
  std::vector<std::string> name_parts(5); // N's order: family, given, middle, prefix, suffix
  std::vector<std::pair<int, std::vector<std::string>>> adrs;
  auto adr = [&](int group) -> std::vector<std::string> & {
    for (auto &[g, a] : adrs)
      if (g == group) return a;
    adrs.emplace_back(group, std::vector<std::string>(7));
    return adrs.back().second;
  };
  // The label beside a numbered value ("Mobile", "Work Fax"), by its number.
  auto label_of = [&](std::size_t col) {
    const int group = cols[col].group;
    if (group < 0) return std::string();
    std::string kind, part;
    int n = 0;
    numbered(header_lower[col], kind, n, part);
    for (std::size_t k = 0; k < cols.size() && k < row.size(); ++k) {
      std::string kk, pp;
      int nn = 0;
      if (cols[k].role == Role::label && cols[k].group == group &&
          numbered(header_lower[k], kk, nn, pp) && kk == kind)
        return lower_ascii(row[k]);
    }
    return std::string();
  };
  for (std::size_t col = 0; col < cols.size() && col < row.size(); ++col) {
    const std::string &v = row[col];
    if (trimmed(v).empty()) continue;
    // Google puts several values of one kind into a field, between " ::: ".
    std::vector<std::string> values;
    for (std::size_t s = 0;;) {
      const std::size_t e = v.find(" ::: ", s);
      values.push_back(v.substr(s, e == std::string::npos ? std::string::npos : e - s));
      if (e == std::string::npos) break;
      s = e + 5;
    }
    for (const std::string &value : values)
      switch (cols[col].role) {
        case Role::full_name:
          if (!c.has_fn) c.fn = trimmed(value);
          c.has_fn = true;
          break;
        case Role::family:
          name_parts[0] = value;
          break;
        case Role::given:
          name_parts[1] = value;
          break;
        case Role::middle:
          name_parts[2] = value;
          break;
        case Role::prefix:
          name_parts[3] = value;
          break;
        case Role::suffix:
          name_parts[4] = value;
          break;
        case Role::org:
          c.orgs.push_back(trimmed(value));
          break;
        case Role::job:
          c.titles.push_back(value);
          break;
        case Role::phone: {
          const std::string label = label_of(col);
          if (label.find("mobile") != std::string::npos || label.find("cell") != std::string::npos)
            c.tels.push_back("Mobil " + trimmed(value));
          else if (label.find("fax") != std::string::npos)
            c.tels.push_back("Fax " + trimmed(value));
          else
            c.tels.push_back(trimmed(value));
          break;
        }
        case Role::mobile:
          c.tels.push_back("Mobil " + trimmed(value));
          break;
        case Role::fax:
          c.tels.push_back("Fax " + trimmed(value));
          break;
        case Role::email:
          c.emails.push_back(value);
          break;
        case Role::web:
          c.urls.push_back(value);
          break;
        case Role::notes:
          c.notes.push_back(value);
          break;
        case Role::address:
          adr(cols[col].group)[2] = value;
          break;
        case Role::street: {
          std::string &street = adr(cols[col].group)[2];
          street += (street.empty() ? "" : "\n") + value;
          break;
        }
        case Role::locality:
          adr(cols[col].group)[3] = value;
          break;
        case Role::region:
          adr(cols[col].group)[4] = value;
          break;
        case Role::postal_code:
          adr(cols[col].group)[5] = value;
          break;
        case Role::country:
          adr(cols[col].group)[6] = value;
          break;
        case Role::none:
        case Role::label:
          break;
      }
  }
  if (!c.has_fn && !joined(name_parts, "").empty()) c.n = name_parts;
  // Google writes an address both formatted and in parts: the formatted one is enough.
  bool formatted = false;
  for (const auto &[g, a] : adrs)
    formatted = formatted || g >= 100;
  for (auto &[g, a] : adrs)
    if (g >= 100 || !formatted) c.adrs.push_back(std::move(a));
}

} // namespace

// [SECTION] CSV

void read_csv_cards(std::string_view text, const std::string &columns, const EachCard &each,
                    std::vector<Notice> &notices) {
  RowReader rows(text, separator_of(text.substr(text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0)));
  std::vector<std::string> header, row;
  int header_line = 0, line = 0;
  if (!rows.next(header, header_line)) throw InputError(1, "an empty file: no header row");

  // For each card field (title, line 1 .. line 7) the columns that make it; or, for an
  // address book's export, what each column holds.
  std::vector<std::vector<std::size_t>> sources;
  std::vector<Column> book;
  std::vector<std::string> header_lower;
  if (!columns.empty()) {
    sources = given_columns(header, columns, header_line);
  } else if (auto own = export_columns(header, header_line)) {
    sources = std::move(*own);
  } else {
    std::string taken;
    bool named = false;
    for (const std::string &h : header) {
      header_lower.push_back(lower_ascii(trimmed(h)));
      book.push_back(column_of(header_lower.back()));
      const Role r = book.back().role;
      named =
          named || r == Role::full_name || r == Role::given || r == Role::family || r == Role::org;
      if (r != Role::none && r != Role::label)
        taken += (taken.empty() ? "\"" : ", \"") + trimmed(h) + "\"";
    }
    if (!named)
      throw InputError(header_line,
                       "the header's columns are neither title, line1 .. line7 (as mirvo-data "
                       "exports them) nor those of a known address book; say which to take, "
                       "the title first, with " +
                           columns_hint(header));
    notices.push_back(
        Notice{header_line, "the columns of an address book's export: taken " + taken});
  }
  std::size_t last = 0;
  for (std::size_t t = 1; t < sources.size(); ++t)
    if (!sources[t].empty()) last = t;

  Contact contact;
  ReadCard card;
  while (rows.next(row, line)) {
    if (row.size() != header.size()) {
      bool extra_text = false;
      for (std::size_t k = header.size(); k < row.size(); ++k)
        extra_text = extra_text || !trimmed(row[k]).empty();
      if (row.size() < header.size() || extra_text)
        notices.push_back(Notice{line, "the row has " + std::to_string(row.size()) +
                                           " fields, the header " + std::to_string(header.size()) +
                                           (row.size() < header.size()
                                                ? "; the missing ones are taken as empty"
                                                : "; the fields after the header's are left out")});
      row.resize(header.size());
    }
    card.read = rows.offset();
    if (!book.empty()) {
      contact_of_row(header_lower, book, row, line, contact);
      if (make_card(contact, card, notices)) {
        card.read = rows.offset();
        each(card);
      }
      continue;
    }
    card.line = line;
    // The export's columns give each field one column of its own, whose string changes
    // places with the card's (the row's strings are filled anew for the next row).
    auto field = [&](std::size_t t, std::string &out) {
      if (columns.empty()) {
        if (sources[t].empty())
          out.clear();
        else
          out.swap(row[sources[t][0]]);
        return;
      }
      std::vector<std::string> parts;
      for (std::size_t col : sources[t])
        parts.push_back(row[col]);
      out = joined(parts, " ");
    };
    field(0, card.title);
    card.lines.resize(last);
    for (std::size_t t = 1; t <= last; ++t)
      field(t, card.lines[t - 1]);
    each(card);
  }
}

std::vector<ReadCard> read_csv_cards(std::string_view text, const std::string &columns,
                                     std::vector<Notice> *notices) {
  std::vector<ReadCard> out;
  std::vector<Notice> own;
  read_csv_cards(
      text, columns, [&](ReadCard &c) { out.push_back(c); }, notices != nullptr ? *notices : own);
  return out;
}

} // namespace mirvo_data

// [SECTION] index: vCard / CSV
#include "mirvo_data/read_cards.h"

#include <map>
#include <optional>

#include "mirvo_data/content_lines.h"
#include "mirvo_data/import_text.h"

namespace mirvo_data {
namespace {

std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

std::string joined(const std::vector<std::string> &parts, const char *separator) {
  std::string out;
  for (const std::string &p : parts) {
    std::string t = trimmed(p);
    if (t.empty()) continue;
    if (!out.empty()) out += separator;
    out += t;
  }
  return out;
}

} // namespace

// [SECTION] vCard

namespace {

// The value as UTF-8 text: quoted-printable decoded, its character set converted.
std::string decoded(const ContentLine &c) {
  std::string v = c.value;
  if (upper_ascii(c.param("ENCODING")) == "QUOTED-PRINTABLE" || c.has_type("QUOTED-PRINTABLE"))
    v = decode_quoted_printable(v);
  const std::string charset = upper_ascii(c.param("CHARSET"));
  if (charset == "ISO-8859-1" || charset == "LATIN1" || charset == "ISO8859-1")
    return latin1_to_utf8(v);
  if (charset == "WINDOWS-1252" || charset == "CP1252") return cp1252_to_utf8(v);
  return as_utf8(v);
}

struct Contact {
  int line = 0;
  std::string fn;
  std::vector<std::string> n, org;
  std::vector<std::string> titles, tels, emails, urls, notes;
  std::vector<std::vector<std::string>> adrs;
};

ReadCard make_card(const Contact &c) {
  ReadCard card;
  card.line = c.line;
  std::string org = joined(c.org, ", ");
  card.title = trimmed(c.fn);
  if (card.title.empty() && !c.n.empty()) {
    // N: family; given; additional; prefix; suffix.
    auto part = [&](std::size_t i) { return i < c.n.size() ? c.n[i] : std::string(); };
    card.title = joined({part(3), part(1), part(2), part(0), part(4)}, " ");
  }
  bool org_is_title = false;
  if (card.title.empty()) {
    card.title = org;
    org_is_title = true;
  }
  auto add = [&](const std::string &line) {
    std::string t = trimmed(line);
    if (!t.empty()) card.lines.push_back(t);
  };
  if (!org_is_title) add(org);
  for (const std::string &t : c.titles)
    add(t);
  for (const std::string &t : c.tels)
    add(t);
  for (const std::string &e : c.emails)
    add(e);
  for (const auto &a : c.adrs) {
    // ADR: post office box; extended address; street; locality; region; postal code; country.
    auto part = [&](std::size_t i) { return i < a.size() ? trimmed(a[i]) : std::string(); };
    for (const std::string &street : split_lines(part(2)))
      add(street);
    add(part(1));
    add(part(0));
    add(joined({part(5), part(3)}, " "));
    add(joined({part(4), part(6)}, ", "));
  }
  for (const std::string &u : c.urls)
    add(u);
  for (const std::string &note : c.notes)
    for (const std::string &l : split_lines(note))
      card.lines.push_back(l); // a note's empty lines are kept: they place what follows
  return card;
}

} // namespace

std::vector<ReadCard> read_vcards(std::string_view text) {
  expect_first_line(text, "BEGIN:VCARD", "a vCard");
  std::vector<ReadCard> cards;
  std::optional<Contact> open;
  for (const ContentLine &c : read_content_lines(text)) {
    const std::string value_upper = upper_ascii(trimmed(c.value));
    if (c.name == "BEGIN" && value_upper == "VCARD") {
      if (open)
        throw InputError(c.line, "BEGIN:VCARD inside the vCard that begins at line " +
                                     std::to_string(open->line));
      open = Contact{};
      open->line = c.line;
      continue;
    }
    if (!open) {
      throw InputError(c.line, cards.empty() ? "not a vCard file: BEGIN:VCARD expected"
                                             : "a line outside any vCard (BEGIN:VCARD expected)");
    }
    if (c.name == "END") {
      if (value_upper != "VCARD")
        throw InputError(c.line, "END:" + trimmed(c.value) + " inside a vCard");
      cards.push_back(make_card(*open));
      open.reset();
      continue;
    }
    if (c.name == "BEGIN")
      throw InputError(c.line, "BEGIN:" + trimmed(c.value) + " inside a vCard");
    const std::string v = decoded(c);
    if (c.name == "FN") {
      if (open->fn.empty()) open->fn = unescape_text(v);
    } else if (c.name == "N") {
      if (open->n.empty()) open->n = split_unescaped(v, ';');
    } else if (c.name == "ORG") {
      if (open->org.empty()) open->org = split_unescaped(v, ';');
    } else if (c.name == "TITLE") {
      open->titles.push_back(unescape_text(v));
    } else if (c.name == "TEL") {
      std::string number = trimmed(unescape_text(v));
      if (upper_ascii(number.substr(0, 4)) == "TEL:") number = number.substr(4);
      if (c.has_type("CELL"))
        number = "Mobil " + number;
      else if (c.has_type("FAX"))
        number = "Fax " + number;
      open->tels.push_back(number);
    } else if (c.name == "EMAIL") {
      open->emails.push_back(unescape_text(v));
    } else if (c.name == "ADR") {
      open->adrs.push_back(split_unescaped(v, ';'));
    } else if (c.name == "URL") {
      open->urls.push_back(v);
    } else if (c.name == "NOTE") {
      open->notes.push_back(unescape_text(v));
    }
  }
  if (open) throw InputError(open->line, "the vCard that begins here has no END:VCARD");
  if (cards.empty()) throw InputError(1, "not a vCard file: it holds no BEGIN:VCARD");
  return cards;
}

// [SECTION] CSV

namespace {

struct Row {
  int line = 0;
  std::vector<std::string> fields;
};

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

std::vector<Row> read_rows(std::string_view text, char sep) {
  std::vector<Row> rows;
  int line = 1;
  std::size_t i = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3; // a byte-order mark
  while (i < text.size()) {
    Row row;
    row.line = line;
    std::string field;
    bool row_done = false;
    while (!row_done) {
      field.clear();
      if (i < text.size() && text[i] == '"') {
        const int quote_line = line;
        ++i;
        for (;;) {
          if (i >= text.size())
            throw InputError(quote_line, "a quoted field without its closing quote");
          const char c = text[i++];
          if (c == '"') {
            if (i < text.size() && text[i] == '"') {
              field += '"';
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          field += c;
        }
        if (i < text.size() && text[i] != sep && text[i] != '\r' && text[i] != '\n')
          throw InputError(line, "characters after the closing quote of a field");
      } else {
        while (i < text.size() && text[i] != sep && text[i] != '\r' && text[i] != '\n') {
          if (text[i] == '"') throw InputError(line, "a quote inside a field that is not quoted");
          field += text[i++];
        }
      }
      row.fields.push_back(field);
      if (i < text.size() && text[i] == sep) {
        ++i;
        continue;
      }
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      ++line;
      row_done = true;
    }
    if (row.fields.size() == 1 && row.fields[0].empty()) continue; // an empty line
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string lower_ascii(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

} // namespace

std::vector<ReadCard> read_csv_cards(std::string_view text, const std::string &columns) {
  if (text.find('\0') != std::string_view::npos)
    throw InputError(1, "not a text file (it holds NUL bytes)");
  std::vector<Row> rows = read_rows(text, separator_of(text));
  if (rows.empty()) throw InputError(1, "an empty file: no header row");
  for (Row &row : rows)
    for (std::string &f : row.fields)
      f = as_utf8(f);
  const Row &header = rows[0];

  // For each card field (title, line 1 .. line 7) the columns that make it.
  std::vector<std::vector<std::size_t>> sources(8);
  if (columns.empty()) {
    bool any = false;
    for (std::size_t col = 0; col < header.fields.size(); ++col) {
      const std::string name = lower_ascii(trimmed(header.fields[col]));
      int target = -1;
      if (name == "title") target = 0;
      if (name.size() == 5 && name.rfind("line", 0) == 0 && name[4] >= '1' && name[4] <= '7')
        target = name[4] - '0';
      if (target < 0)
        throw InputError(header.line, "the header names a column \"" + trimmed(header.fields[col]) +
                                          "\"; without --columns the columns are title, "
                                          "line1 .. line7 (as mirvo-data exports them)");
      if (!sources[static_cast<std::size_t>(target)].empty())
        throw InputError(header.line, "the header names the column " + name + " twice");
      sources[static_cast<std::size_t>(target)].push_back(col);
      any = true;
    }
    if (!any) throw InputError(header.line, "the header names no column");
  } else {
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
        std::string ref =
            trimmed(item.substr(s, e == std::string::npos ? std::string::npos : e - s));
        if (!ref.empty()) {
          std::optional<std::size_t> col;
          if (ref.find_first_not_of("0123456789") == std::string::npos && ref.size() < 6) {
            const std::size_t n = std::stoul(ref);
            if (n >= 1 && n <= header.fields.size()) col = n - 1;
          } else {
            for (std::size_t c = 0; c < header.fields.size() && !col; ++c)
              if (lower_ascii(trimmed(header.fields[c])) == lower_ascii(ref)) col = c;
          }
          if (!col)
            throw InputError(header.line, "--columns: the header has no column \"" + ref + "\"");
          sources[t].push_back(*col);
        }
        if (e == std::string::npos) break;
        s = e + 1;
      }
    }
  }

  std::vector<ReadCard> cards;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const Row &row = rows[r];
    if (row.fields.size() != header.fields.size())
      throw InputError(row.line, "the row has " + std::to_string(row.fields.size()) +
                                     " fields, the header " + std::to_string(header.fields.size()));
    ReadCard card;
    card.line = row.line;
    auto field = [&](std::size_t t) {
      std::vector<std::string> parts;
      for (std::size_t col : sources[t])
        parts.push_back(row.fields[col]);
      return columns.empty() ? (parts.empty() ? std::string() : parts[0]) : joined(parts, " ");
    };
    card.title = field(0);
    std::size_t last = 0;
    for (std::size_t t = 1; t < 8; ++t)
      if (!sources[t].empty()) last = t;
    for (std::size_t t = 1; t <= last; ++t)
      card.lines.push_back(field(t));
    cards.push_back(std::move(card));
  }
  return cards;
}

} // namespace mirvo_data

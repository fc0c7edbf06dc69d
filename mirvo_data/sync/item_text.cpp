/*
 * Splits an iCalendar or vCard text into logical lines, each kept beside the physical text it came
 * from, so lines nobody changes are written back as they were read. Callers find line positions by
 * block and property name, then read or replace the lines at those positions. Positions are plain
 * indexes into one shared vector and are not range-checked. An insert or erase shifts everything
 * after it, so blocks and indexes found earlier must be looked up again.
 */
#include "mirvo_data/sync/item_text.h"

#include <ctime>
#include <random>

#include "mirvo_data/content_lines.h"
#include "mirvo_data/exports.h"

namespace mirvo_data::sync {

ItemText::ItemText(const std::string &text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find('\n', i);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string raw = text.substr(i, end - i);
    std::string body = raw;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
      body.pop_back();
    // A leading space or tab continues the line before. Only that one character is dropped:
    // "SUMMARY:ab" followed by " cd" becomes "SUMMARY:abcd", while raw keeps both physical lines.
    // On the first line there is nothing to continue, so it stands alone.
    if (!lines_.empty() && !body.empty() && (body[0] == ' ' || body[0] == '\t')) {
      lines_.back().raw += raw;
      lines_.back().logical += body.substr(1);
    } else {
      lines_.push_back(Line{raw, body});
    }
    i = end;
  }
}

std::string ItemText::text() const {
  std::string out;
  for (const Line &l : lines_) {
    out += l.raw;
    // A last line without its line end gets one when something follows it.
    if (!l.raw.empty() && l.raw.back() != '\n' && &l != &lines_.back()) out += "\r\n";
  }
  return out;
}

std::string ItemText::name_of(std::size_t line) const {
  const std::string &l = lines_[line].logical;
  std::size_t end = l.find_first_of(";:");
  std::string name = upper_ascii(l.substr(0, end));
  // Drops a group prefix: "item1.TEL;TYPE=home:1" is cut at the semicolon, then at the dot, and
  // gives "TEL".
  if (auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
  return name;
}

std::size_t ItemText::value_start(const std::string &l) const {
  bool quoted = false;
  for (std::size_t i = 0; i < l.size(); ++i) {
    // A colon inside quotes belongs to a parameter: in ATTENDEE;CN="a:b":mailto:x the value starts
    // at "mailto". Without an unquoted colon the result is the line's length, so the value is
    // empty.
    if (l[i] == '"') quoted = !quoted;
    if (l[i] == ':' && !quoted) return i + 1;
  }
  return l.size();
}

std::string ItemText::head_of(std::size_t line) const {
  const std::string &l = lines_[line].logical;
  const std::size_t v = value_start(l);
  return l.substr(0, v > 0 && v <= l.size() && l[v - 1] == ':' ? v - 1 : v);
}

std::string ItemText::value_of(std::size_t line) const {
  const std::string &l = lines_[line].logical;
  return l.substr(std::min(value_start(l), l.size()));
}

std::vector<ItemText::Block> ItemText::blocks(const std::string &name,
                                              std::optional<Block> within) const {
  std::vector<Block> out;
  std::size_t from = within ? within->begin + 1 : 0;
  std::size_t to = within ? within->end : lines_.size();
  int depth = 0;
  std::size_t open = 0;
  bool is_open = false;
  for (std::size_t i = from; i < to; ++i) {
    const std::string n = name_of(i);
    if (n != "BEGIN" && n != "END") continue;
    const std::string what = upper_ascii(value_of(i));
    if (n == "BEGIN") {
      // Matches count only at the outermost level of the searched range. With VEVENT inside
      // VCALENDAR, a search of the whole file for VEVENT finds nothing; the VCALENDAR block has to
      // be passed as within. The name must be upper case, as the file's side is.
      if (depth == 0 && what == name) {
        open = i;
        is_open = true;
      }
      ++depth;
    } else {
      --depth;
      if (depth == 0 && is_open && what == name) {
        out.push_back(Block{open, i});
        is_open = false;
      }
      // A stray END must not push the depth below zero, or the next BEGIN would not be seen as
      // outermost.
      if (depth < 0) depth = 0;
    }
  }
  return out;
}

std::vector<std::size_t> ItemText::find_all(const Block &b, const std::string &name) const {
  std::vector<std::size_t> out;
  int depth = 0;
  for (std::size_t i = b.begin + 1; i < b.end; ++i) {
    const std::string n = name_of(i);
    // BEGIN raises the depth before the comparison and END lowers it after, so a nested block's
    // own two lines are left out as well.
    if (n == "BEGIN") ++depth;
    if (depth == 0 && n == name) out.push_back(i);
    if (n == "END" && depth > 0) --depth;
  }
  return out;
}

std::optional<std::size_t> ItemText::find(const Block &b, const std::string &name) const {
  auto all = find_all(b, name);
  if (all.empty()) return std::nullopt;
  return all.front();
}

void ItemText::set_line(std::size_t line, const std::string &logical) {
  lines_[line] = Line{fold_line(logical), logical};
}

void ItemText::set_value(std::size_t line, const std::string &value) {
  // Keeps the parameters as written. The value goes in unchanged, so any escaping is the caller's
  // task.
  set_line(line, head_of(line) + ":" + value);
}

void ItemText::insert(std::size_t before, const std::vector<std::string> &logical_lines) {
  std::vector<Line> add;
  for (const std::string &l : logical_lines)
    add.push_back(Line{fold_line(l), l});
  // A file whose last line has no line end keeps its lines apart.
  if (before > 0 && before == lines_.size() && !lines_.back().raw.empty() &&
      lines_.back().raw.back() != '\n')
    lines_.back().raw += "\r\n";
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(before), add.begin(), add.end());
}

void ItemText::erase(std::size_t first, std::size_t count) {
  // Removing a whole Block takes a count of end - begin + 1, since end is the END line itself.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
               lines_.begin() + static_cast<std::ptrdiff_t>(first + count));
}

std::string utc_stamp_now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y%m%dT%H%M%SZ", &tm);
  return b;
}

std::string new_uid() {
  // Seeded once from the system's randomness: 96 random bits per id.
  static std::mt19937_64 bits = [] {
    std::random_device rd;
    std::seed_seq seed{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seed);
  }();
  char b[64];
  const std::uint64_t a = bits(), c = bits();
  std::snprintf(b, sizeof b, "mirvo-%016llx%08x", static_cast<unsigned long long>(a),
                static_cast<unsigned>(c >> 32));
  return b;
}

} // namespace mirvo_data::sync

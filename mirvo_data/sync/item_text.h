// Editing the text of one vdir item (an iCalendar or vCard file) in place: only the lines
// a change touches are rewritten, every other line stays byte for byte as it was, so that
// what Mirvo cannot show (descriptions, attendees, other numbers, a photo, the server's own
// properties) is kept.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mirvo_data::sync {

// A file as its content lines: each logical line with the physical lines it came from.
class ItemText {
public:
  explicit ItemText(const std::string &text);
  std::string text() const;

  struct Block {
    std::size_t begin = 0, end = 0; // the BEGIN and the END line
  };
  // The blocks BEGIN:name .. END:name inside `within` (the whole file when none), nested
  // ones not included.
  std::vector<Block> blocks(const std::string &name, std::optional<Block> within = {}) const;

  // The property's line among a block's own lines (not those of blocks inside it).
  std::optional<std::size_t> find(const Block &b, const std::string &name) const;
  std::vector<std::size_t> find_all(const Block &b, const std::string &name) const;
  std::string name_of(std::size_t line) const;  // upper case, without group or parameters
  std::string head_of(std::size_t line) const;  // the name with its parameters, as written
  std::string value_of(std::size_t line) const; // as written, not unescaped

  void set_value(std::size_t line, const std::string &value);
  void set_line(std::size_t line, const std::string &logical);
  void insert(std::size_t before, const std::vector<std::string> &logical_lines);
  void erase(std::size_t first, std::size_t count);
  std::size_t size() const { return lines_.size(); }
  const std::string &logical(std::size_t line) const { return lines_[line].logical; }

private:
  struct Line {
    std::string raw; // the physical lines with their line ends
    std::string logical;
  };
  std::size_t value_start(const std::string &logical) const;
  std::vector<Line> lines_;
};

// The UTC time now as iCalendar writes it ("20250101T120000Z").
std::string utc_stamp_now();
// A new unique id for an item Mirvo makes.
std::string new_uid();

} // namespace mirvo_data::sync

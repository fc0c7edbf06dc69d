// Text from files, scripts and other programs, made safe to print: control characters (C0,
// DEL, C1, and so every escape sequence's ESC) and bytes that are not UTF-8 are shown as
// escapes (\x1B, \u009B, \xFF), so that nothing read can move the cursor, retitle the
// terminal or hide what is printed.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace terminal_text {

// Every control character escaped but the tab: for a value within a line.
std::string escaped(std::string_view text);
// The same with line ends kept: for whole messages.
std::string escaped_lines(std::string_view text);

// A stream that writes escaped_lines() of everything put into it to another stream, a
// line (or a flush) at a time, so that a character's bytes are never split.
class EscapingStream : public std::ostream {
public:
  explicit EscapingStream(std::ostream &to);
  ~EscapingStream() override;

private:
  class Buffer : public std::streambuf {
  public:
    explicit Buffer(std::ostream &to) : to_(to) {}
    int sync() override;

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char *s, std::streamsize n) override;

  private:
    std::ostream &to_;
    std::string pending_;
    std::string escaped_; // kept from line to line, for its room
  };
  Buffer buffer_;
};

} // namespace terminal_text

/*
 * Turns a script's text into ScriptLine records and stops at the first bad line. parse_script cuts
 * the source at newlines, tokenize cuts a line into tokens, and parse_line finds the command in
 * kCommands and checks each argument by its letter. Numbers and texts go into two separate vectors
 * in the order they are written, and ScriptRunner::run_line reads them back by position, so a
 * change to an args string needs a matching change there.
 */
#include "platform/host/script/script_parser.h"

#include <cctype>
#include <optional>

#include "platform/gem/vdi.h"
#include "platform/host/devices/key_codes.h"

namespace host {
namespace {

// quoted remembers the marks that tokenize strips: "off" in quotes is a text and not the word off,
// and an empty quoted text is still an argument.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into words and "quoted texts" (\" and \\ inside quotes); a # outside
// quotes starts a comment.
bool tokenize(std::string_view line, std::vector<Token> &tokens, std::string &error) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // A carriage return counts as a blank, so lines ending in CR LF read the same.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t{"", true};
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        // Only a quote or a backslash can be escaped; before any other character the backslash
        // stays, so \n in a text is those two characters.
        if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) d = line[i++];
        t.text += d;
      }
      if (!closed) {
        error = "the text has no closing quote";
        return false;
      }
      tokens.push_back(t);
    } else {
      Token t;
      // A # or a quote inside a word is part of it: a#b is one token.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        t.text += line[i++];
      tokens.push_back(t);
    }
  }
  return true;
}

std::optional<std::int64_t> number(const std::string &s, std::int64_t low, std::int64_t high) {
  // Nine digits at most keep v below 1000000000, far from overflow. No sign is taken, but leading
  // zeros are, so 007 is 7.
  if (s.empty() || s.size() > 9) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return std::nullopt;
  return v;
}

// "61s", "2m", "500ms", "1h".
std::optional<std::int64_t> duration_ms(const std::string &s) {
  std::size_t digits = 0;
  while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits])))
    ++digits;
  if (digits == 0) return std::nullopt;
  // The largest count taken, 100000000, gives 360000000000000 ms in hours, which fits 64 bits. 2m
  // becomes 120000; a bare 90 or 1.5s fails, as what follows the digits is no unit.
  auto n = number(s.substr(0, digits), 0, 100000000);
  if (!n) return std::nullopt;
  const std::string unit = s.substr(digits);
  if (unit == "ms") return *n;
  if (unit == "s") return *n * 1000;
  if (unit == "m") return *n * 60000;
  if (unit == "h") return *n * 3600000;
  return std::nullopt;
}

struct Syntax {
  const char *name;
  ScriptCommand command;
  const char *args; // one letter per argument: x, y (screen coordinates), n (number),
                    // q (quoted text), w (word), k (key name), d (duration), a (N or off)
  const char *usage;
};

// A new argument letter needs its own case in parse_line, which would otherwise pass the argument
// over without storing it.
constexpr Syntax kCommands[] = {
    {"wait", ScriptCommand::Wait, "d", "wait 61s | wait 2m"},
    {"click", ScriptCommand::Click, "xy", "click X Y"},
    {"press", ScriptCommand::Press, "xy", "press X Y"},
    {"release", ScriptCommand::Release, "xy", "release X Y"},
    {"drag", ScriptCommand::Drag, "xyxy", "drag X1 Y1 X2 Y2"},
    {"key", ScriptCommand::Key, "k", "key NAME"},
    {"type", ScriptCommand::Type, "q", "type \"text\""},
    {"desk", ScriptCommand::Desk, "q", "desk \"ENTRY\""},
    {"menu", ScriptCommand::Menu, "qq", "menu \"TITLE\" \"ITEM\""},
    {"click-object", ScriptCommand::ClickObject, "wn", "click-object TREE N"},
    {"answer-alert", ScriptCommand::AnswerAlert, "n", "answer-alert N"},
    {"auto-answer", ScriptCommand::AutoAnswer, "a", "auto-answer N | auto-answer off"},
    {"expect-alert", ScriptCommand::ExpectAlert, "q", "expect-alert \"TEXT\""},
    {"shot", ScriptCommand::Shot, "w", "shot FILE.png"},
    {"print-object", ScriptCommand::PrintObject, "wn", "print-object TREE N"},
    {"print-screen", ScriptCommand::PrintScreen, "", "print-screen"},
};

// tokens must hold at least one entry, as parse_script makes sure; a quoted first token is not
// taken as a command.
bool parse_line(const std::vector<Token> &tokens, ScriptLine &out, std::string &error) {
  const Syntax *syntax = nullptr;
  for (const Syntax &s : kCommands)
    if (!tokens[0].quoted && tokens[0].text == s.name) syntax = &s;
  if (!syntax) {
    error = "unknown command \"" + tokens[0].text + "\"";
    return false;
  }
  out.command = syntax->command;
  const std::string args = syntax->args;
  if (tokens.size() - 1 != args.size()) {
    error = std::string("expected ") + syntax->usage;
    return false;
  }
  for (std::size_t k = 0; k < args.size(); ++k) {
    const Token &t = tokens[k + 1];
    auto fail = [&](const std::string &what) {
      error = what + " (" + syntax->usage + ")";
      return false;
    };
    switch (args[k]) {
      case 'x':
      case 'y': {
        const int limit = args[k] == 'x' ? vdi::kScreenW - 1 : vdi::kScreenH - 1;
        auto v = t.quoted ? std::nullopt : number(t.text, 0, limit);
        if (!v)
          return fail("\"" + t.text + "\" is not " + (args[k] == 'x' ? "an x" : "a y") +
                      " coordinate from 0 to " + std::to_string(limit));
        out.numbers.push_back(*v);
        break;
      }
      case 'n': {
        auto v = t.quoted ? std::nullopt : number(t.text, 0, 32767);
        if (!v) return fail("\"" + t.text + "\" is not a number");
        out.numbers.push_back(*v);
        break;
      }
      case 'a': {
        // 0 stands for off, so a button number has to start at 1.
        if (!t.quoted && t.text == "off") {
          out.numbers.push_back(0);
          break;
        }
        auto v = t.quoted ? std::nullopt : number(t.text, 1, 32767);
        if (!v) return fail("\"" + t.text + "\" is neither a button number nor off");
        out.numbers.push_back(*v);
        break;
      }
      case 'd': {
        auto v = t.quoted ? std::nullopt : duration_ms(t.text);
        if (!v) return fail("\"" + t.text + "\" is not a time such as 61s or 2m");
        out.numbers.push_back(*v);
        break;
      }
      case 'k': {
        auto v = t.quoted ? std::nullopt : named_key_code(t.text);
        if (!v) return fail("unknown key \"" + t.text + "\"");
        out.numbers.push_back(*v);
        break;
      }
      case 'q':
        if (!t.quoted) return fail("the text must stand in double quotes");
        out.strings.push_back(t.text);
        break;
      case 'w':
        // A name may come with or without quotes; only an empty pair of quotes gets here with no
        // text.
        if (t.text.empty()) return fail("a name is missing");
        out.strings.push_back(t.text);
        break;
    }
  }
  return true;
}

} // namespace

bool parse_script(std::string_view source, Script &script, std::string &error) {
  // Results of an earlier call are dropped; after a failure script holds the lines before the bad
  // one.
  script = Script{};
  int number = 0;
  std::size_t pos = 0;
  for (;;) {
    // Blank and comment lines count too, so the number matches what an editor shows.
    ++number;
    const std::size_t end = source.find('\n', pos);
    const std::string_view line =
        source.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    std::vector<Token> tokens;
    std::string why;
    if (!tokenize(line, tokens, why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    if (!tokens.empty()) {
      ScriptLine parsed;
      parsed.number = number;
      parsed.text = std::string(line);
      while (!parsed.text.empty() && (parsed.text.back() == '\r' || parsed.text.back() == ' '))
        parsed.text.pop_back();
      if (!parse_line(tokens, parsed, why)) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
      }
      script.lines.push_back(std::move(parsed));
    }
    // A last line without a newline has been read by now; an empty source is one empty line and
    // gives an empty script.
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return true;
}

} // namespace host

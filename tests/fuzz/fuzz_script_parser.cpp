// The script parser alone, on any text: every line read has the arguments its runner takes
// from it (how many numbers and texts, coordinates on the screen, times and buttons not
// negative), carries its number and its text as written, and a refused script names a line
// of the text.
#include <string>
#include <string_view>

#include "platform/host/script/script_parser.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using host::ScriptCommand;

struct Arity {
  ScriptCommand command;
  std::size_t numbers, strings;
  std::int64_t first_limit; // the first number at most this (-1: no limit checked here)
  std::int64_t second_limit;
};
constexpr Arity kArity[] = {
    {ScriptCommand::Wait, 1, 0, 100000000LL * 3600000, -1},
    {ScriptCommand::Click, 2, 0, 639, 479},
    {ScriptCommand::Press, 2, 0, 639, 479},
    {ScriptCommand::Release, 2, 0, 639, 479},
    {ScriptCommand::Drag, 4, 0, 639, 479},
    {ScriptCommand::Key, 1, 0, 0xFFFF, -1},
    {ScriptCommand::Type, 0, 1, -1, -1},
    {ScriptCommand::Desk, 0, 1, -1, -1},
    {ScriptCommand::Menu, 0, 2, -1, -1},
    {ScriptCommand::ClickObject, 1, 1, 32767, -1},
    {ScriptCommand::AnswerAlert, 1, 0, 32767, -1},
    {ScriptCommand::AutoAnswer, 1, 0, 32767, -1},
    {ScriptCommand::ExpectAlert, 0, 1, -1, -1},
    {ScriptCommand::Shot, 0, 1, -1, -1},
    {ScriptCommand::PrintObject, 1, 1, 32767, -1},
    {ScriptCommand::PrintScreen, 0, 0, -1, -1},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char *>(data), size);
  int lines_in_text = 1;
  for (char c : source)
    lines_in_text += c == '\n';
  host::Script script;
  std::string error;
  if (!host::parse_script(source, script, error)) {
    if (error.rfind("line ", 0) != 0) fuzz::finding("a refusal that names no line: " + error);
    const int line = std::atoi(error.c_str() + 5);
    if (line < 1 || line > lines_in_text)
      fuzz::finding("a refusal names line " + std::to_string(line) + " of " +
                    std::to_string(lines_in_text) + ": " + error);
    return 0;
  }
  int previous = 0;
  for (const host::ScriptLine &l : script.lines) {
    if (l.number <= previous || l.number > lines_in_text)
      fuzz::finding("line number " + std::to_string(l.number) + " out of order");
    previous = l.number;
    if (source.find(l.text) == std::string_view::npos)
      fuzz::finding("the text of line " + std::to_string(l.number) + " is not in the script");
    const Arity *arity = nullptr;
    for (const Arity &a : kArity)
      if (a.command == l.command) arity = &a;
    if (!arity) fuzz::finding("line " + std::to_string(l.number) + ": a command without a form");
    if (l.numbers.size() != arity->numbers || l.strings.size() != arity->strings)
      fuzz::finding("line " + std::to_string(l.number) + " \"" + l.text +
                    "\": " + std::to_string(l.numbers.size()) + " numbers and " +
                    std::to_string(l.strings.size()) + " texts");
    for (std::size_t k = 0; k < l.numbers.size(); ++k) {
      const std::int64_t limit = k % 2 == 0 ? arity->first_limit : arity->second_limit;
      if (l.numbers[k] < 0 || (limit >= 0 && l.numbers[k] > limit))
        fuzz::finding("line " + std::to_string(l.number) + " \"" + l.text + "\": number " +
                      std::to_string(l.numbers[k]) + " out of its range");
    }
  }
  return 0;
}

// The line language of the headless runner: one action or look per line, read in full
// before the run starts so that a mistyped line is reported before anything happens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class ScriptCommand {
  Wait,        // ms
  Click,       // x y
  Press,       // x y
  Release,     // x y
  Drag,        // x1 y1 x2 y2
  Key,         // code
  Type,        // text (UTF-8)
  Desk,        // entry
  Menu,        // title item
  ClickObject, // tree, object
  AnswerAlert, // button
  AutoAnswer,  // button, 0 = off
  ExpectAlert, // text
  Shot,        // file
  PrintObject, // tree, object
  PrintScreen,
};

struct ScriptLine {
  int number = 0;   // in the file, from 1
  std::string text; // the line as written, for messages
  ScriptCommand command = ScriptCommand::PrintScreen;
  std::vector<std::string> strings;  // texts, names, files
  std::vector<std::int64_t> numbers; // coordinates, codes, buttons, milliseconds
};

struct Script {
  std::vector<ScriptLine> lines; // comments and blank lines left out
};

// Reads a whole script. On a bad line returns false and sets error to
// "line N: what is wrong" (the first bad line).
bool parse_script(std::string_view source, Script &script, std::string &error);

} // namespace host

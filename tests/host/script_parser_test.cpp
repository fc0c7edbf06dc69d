// Reading scripts: each command with its arguments, and the first bad line named by its
// number before anything runs.
#include "platform/host/script/script_parser.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// The source has 22 lines, of which the first is a comment and the second is blank, so 20 commands
// remain and the command at index i comes from line i + 3. One line ends in a carriage return and
// the last has no newline at all.
TEST(ScriptParser, EveryCommandWithItsArguments) {
  const char *source = "# a comment\n"
                       "\n"
                       "wait 61s\n"
                       "wait 2m\n"
                       "wait 250ms\n"
                       "click 10 20\n"
                       "press 0 0\n"
                       "release 639 479\n"
                       "drag 1 2 3 4\n"
                       "key Return\n"
                       "key 0x4800\n"
                       "type \"Søg \\\"x\\\" \\\\\"\n"
                       "desk \"  Duzaveze\"\n"
                       "menu \" Filer  \" \"  Afslut   \"  # trailing comment\n"
                       "click-object card-window-form 27\n"
                       "answer-alert 2\n"
                       "auto-answer 1\n"
                       "auto-answer off\n"
                       "expect-alert \"[1][Hej # med dig][ OK ]\"\n"
                       "shot out/a.png\r\n"
                       "print-object calendar-menu-bar 3\n"
                       "print-screen";
  Script s;
  std::string error;
  ASSERT_TRUE(parse_script(source, s, error)) << error;
  // This must stop the test on failure, since at() indexes the lines without a check.
  ASSERT_EQ(s.lines.size(), 20u);
  auto at = [&](std::size_t i) -> const ScriptLine & { return s.lines[i]; };
  EXPECT_EQ(at(0).number, 3);
  EXPECT_EQ(at(0).command, ScriptCommand::Wait);
  // Times are kept in milliseconds whatever their unit: 61s gives 61 * 1000, and 2m gives 2 * 60 *
  // 1000.
  EXPECT_EQ(at(0).numbers[0], 61000);
  EXPECT_EQ(at(1).numbers[0], 120000);
  EXPECT_EQ(at(2).numbers[0], 250);
  EXPECT_EQ(at(3).command, ScriptCommand::Click);
  EXPECT_EQ(at(3).numbers, (std::vector<std::int64_t>{10, 20}));
  EXPECT_EQ(at(5).numbers, (std::vector<std::int64_t>{639, 479}));
  EXPECT_EQ(at(6).numbers, (std::vector<std::int64_t>{1, 2, 3, 4}));
  // A key name is turned into its code, while a hexadecimal number, as in the next check, is taken
  // as it stands.
  EXPECT_EQ(at(7).numbers[0], 0x1C0D);
  EXPECT_EQ(at(8).numbers[0], 0x4800);
  EXPECT_EQ(at(9).command, ScriptCommand::Type);
  // Inside the quotes a backslash keeps the quote or backslash after it as plain text.
  EXPECT_EQ(at(9).strings[0], "Søg \"x\" \\");
  EXPECT_EQ(at(10).strings[0], "  Duzaveze");
  EXPECT_EQ(at(11).command, ScriptCommand::Menu);
  EXPECT_EQ(at(11).strings, (std::vector<std::string>{" Filer  ", "  Afslut   "}));
  EXPECT_EQ(at(12).command, ScriptCommand::ClickObject);
  EXPECT_EQ(at(12).strings[0], "card-window-form");
  EXPECT_EQ(at(12).numbers[0], 27);
  EXPECT_EQ(at(13).numbers[0], 2);
  EXPECT_EQ(at(14).numbers[0], 1);
  // The word off is stored as 0, which is why the number 0 itself is refused in the test of bad
  // lines.
  EXPECT_EQ(at(15).numbers[0], 0); // off
  // A # inside quotes is text, while the one after the menu line's last quote began a comment.
  EXPECT_EQ(at(16).strings[0], "[1][Hej # med dig][ OK ]");
  EXPECT_EQ(at(17).strings[0], "out/a.png");
  // The text kept for messages has lost the carriage return that ended the line.
  EXPECT_EQ(at(17).text, "shot out/a.png");
  EXPECT_EQ(at(18).command, ScriptCommand::PrintObject);
  EXPECT_EQ(at(19).command, ScriptCommand::PrintScreen);
  EXPECT_EQ(at(19).number, 22);
}

TEST(ScriptParser, BadLinesAreNamedByNumber) {
  struct Case {
    const char *source;
    const char *error;
  };
  // An error may be given in part, so some cases leave out the line number. The blank line in the
  // third-line case shows that lines without a command are counted too.
  const Case cases[] = {
      {"frobnicate 1 2", "line 1: unknown command \"frobnicate\""},
      {"print-screen\n\nclick 10", "line 3: expected click X Y"},
      {"click 10 20 30", "line 1: expected click X Y"},
      {"click 640 0", "line 1: \"640\" is not an x coordinate from 0 to 639"},
      {"press 0 480", "line 1: \"480\" is not a y coordinate from 0 to 479"},
      {"click -1 0", "is not an x coordinate"},
      {"key Hyper", "line 1: unknown key \"Hyper\""},
      {"key", "expected key NAME"},
      {"type hello", "the text must stand in double quotes"},
      {"type \"hello", "line 1: the text has no closing quote"},
      {"desk Duzaveze", "double quotes"},
      {"menu \"Filer\"", "expected menu \"TITLE\" \"ITEM\""},
      {"wait 5", "\"5\" is not a time such as 61s or 2m"},
      {"wait 5d", "not a time"},
      {"wait s", "not a time"},
      {"answer-alert one", "\"one\" is not a number"},
      {"auto-answer 0", "neither a button number nor off"},
      {"click-object card-window-form x", "is not a number"},
      {"print-screen now", "expected print-screen"},
      {"\"click\" 1 2", "unknown command"},
  };
  for (const Case &c : cases) {
    Script s;
    std::string error;
    EXPECT_FALSE(parse_script(c.source, s, error)) << c.source;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.source << " -> " << error;
  }
}

TEST(ScriptParser, EmptyScriptHasNoLines) {
  Script s;
  std::string error;
  ASSERT_TRUE(parse_script("", s, error));
  EXPECT_TRUE(s.lines.empty());
  // A line of spaces alone is treated as blank and is not an unknown command.
  ASSERT_TRUE(parse_script("# only a comment\n\n   \n", s, error));
  EXPECT_TRUE(s.lines.empty());
}

} // namespace
} // namespace host

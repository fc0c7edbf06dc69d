// The command line: every option read as the usage text says, and a clear message for
// each kind of mistake.
#include "platform/host/launch/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/host/program.h"

namespace host {
namespace {

// Puts the program name in front of the arguments, because argv[0] holds it in a real start, and
// hands the list to parse_command_line. The arguments come by value, so the insert changes only
// this copy.
CommandLine parse(std::vector<std::string> args, LaunchOptions &o, std::string &error) {
  args.insert(args.begin(), "mirvo");
  std::vector<const char *> argv;
  // The pointers are collected only after the insert. An insert may move the strings, and short
  // ones keep their text inside the string object, so earlier pointers would dangle.
  for (const std::string &a : args)
    argv.push_back(a.c_str());
  // Unlike the argv of main, this array has no closing null pointer, so the count is its only
  // bound.
  return parse_command_line(static_cast<int>(argv.size()), argv.data(), o, error);
}

// Apart from --drive, which needs real folders, the values differ from the defaults wherever
// DefaultsWithoutOptions checks one (planes 1 against 4, windows 1 against 7), so an ignored
// option shows. Both ways of giving a value occur: "--drive=d:=folder" splits at its first equals
// sign and leaves "d:=folder", whose letter may be small and carry a colon.
TEST(CommandLine, EveryOptionIsRead) {
  hosttest::TempDir dir;
  const std::string c = dir.make_drive("c").string(), d = dir.make_drive("d").string();
  LaunchOptions o;
  std::string error;
  ASSERT_EQ(parse({"--drive",
                   "C=" + c,
                   "--drive=d:=" + d,
                   "--current-drive",
                   "d",
                   "--planes",
                   "1",
                   "--clock",
                   "1999-12-31 23:59:58",
                   "--max-windows",
                   "1",
                   "--scale=3",
                   "--wav",
                   "out.wav",
                   "--render-trees",
                   "trees",
                   "--scramble-key",
                   "key.bin",
                   "--headless",
                   "--script",
                   "s.txt"},
                  o, error),
            CommandLine::Run)
      << error;
  // An ASSERT, because the lines below index both drives and would read past the end of a shorter
  // list.
  ASSERT_EQ(o.drives.size(), 2u);
  EXPECT_EQ(o.drives[0].letter, 'C');
  EXPECT_EQ(o.drives[0].folder, c);
  EXPECT_EQ(o.drives[1].letter, 'D');
  EXPECT_EQ(o.current_drive, 'D');
  EXPECT_EQ(o.planes, 1);
  ASSERT_TRUE(o.clock.has_value());
  EXPECT_EQ(o.clock->year, 1999);
  EXPECT_EQ(o.clock->day, 31);
  EXPECT_EQ(o.clock->second, 58);
  EXPECT_EQ(o.max_windows, 1);
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.wav, "out.wav");
  EXPECT_EQ(o.render_trees, "trees");
  EXPECT_EQ(o.scramble_key, "key.bin");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "s.txt");
}

// Drive C: is current here without any folder given. It is refused only once --drive names other
// letters, as the "D=" row of MistakesAreNamed shows. Scale 0 lies outside the 1 to 16 that
// --scale takes, so it can only mean that no scale was given.
TEST(CommandLine, DefaultsWithoutOptions) {
  LaunchOptions o;
  std::string error;
  ASSERT_EQ(parse({}, o, error), CommandLine::Run);
  EXPECT_TRUE(o.drives.empty());
  EXPECT_EQ(o.current_drive, 'C');
  EXPECT_EQ(o.planes, 4);
  EXPECT_FALSE(o.clock.has_value());
  EXPECT_EQ(o.max_windows, 7);
  EXPECT_EQ(o.scale, 0);
  EXPECT_FALSE(o.headless);
}

TEST(CommandLine, HelpAndVersionWinOverEverythingAfterThem) {
  LaunchOptions o;
  std::string error;
  EXPECT_EQ(parse({"--help", "--bogus"}, o, error), CommandLine::Help);
  EXPECT_EQ(parse({"--planes", "4", "--version"}, o, error), CommandLine::Version);
  // The usage text names every option.
  for (const char *name :
       {"--drive", "--current-drive", "--planes", "--clock", "--max-windows", "--scale", "--wav",
        "--render-trees", "--scramble-key", "--headless", "--script", "--help", "--version"})
    EXPECT_NE(std::string(kUsage).find(name), std::string::npos) << name;
}

TEST(CommandLine, MistakesAreNamed) {
  hosttest::TempDir dir;
  const std::string c = dir.make_drive("c").string();
  struct Case {
    std::vector<std::string> args;
    const char *message; // part of the error
  };
  // Number rows sit just outside their limits: 0 and 65 for 1 to 64 windows, the last second of
  // 1979 and the first of 2100 for the clock. Rows about another mistake use the real folder c, so
  // that "no such folder" cannot be the answer instead.
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"stray"}, "unknown option stray"},
      {{"--planes"}, "--planes needs a value"},
      {{"--planes", "2"}, "1 or 4 planes"},
      {{"--scale", "0"}, "from 1 to 16"},
      {{"--scale", "x"}, "from 1 to 16"},
      {{"--max-windows", "-1"}, "from 1 to 64"},
      {{"--max-windows", "0"}, "from 1 to 64"},
      {{"--max-windows", "65"}, "from 1 to 64"},
      {{"--clock", "1990-02-30 10:00:00"}, "YYYY-MM-DD HH:MM:SS"},
      {{"--clock", "1979-12-31 23:59:59"}, "1980 to 2099"},
      {{"--clock", "2100-01-01 00:00:00"}, "1980 to 2099"},
      {{"--clock", "1990-05-17 24:00:00"}, "YYYY-MM-DD"},
      {{"--clock", "1990-05-17"}, "YYYY-MM-DD"},
      {{"--drive", c}, "give a drive letter and a folder"},
      {{"--drive", "1=" + c}, "give a drive letter and a folder"},
      {{"--drive", "C="}, "give a drive letter and a folder"},
      {{"--drive", "C=" + c + "/missing"}, "no such folder"},
      {{"--drive", "C=" + c, "--drive", "c=" + c}, "given twice"},
      {{"--drive", "D=" + c}, "the current drive C: is not given with --drive"},
      {{"--current-drive", "E"}, "drive E: has no folder"},
      {{"--current-drive", "EE"}, "drive letter"},
      {{"--headless"}, "--headless needs --script"},
      {{"--script", "s.txt"}, "--script runs only with --headless"},
      {{"--wav", ""}, "empty"},
      {{"--help=yes"}, "--help takes no value"},
  };
  for (const Case &k : cases) {
    // Fresh options for each row: a drive left from an earlier one could bring up "given twice".
    // Each row needs at least one argument, since args[0] labels its failures.
    LaunchOptions o;
    std::string error;
    EXPECT_EQ(parse(k.args, o, error), CommandLine::Error) << k.args[0];
    EXPECT_NE(error.find(k.message), std::string::npos) << k.args[0] << ": " << error;
  }
}

TEST(CommandLine, ClockText) {
  auto t = parse_clock("2000-02-29 00:00:00"); // a leap day
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->month, 2);
  EXPECT_FALSE(parse_clock("1900-02-29 00:00:00"));
  EXPECT_FALSE(parse_clock("1990-05-17T10:15:00"));
  EXPECT_FALSE(parse_clock("1990-05-17 10:15:60"));
  // The one-digit month and the trailing blank together give 19 characters, as many as a correct
  // text has, so a check of the length alone would let this through.
  EXPECT_FALSE(parse_clock("1990-5-17 10:15:00 "));
}

} // namespace
} // namespace host

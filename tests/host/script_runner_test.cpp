// The headless runner, run as `mirvo --headless --script FILE` against a fresh drive on the
// virtual clock: what it prints, how it acts through the user's input path, and how it
// stops at a line that cannot be carried out.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/host/formats/png.h"
#include "tests/host/program.h"

namespace {

using hosttest::Result;
using hosttest::TempDir;

// A fixed start for the virtual clock, so that the minutes, the month and the day pages the tests
// expect do not depend on when they run.
constexpr const char *kClock = "1990-05-17 10:15:00";
// What the program shows when a further window cannot be opened. The tests bring it up with
// --max-windows 1, by opening the card window and then the calendar.
constexpr const char *kNoWindowAlert = "[3][Alle vinduer er brugt!][ Fortryd ]";

// Runs one script on drive C of the test's folder. The drive is made at the first call and kept
// for later ones, so a second run in the same TempDir finds the files of the first. The extra
// options follow the fixed ones on the command line.
Result run_script(const TempDir &dir, const std::string &script,
                  std::vector<std::string> extra = {}) {
  const auto drive = dir.path() / "c";
  // A drive the test has made itself is used as it is, which the test of the locked folder relies
  // on.
  if (!std::filesystem::exists(drive)) dir.make_drive("c");
  const auto file = dir.write("test.script", script);
  std::vector<std::string> args = {
      hosttest::mirvo_binary(), "--headless", "--script", file.string(), "--drive",
      "C=" + drive.string(),    "--clock",    kClock};
  args.insert(args.end(), extra.begin(), extra.end());
  return hosttest::run(args);
}

// The newline that ends the text adds no empty line, and empty text gives no lines, so a caller
// must check before taking the first one.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Compares whole lines, so that "top window: 1" is not found in "top window: 12".
bool has_line(const std::string &text, const std::string &line) {
  for (const std::string &l : lines_of(text))
    if (l == line) return true;
  return false;
}

// Gives each test a folder of its own, as GoogleTest builds a new fixture object for each one.
class ScriptRunner : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running, so the bodies can take the program's
    // path as given.
    if (hosttest::mirvo_binary().empty()) GTEST_SKIP() << "built without MIRVO_BINARY";
  }
  TempDir dir;
};

// Covers both kinds of failure. A line that cannot be read is reported as "line N: ..." and one
// that fails while running as "line N (the line itself): ...", and both end with status 1.
TEST_F(ScriptRunner, LinesThatCannotBeCarriedOutStopTheRunWithStatus1) {
  struct Case {
    const char *script;
    std::vector<std::string> options;
    const char *message; // part of the message on stderr, which names the line
  };
  // Options are given where the failure needs them: with --max-windows 1 the card window takes the
  // one window there is, and opening the calendar after it brings up the alert.
  const std::vector<Case> cases = {
      {"print-screen\nfrobnicate\n", {}, "test.script: line 2: unknown command \"frobnicate\""},
      {"key Hyper\n", {}, "line 1: unknown key \"Hyper\""},
      {"print-screen\nanswer-alert 1\n", {}, "line 2 (answer-alert 1): no alert is shown"},
      {"expect-alert \"[1][x][OK]\"\n",
       {},
       "line 1 (expect-alert \"[1][x][OK]\"): no alert is shown"},
      {"click-object card-window-form 27\n", {}, "card-window-form is not on the screen"},
      {"click-object no-such-tree 1\n",
       {},
       "no tree named \"no-such-tree\" (trees: \"card-menu-bar\""},
      {"print-object calendar-menu-bar 999\n", {}, "calendar-menu-bar has objects 0 to 27"},
      {"desk \"  Nothing\"\n",
       {},
       "no Desk entry \"  Nothing\" (entries: \"  Redozevu\", \"  Duzaveze\")"},
      {"menu \"Kort\" \"Nyt\"\n", {}, "no menu title \"Kort\" in the bar desktop"},
      {"desk \"  Duzaveze\"\nmenu \" Filer  \" \"  Gem\"\n",
       {},
       "line 2 (menu \" Filer  \" \"  Gem\"): no item \"  Gem\""},
      {"desk \"  Duzaveze\"\nmenu \" Filer  \" \"  Agenda 2 \"\n",
       {},
       "the menu item \"  Agenda 2 \" is disabled"},
      // The one window the desktop can open is the card window's.
      {"desk \"  Redozevu\"\ndesk \"  Duzaveze\"\nexpect-alert \"[3][Fejl][ OK ]\"\n",
       {"--max-windows", "1"},
       "line 3 (expect-alert \"[3][Fejl][ OK ]\"): the alert is \"[3][Alle vinduer er brugt!][ "
       "Fortryd ]\""},
      {"desk \"  Redozevu\"\ndesk \"  Duzaveze\"\nanswer-alert 2\n",
       {"--max-windows", "1"},
       "has 1 button"},
      {"desk \"  Redozevu\"\ndesk \"  Duzaveze\"\ndesk \"  Redozevu\"\n",
       {"--max-windows", "1"},
       "the menus take no input while an alert is shown"},
      {"desk \"  Redozevu\"\nauto-answer 3\ndesk \"  Duzaveze\"\n",
       {"--max-windows", "1"},
       "line 2 (auto-answer 3): the alert"},
      {"shot /nonexistent-folder/x.png\n", {}, "line 1 (shot /nonexistent-folder/x.png):"},
      {"type \"€\"\n", {}, "no key types \"€\""},
  };
  for (const Case &c : cases) {
    // A folder for each case, so that the files one script leaves on the drive cannot change the
    // outcome of the next.
    TempDir fresh;
    const Result r = run_script(fresh, c.script, c.options);
    EXPECT_EQ(r.status, 1) << c.script << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << " -> " << r.err;
  }
}

// The first line prints, the second fails and the third must not run. The whole output is
// compared, so anything printed by the third line would show.
TEST_F(ScriptRunner, LinesBeforeTheFailingOneHaveRun) {
  const Result r =
      run_script(dir, "print-object calendar-menu-bar 3\nanswer-alert 1\nprint-screen\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "object calendar-menu-bar 3: type=G_TITLE state=0x0000 flags=0x0000 text=\" Desk \"\n");
}

// The card window holds the one window allowed, so the calendar's desk line raises the alert. It
// has to be answered before print-screen can report that no form is left.
TEST_F(ScriptRunner, AlertIsExpectedAnsweredAndPrinted) {
  const Result r = run_script(dir,
                              "desk \"  Redozevu\"\n"
                              "desk \"  Duzaveze\"\n"
                              "expect-alert \"[3][Alle vinduer er brugt!][ Fortryd ]\"\n"
                              "answer-alert 1\n"
                              "print-screen\n",
                              {"--max-windows", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = lines_of(r.out);
  ASSERT_FALSE(out.empty());
  // An answered alert is printed without quotes and with the number of the button after the arrow.
  EXPECT_EQ(out[0], std::string("alert: ") + kNoWindowAlert + " -> 1");
  EXPECT_TRUE(has_line(r.out, "form: none")) << r.out;
  EXPECT_TRUE(has_line(r.out, "top window: 1")) << r.out; // the card window
}

// Three desk lines each raise the alert. The first two are answered at once, which is also what
// lets the next desk line reach the menus, and expect-alert still accepts an alert that has been
// answered already.
TEST_F(ScriptRunner, AutoAnswerAnswersEachAlertAsItShowsUntilOff) {
  const Result r = run_script(dir,
                              "desk \"  Redozevu\"\n"
                              "auto-answer 1\n"
                              "desk \"  Duzaveze\"\n"
                              "expect-alert \"[3][Alle vinduer er brugt!][ Fortryd ]\"\n"
                              "desk \"  Duzaveze\"\n"
                              "auto-answer off\n"
                              "desk \"  Duzaveze\"\n"
                              "print-screen\n",
                              {"--max-windows", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The form printed on answering. The alert left standing is printed by print-screen instead, in
  // quotes and with no button number, so the two cannot be confused.
  const std::string answered = std::string("alert: ") + kNoWindowAlert + " -> 1";
  const auto out = lines_of(r.out);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], answered);
  EXPECT_EQ(out[1], answered);
  // The third alert stays up for a person to answer.
  EXPECT_TRUE(has_line(r.out, std::string("alert: \"") + kNoWindowAlert + "\"")) << r.out;
}

// No window or dialog is opened first: print-object reads the trees whether or not they are on the
// screen. An object without text, such as the image, prints an empty one.
TEST_F(ScriptRunner, PrintObjectLines) {
  const Result r = run_script(dir, "print-object calendar-menu-bar 3\n"
                                   "print-object calendar-menu-bar 8\n"
                                   "print-object card-menu-bar 7\n"
                                   "print-object calendar-window-form 61\n"
                                   "print-object information-dialog 7\n"
                                   "print-object information-dialog 5\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      lines_of(r.out),
      (std::vector<std::string>{
          "object calendar-menu-bar 3: type=G_TITLE state=0x0000 flags=0x0000 text=\" Desk \"",
          "object calendar-menu-bar 8: type=G_STRING state=0x0008 flags=0x0000 "
          "text=\"--------------------\"",
          "object card-menu-bar 7: type=G_TITLE state=0x0000 flags=0x0000 text=\"  O - Å  \"",
          "object calendar-window-form 61: type=G_BOXCHAR state=0x0000 flags=0x0001 text=\"09\"",
          "object information-dialog 7: type=G_IMAGE state=0x0000 flags=0x0060 text=\"\"",
          "object information-dialog 5: type=G_BUTTON state=0x0000 flags=0x0007 text=\"OK\"",
      }));
}

// The clock moves by the wait lines, so the three minutes printed come from 10:15:00, 10:16:01 and
// 10:18:01.
TEST_F(ScriptRunner, MenusWindowsAndTheVirtualClock) {
  // 10:15:00: the calendar shows 10:15; 61 s later the minute pass shows 10:16; two
  // minutes more, 10:18. Closing the calendar puts the card menu bar up.
  const Result r = run_script(dir, "desk \"  Duzaveze\"\n"
                                   "print-screen\n"
                                   "print-object calendar-window-form 65\n"
                                   "wait 61s\n"
                                   "print-object calendar-window-form 65\n"
                                   "wait 2m\n"
                                   "print-object calendar-window-form 65\n"
                                   "menu \" Filer  \" \"  Afslut   \"\n"
                                   "print-screen\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has_line(r.out, "menu bar: calendar-menu-bar")) << r.out;
  // The work area lies 1 pixel in from the left and 19 down from the top: 223 + 1 = 224 and 142 +
  // 19 = 161. That leaves 1 pixel at the right and at the bottom, as 202 - 1 - 200 and 196 - 19 -
  // 176.
  EXPECT_TRUE(has_line(r.out, "window 1 \" STANDARD \" outer 223 142 202 196 work 224 161 200 176"))
      << r.out;
  EXPECT_TRUE(has_line(r.out, "top window: 1")) << r.out;
  // Keeps just the text of the object that shows the minutes, in the order printed, so one
  // comparison checks all three readings and their order.
  std::vector<std::string> minutes;
  for (const std::string &l : lines_of(r.out))
    if (l.rfind("object calendar-window-form 65:", 0) == 0)
      minutes.push_back(l.substr(l.find("text=")));
  EXPECT_EQ(minutes, (std::vector<std::string>{"text=\"15\"", "text=\"16\"", "text=\"18\""}));
  EXPECT_TRUE(has_line(r.out, "menu bar: card-menu-bar")) << r.out;
  EXPECT_TRUE(has_line(r.out, "top window: 1")) << r.out; // the card window
}

TEST_F(ScriptRunner, MouseLinesAndObjectClicksReachWhatIsShown) {
  // The calendar window opens at 223,142. Dragging its name bar by 100,50 puts it at
  // x 320 - 1 (the 16-pixel grid), y 192; press and release move it back by 124,100.
  // click-object finds an item of a closed drop-down (the title is visited first), a
  // dialog's button, and a day of the month in the window.
  const Result r = run_script(dir, "desk \"  Duzaveze\"\n"
                                   "drag 324 150 424 200\n"
                                   "print-screen\n"
                                   "press 424 200\n"
                                   "release 300 100\n"
                                   "print-screen\n"
                                   "click-object calendar-menu-bar 17\n"
                                   "print-screen\n"
                                   "click-object new-file-name-dialog 3\n"
                                   "click-object calendar-window-form 29\n"
                                   "print-screen\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // Each of the four print-screen lines adds a window line and then a form or dialog line, which
  // makes the eight lines expected below.
  std::vector<std::string> seen;
  for (const std::string &l : lines_of(r.out))
    if (l.rfind("window ", 0) == 0 || l.rfind("dialog", 0) == 0 || l.rfind("form", 0) == 0)
      seen.push_back(l);
  // The grid applies to the work area's left edge. The drag takes it from 224 to 324, which
  // becomes 320, so the outer edge is 319. The second move takes it from 320 to 196, which becomes
  // 192, so the outer edge is 191. Heights are not rounded: 142 + 50 = 192 and 192 - 100 = 92.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "window 1 \" STANDARD \" outer 319 192 202 196 work 320 211 200 176",
                      "form: none",
                      "window 1 \" STANDARD \" outer 191 92 202 196 work 192 111 200 176",
                      "form: none",
                      "window 1 \" STANDARD \" outer 191 92 202 196 work 192 111 200 176",
                      "dialog: new-file-name-dialog editing 1 at 0",
                      "window 1 \" STANDARD \" outer 191 92 202 196 work 192 111 200 176",
                      "dialog: day-page-dialog editing 21 at 0",
                  }));
}

// The card window opens second, as window 2, and lies over the day that is to be clicked. The
// runner reports this instead of letting the click land on the wrong window.
TEST_F(ScriptRunner, ObjectUnderAnotherWindowCannotBeClicked) {
  const Result r = run_script(
      dir, "desk \"  Duzaveze\"\ndesk \"  Redozevu\"\nclick-object calendar-window-form 29\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 3 (click-object calendar-window-form 29): object 29 of "
                       "calendar-window-form is covered by window 2"),
            std::string::npos)
      << r.err;
}

// The name field turns what is typed into capitals, the Danish letters included. The menu names
// are written here without the padding spaces used in other scripts, and both ways find the entry.
TEST_F(ScriptRunner, TypedTextAndKeysReachTheDialog) {
  const Result r = run_script(dir, "desk \"  Duzaveze\"\n"
                                   "menu \"Filer\" \"Nyt\"\n"
                                   "type \"Bøger æå\"\n"
                                   "print-object new-file-name-dialog 1\n"
                                   "key Return\n"
                                   "print-screen\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has_line(
      r.out,
      "object new-file-name-dialog 1: type=G_FTEXT state=0x0000 flags=0x0008 text=\"BØGER ÆÅ\""))
      << r.out;
  // Return left the dialog and the new agenda names the window.
  EXPECT_TRUE(has_line(r.out, "form: none")) << r.out;
  // The window's title is only looked for in part, since the position and size follow it on the
  // same line.
  EXPECT_NE(r.out.find("window 1 \" BØGER ÆÅ \""), std::string::npos) << r.out;
}

// Clicking the image in the information dialog plays the tune, and the click on OK comes after it.
// The printed notes and the sound file are checked separately.
TEST_F(ScriptRunner, NotesArePrintedAndWrittenToTheWavFile) {
  const auto wav = dir.path() / "tune.wav";
  const Result r = run_script(dir,
                              "desk \"  Duzaveze\"\n"
                              "menu \" Desk \" \"  Duzaveze Info     \"\n"
                              "click-object information-dialog 7\n"
                              "click-object information-dialog 5\n",
                              {"--wav", wav.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  int notes = 0;
  for (const std::string &l : lines_of(r.out)) {
    int hz = 0, ticks = 0;
    // Counts a line only when both numbers were read, so other output does not add to the notes.
    if (std::sscanf(l.c_str(), "note: %d %d", &hz, &ticks) == 2) ++notes;
  }
  EXPECT_EQ(notes, 14) << r.out;
  const std::string bytes = hosttest::read_text(wav);
  // 44 is the length of the WAV header. The test stops here when there is no sound after it, since
  // the sums below subtract from the size.
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // One speaker: each note gives way to the next, and the tune ends when its waits end,
  // 200 ms + 87 ticks of 30 ms after the click (no other step takes time), not after the
  // 87 ticks of 55 ms that its notes would last one after the other.
  const auto data = static_cast<std::int64_t>(bytes.size() - 44) / 2;
  // A sample is 2 bytes at 22050 a second. 200 ms + 87 * 30 ms = 2810 ms, which gives 61960 whole
  // samples.
  EXPECT_EQ(data, 2810 * 22050 / 1000);
  // The last note (12 ticks, waited for 360 ms) sounds up to the end.
  int silent = 0;
  // 360 ms are 7938 samples, so the loop starts 15876 bytes before the end. A sample counts as
  // silent when both its bytes are 0, and a single one fails the test, so a sounding note has to
  // stay off the zero level throughout.
  for (std::size_t at = bytes.size() - 2 * (360 * 22050 / 1000); at + 1 < bytes.size(); at += 2)
    silent += bytes[at] == 0 && bytes[at + 1] == 0;
  EXPECT_EQ(silent, 0);
}

TEST_F(ScriptRunner, BellIsPrinted) {
  // A click beside a dialog rings the bell.
  const Result r =
      run_script(dir, "desk \"  Duzaveze\"\nmenu \"Filer\" \"Nyt\"\nclick 5 470\nprint-screen\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // Stops the test when nothing was printed, as the next line takes the first line of the output.
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(lines_of(r.out)[0], "bell");
  // The click is refused with the bell alone: the dialog stays open with its cursor where it was.
  EXPECT_TRUE(has_line(r.out, "dialog: new-file-name-dialog editing 1 at 0")) << r.out;
}

TEST_F(ScriptRunner, ShotWritesTheScreenAsPng) {
  const auto png = dir.path() / "screen.png";
  const Result r = run_script(dir, "desk \"  Duzaveze\"\nshot " + png.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The line naming the file is the whole output, since opening the calendar prints nothing.
  EXPECT_EQ(r.out, "shot: " + png.string() + "\n");
  IndexedImage image;
  std::string error;
  ASSERT_TRUE(read_png(png.string(), image, &error)) << error;
  EXPECT_EQ(image.width, 640);
  // Pixels are palette indices stored row by row, so this is column 320 of row 300. It lies inside
  // the work area, which runs from 224,161 and is 200 wide and 176 high.
  EXPECT_EQ(image.height, 480);
  // The calendar's yellow window sits in the middle of the grey desktop.
  EXPECT_EQ(image.pixels[static_cast<std::size_t>(300 * 640 + 320)], 6);
}

// Quitting on the last line is a normal end with status 0. With a line still to run it is a
// failure that names that line.
TEST_F(ScriptRunner, DesktopQuitEndsTheRunAndLinesAfterItAreReported) {
  const Result last = run_script(dir, "menu \"Filer\" \"Afslut\"\n");
  EXPECT_EQ(last.status, 0) << last.err;
  // The second run gets its own folder, so it starts on a fresh drive as the first did.
  TempDir other;
  const Result more = run_script(other, "menu \"Filer\" \"Afslut\"\nprint-screen\n");
  EXPECT_EQ(more.status, 1);
  EXPECT_NE(more.err.find("line 2 (print-screen): the program had ended"), std::string::npos)
      << more.err;
  // The print-screen after the quit must leave no trace in the output.
  EXPECT_EQ(more.out, "");
}

TEST_F(ScriptRunner, MonochromeScreenHasTwoColours) {
  const auto png = dir.path() / "mono.png";
  const Result r =
      run_script(dir, "desk \"  Duzaveze\"\nshot " + png.string() + "\n", {"--planes", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  IndexedImage image;
  ASSERT_TRUE(read_png(png.string(), image));
  // Checks the size of the palette, while the loop after it checks that the pixels keep to its two
  // entries.
  EXPECT_EQ(image.colours, 2);
  // ASSERT ends the test at the first wrong pixel, which gives one message instead of one for each
  // pixel.
  for (std::uint8_t p : image.pixels)
    ASSERT_LT(p, 2);
}

// A script with nothing but comments is no error, and the program ends without waiting for input.
TEST_F(ScriptRunner, EmptyScriptEndsAtOnce) {
  const Result r = run_script(dir, "# nothing to do\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

// [SECTION] The launcher's own checks

TEST_F(ScriptRunner, LauncherReportsBadStartsBeforeRunning) {
  // These starts do not go through run_script, because the options themselves are under test and
  // some cases give no valid script.
  const auto drive = dir.make_drive("c");
  const auto script = dir.write("ok.script", "print-screen\n");
  // One byte short of the 58 a key needs, so that the message has to give both lengths.
  const auto short_key = dir.write("short.key", std::string(57, 'k'));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char *message;
  };
  // A command line that cannot be used ends with status 2, unlike a failing script line, which
  // ends with 1. The script and the other options in a case are valid, so the one problem left is
  // what the message must name.
  const std::vector<Case> cases = {
      {{"--bogus"}, 2, "mirvo: unknown option --bogus"},
      {{"--headless", "--script", (dir.path() / "missing.script").string()},
       2,
       "--script: cannot read"},
      {{"--headless", "--script", script.string(), "--scramble-key", short_key.string()},
       2,
       "a key has exactly 58 bytes, this file has 57"},
      {{"--headless", "--script", script.string(), "--wav", "/nonexistent-folder/a.wav"},
       2,
       "--wav: cannot write"},
      // A device named by mistake is not read to its end.
      {{"--headless", "--script", script.string(), "--scramble-key", "/dev/zero"},
       2,
       "this file has more"},
      {{"--headless", "--script", "/dev/zero"}, 2, "a script has at most 16 MB"},
  };
  for (const Case &c : cases) {
    // The drive comes first and is a good one, so that a start cannot fail for lack of a data
    // folder.
    std::vector<std::string> args = {hosttest::mirvo_binary(), "--drive", "C=" + drive.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = hosttest::run(args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[0] << " -> " << r.err;
  }
  // Without a display the window cannot open; the message says what runs instead.
  const Result no_display =
      hosttest::run({hosttest::mirvo_binary(), "--drive", "C=" + drive.string()},
                    {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
  // The display variables were set to empty values, so that a desktop the tests happen to run on
  // is not used. The options were correct, so the status is 1 and not 2.
  EXPECT_EQ(no_display.status, 1);
  EXPECT_NE(no_display.err.find("mirvo: cannot open a window"), std::string::npos)
      << no_display.err;
  EXPECT_NE(no_display.err.find("--headless --script FILE"), std::string::npos) << no_display.err;

  const Result version = hosttest::run({hosttest::mirvo_binary(), "--version"});
  EXPECT_EQ(version.status, 0);
  // Compared in full, so this text has to change together with the program's version.
  EXPECT_EQ(version.out, "mirvo 2.0.0\n");
}

// Writes a day page with one key, then reads it back with the same key and with the program's own.
TEST_F(ScriptRunner, ScrambleKeyGivenIsTheOneFilesAreWrittenAndReadWith) {
  // Exactly the 58 bytes that a key must have. The values rise by 3 from 0x21 to 0xCC, so they fit
  // in a byte and no two are the same.
  std::string other_key(58, '\0');
  for (std::size_t i = 0; i < other_key.size(); ++i)
    other_key[i] = static_cast<char>(0x21 + 3 * i);
  const auto key = dir.write("other.key", other_key);
  const std::vector<std::string> with_key = {"--scramble-key", key.string()};
  // Opens the page of the 18th again and prints its first line, object 21, in a new run of the
  // program on the same drive.
  const char *read_line = "desk \"  Duzaveze\"\nclick-object calendar-window-form 29\nprint-object "
                          "day-page-dialog 21\n";
  const std::string written =
      "object day-page-dialog 21: type=G_FBOXTEXT state=0x0000 flags=0x0008 text=\"Tandlæge\"";

  // The 18th's first line, written with the other key.
  const Result write = run_script(dir,
                                  "desk \"  Duzaveze\"\nclick-object calendar-window-form 29\n"
                                  "type \"Tandlæge\"\nkey Return\n",
                                  with_key);
  ASSERT_EQ(write.status, 0) << write.err;
  // Shows that the key was taken up for reading too. Without this check, a page that was not
  // stored at all would pass the last one.
  const Result same = run_script(dir, read_line, with_key);
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_TRUE(has_line(same.out, written)) << same.out;
  // Without the option the text does not come back, yet the run still ends with status 0: a page
  // written with another key does not stop the program.
  const Result ours = run_script(dir, read_line);
  ASSERT_EQ(ours.status, 0) << ours.err;
  EXPECT_FALSE(has_line(ours.out, written)) << ours.out;
}

TEST_F(ScriptRunner, DataGoToTheCurrentDrive) {
  // Both drives get the data folders beforehand. is_empty throws on a path that does not exist, so
  // the checks at the end depend on this.
  const auto c = dir.make_drive("c"), d = dir.make_drive("d");
  const auto script = dir.write(
      "new.script", "desk \"  Duzaveze\"\nmenu \"Filer\" \"Nyt\"\ntype \"Ferie\"\nkey Return\n");
  const Result r = hosttest::run({hosttest::mirvo_binary(), "--headless", "--script",
                                  script.string(), "--drive", "C=" + c.string(), "--drive",
                                  "D=" + d.string(), "--current-drive", "D", "--clock", kClock});
  ASSERT_EQ(r.status, 0) << r.err;
  // Looking at both drives shows that the agenda went to D and that nothing was written to C as
  // well.
  EXPECT_TRUE(std::filesystem::is_empty(c / "ZODIREDE" / "AGENDAS"));
  EXPECT_FALSE(std::filesystem::is_empty(d / "ZODIREDE" / "AGENDAS"));
}

// D is the folder of C with "/." after it, so the two paths differ as text but lead to one folder.
// The start must not take this for a second program on the same data, which is refused.
TEST_F(ScriptRunner, OneFolderMayServeTwoDrives) {
  const auto c = dir.make_drive("c");
  const auto script = dir.write("s.script", "print-screen\n");
  const Result r =
      hosttest::run({hosttest::mirvo_binary(), "--headless", "--script", script.string(), "--drive",
                     "C=" + c.string(), "--drive", "D=" + (c / ".").string()});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(ScriptRunner, WithoutDriveTheDataFolderIsMadeAsAnInstallationWould) {
  const auto script = dir.write("s.script", "desk \"  Duzaveze\"\nprint-screen\n");
  // XDG_DATA_HOME points into the test's folder, so the run makes its drive there, as mirvo/C, and
  // does not touch the data of whoever runs the tests.
  const Result r =
      hosttest::run({hosttest::mirvo_binary(), "--headless", "--script", script.string()},
                    {{"XDG_DATA_HOME", (dir.path() / "data").string()}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      std::filesystem::is_directory(dir.path() / "data" / "mirvo" / "C" / "ZODIREDE" / "KARTOTEK"));
  EXPECT_TRUE(
      std::filesystem::is_directory(dir.path() / "data" / "mirvo" / "C" / "ZODIREDE" / "AGENDAS"));
  EXPECT_TRUE(has_line(r.out, "menu bar: calendar-menu-bar")) << r.out;
}

// A folder given with --drive that lacks the accessory's folders gets them at the start,
// said once on stderr, and the first card and agenda then need no alert. Folders that are
// there under another case are used as DOS finds them.
TEST_F(ScriptRunner, ADriveFolderWithoutTheDataFoldersGetsThemAtTheStart) {
  namespace fs = std::filesystem;
  struct Case {
    const char *what;
    std::vector<const char *> present; // folders made before the start
    const char *said;                  // what stderr says ("" nothing)
  };
  // The second case has one folder in small letters, so the message must name just the missing
  // one, and the new folder has to go into the zodirede that is there.
  const Case cases[] = {
      {"an empty folder", {}, "made ZODIREDE\\KARTOTEK and ZODIREDE\\AGENDAS in "},
      {"only the card files' folder, in small letters",
       {"zodirede/kartotek"},
       "made ZODIREDE\\AGENDAS in "},
      {"both there", {"ZODIREDE/KARTOTEK", "ZODIREDE/AGENDAS"}, ""},
  };
  // Adds a card and opens the calendar, so both kinds of data are used on the folders the start
  // has made.
  const std::string work = "desk \"  Redozevu\"\nmenu \"Kort\" \"Nyt\"\ntype \"Anna\"\n"
                           "key Return\ndesk \"  Duzaveze\"\nprint-screen\n";
  // The cases share the test's folder, so the number gives each its own drive: empty1, empty2 and
  // empty3.
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path drive = dir.path() / ("empty" + std::to_string(++n));
    fs::create_directories(drive);
    for (const char *p : c.present)
      fs::create_directories(drive / p);
    const auto file = dir.write("folders.script", work);
    // Built here because run_script would make the drive with both data folders already in it.
    const std::vector<std::string> args = {
        hosttest::mirvo_binary(), "--headless", "--script", file.string(), "--drive",
        "C=" + drive.string(),    "--clock",    kClock};
    const Result first = hosttest::run(args);
    ASSERT_EQ(first.status, 0) << first.err;
    if (*c.said) {
      // The whole of stderr is compared, so the message may come once and nothing else may stand
      // beside it.
      EXPECT_EQ(first.err, "mirvo: " + std::string(c.said) + drive.string() +
                               " for the card files and agendas\n");
    } else {
      EXPECT_EQ(first.err, "");
    }
    EXPECT_EQ(first.out.find("alert:"), std::string::npos) << first.out;
    // Collects the names at the top of the drive, leaving out those that start with a dot. A
    // ZODIREDE made beside an existing zodirede would give two names on a file system that tells
    // them apart.
    std::vector<std::string> tops;
    for (const auto &e : fs::directory_iterator(drive))
      if (e.path().filename().string()[0] != '.') tops.push_back(e.path().filename().string());
    EXPECT_EQ(tops.size(), 1u) << "one ZODIREDE folder, whatever its case";
    // The card is stored, and the next start has nothing to say.
    const Result again = hosttest::run(args);
    // The second run uses the same script on the same drive. The folders are there now, so stderr
    // stays empty.
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out.find("alert:"), std::string::npos) << again.out;
  }
}

// The test itself plays the first program: it holds the lock on the drive while the real one is
// started on it.
TEST_F(ScriptRunner, SecondProgramOnTheSameDataFolderIsRefused) {
  // The drive has to exist before it is locked. run_script finds it under the same name and starts
  // the program on it.
  const auto drive = dir.make_drive("c");
  std::string message;
  ASSERT_TRUE(dos::lock_drive(drive, message)) << message;
  const Result r = run_script(dir, "print-screen\n");
  // Released as soon as the run is over, so that the lock is not carried into later tests of this
  // process.
  dos::unlock_drives();
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.err.empty());
  // Empty output shows that the refusal comes before the first line of the script is run.
  EXPECT_EQ(r.out, "");
}

} // namespace

// What the programs print: text from files and other programs reaches the terminal
// escaped (a vCard's name, a script's line and another program's lock file hold escape
// sequences, and neither mirvo nor mirvo-data prints a control character of them), and
// output that cannot be written is no success.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/terminal_text.h"
#include "tests/tools/tools_fixture.h"

namespace tools_test {
namespace {

// An OSC that retitles the terminal, a CSI that clears it, an eight-bit CSI, a bell.
const std::string kHostile = "Eve\x1b]0;owned\x07\x1b[2J\xc2\x9b"
                             "31m";

// No control character but the line ends and tabs.
bool plain(const std::string &text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F) return false;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
      return false; // C1 in UTF-8
  }
  return true;
}

TEST(TerminalText, ControlCharactersAndStrayBytesAreShownAsEscapes) {
  struct Case {
    std::string in, value, lines;
  };
  const Case cases[] = {
      {"plain æøå ÆØÅ\ttab", "plain æøå ÆØÅ\ttab", "plain æøå ÆØÅ\ttab"},
      {"a\nb\r", "a\\x0Ab\\x0D", "a\nb\\x0D"},
      {"\x1b[2J\x07\x7f", "\\x1B[2J\\x07\\x7F", "\\x1B[2J\\x07\\x7F"},
      {"\xc2\x9b"
       "1m\xc2\x85",
       "\\u009B1m\\u0085", "\\u009B1m\\u0085"},
      {"\xff\xc3", "\\xFF\\xC3", "\\xFF\\xC3"},             // not UTF-8, cut short
      {"\xc0\x9b\xed\xa0\x80", "\\xC0\\x9B\\xED\\xA0\\x80", // overlong, a surrogate
       "\\xC0\\x9B\\xED\\xA0\\x80"},
      {"\xe2\x82\xac \xf0\x9f\x99\x82", "€ 🙂", "€ 🙂"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(terminal_text::escaped(c.in), c.value);
    EXPECT_EQ(terminal_text::escaped_lines(c.in), c.lines);
  }
  // The stream form escapes whole characters even when they come in pieces.
  std::ostringstream to;
  {
    terminal_text::EscapingStream s(to);
    s << "\xc3";
    s << "\xa6\x1b" << std::flush;
    s << "x\n";
  }
  EXPECT_EQ(to.str(), "æ\\x1Bx\n");
}

TEST(Escapes, AVCardNameIsPrintedEscapedByImport) {
  DriveDir drive;
  const fs::path vcf = drive.path() / "evil.vcf";
  write_text(vcf, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + kHostile +
                      " with a name far longer than thirty\r\nTEL:1\r\nEND:VCARD\r\n");
  Ran r = run_program({MIRVO_DATA_BINARY, "import", "cards", "ADRESSER", vcf.string(), "--drive",
                       drive.path().string()},
                      drive.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Eve\\x1B]0;owned\\x07\\x1B[2J"), std::string::npos) << r.out;
  EXPECT_TRUE(plain(r.out)) << r.out;
  EXPECT_TRUE(plain(r.err)) << r.err;
}

TEST(Escapes, AScriptLineIsQuotedEscapedInTheError) {
  DriveDir drive;
  const fs::path script = drive.path() / "evil.txt";
  write_text(script, "menu \"" + kHostile + "\" \"x\"\n");
  Ran r = run_program({MIRVO_BINARY, "--headless", "--script", script.string(), "--drive",
                       "C=" + drive.path().string()},
                      drive.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\\x1B]0;owned"), std::string::npos) << r.err;
  EXPECT_TRUE(plain(r.err)) << r.err;
}

TEST(Escapes, AnotherProgramsLockTextIsQuotedEscaped) {
  DriveDir drive;
  // Another program holds the lock and has written what it likes into the file.
  const fs::path lock = drive.path() / ".mirvo-lock";
  write_text(lock, kHostile + "\n");
  const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const fs::path script = drive.path() / "s.txt";
  write_text(script, "wait 1s\n");
  const fs::path vcf = drive.path() / "one.vcf";
  write_text(vcf, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\nEND:VCARD\r\n");
  const Ran program = run_program({MIRVO_BINARY, "--headless", "--script", script.string(),
                                   "--drive", "C=" + drive.path().string()},
                                  drive.path());
  const Ran import = run_program({MIRVO_DATA_BINARY, "import", "cards", "ADRESSER", vcf.string(),
                                  "--drive", drive.path().string()},
                                 drive.path());
  ::close(fd);
  for (const Ran &r : {program, import}) {
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Eve\\x1B]0;owned"), std::string::npos) << r.err;
    EXPECT_TRUE(plain(r.err)) << r.err;
  }
}

// A start on a folder holding case twins says which spelling the program uses.
TEST(ProgramOutput, AStartNamesTheCaseTwinsItNeverReads) {
  DriveDir drive;
  write_text(drive.kartotek() / "STANDARD.NDX", std::string(33, '\0'));
  write_text(drive.kartotek() / "standard.ndx", std::string(33, '\0'));
  write_text(drive.agendas() / "00000100", "x");
  const fs::path script = drive.path() / "s.txt";
  write_text(script, "wait 1s\n");
  const Ran r = run_program({MIRVO_BINARY, "--headless", "--script", script.string(), "--drive",
                             "C=" + drive.path().string()},
                            drive.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("mirvo: ZODIREDE/KARTOTEK/standard.ndx is ZODIREDE/KARTOTEK/STANDARD.NDX "
                       "in another letter case: Mirvo uses STANDARD.NDX and never reads it"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("00000100"), std::string::npos) << r.err;
}

TEST(ProgramOutput, ARunWhoseOutputCannotBeWrittenFails) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  DriveDir drive;
  const fs::path script = drive.path() / "s.txt";
  write_text(script, "desk \"  Redozevu\"\nprint-screen\n");
  const std::string command = shell_quote(MIRVO_BINARY) + " --headless --script " +
                              shell_quote(script.string()) + " --drive " +
                              shell_quote("C=" + drive.path().string()) + " >/dev/full 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
} // namespace tools_test

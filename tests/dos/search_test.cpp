// Find first / find next: DOS pattern matching, the DTA record, and which host files DOS
// can see at all.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "tests/dos/dos_fixture.h"

namespace dostest {
namespace {

using Search = DosTest;

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(Search, PatternsMatchAsDosDoes) {
  for (const char *name : {"03990587", "04990587", "01990190", "02990190", "00000100", "01990100",
                           "README", "A.TXT", "1.DTA", "1.NDX", "12345678.DTA", "AXX.TXT", "AB",
                           "ABC", "ABCD", "AB.C", "ABC.CD", "INFOFILE"})
    write_host(drive_ / name, "");
  struct Case {
    const char *pattern;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"03??????.???", {"03990587"}},
      {"????0190.???", {"01990190", "02990190"}},
      {"????0100.???", {"00000100", "01990100"}},
      // `?` also matches the padding of a short name and an empty extension.
      {"???", {"AB", "ABC"}},
      {"AB?.?", {"AB", "AB.C", "ABC"}},
      {"??.*", {"1.DTA", "1.NDX", "A.TXT", "AB", "AB.C"}},
      // `*` fills the rest of its part; anything after it in that part is ignored.
      {"*.DTA", {"1.DTA", "12345678.DTA"}},
      {"A*B.TXT", {"A.TXT", "AXX.TXT"}},
      {"*",
       {"00000100", "01990100", "01990190", "02990190", "03990587", "04990587", "AB", "ABC", "ABCD",
        "INFOFILE", "README"}},
      {"1.*", {"1.DTA", "1.NDX"}},
      {"readme", {"README"}},
      {"INFOFILE", {"INFOFILE"}},
      {"NOTHERE.*", {}},
      {"05??????.???", {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(sorted(find_all(c.pattern)), c.found) << c.pattern;
  EXPECT_EQ(find_all("*.*").size(), 18u);
  // No match is error 18 with the flag set.
  dos::dos_set_dta(dta_);
  EXPECT_EQ(dos::dos_find_first("ZZ*.*", 0), fails(dos::ERROR_NO_MORE_FILES));
}

TEST_F(Search, PatternsInSubfoldersAndBadPatterns) {
  write_host(drive_ / "ZODIREDE" / "AGENDAS" / "01990590", "");
  write_host(drive_ / "ZODIREDE" / "AGENDAS" / "00000100", "");
  EXPECT_EQ(sorted(find_all("C:\\ZODIREDE\\AGENDAS\\????????.???")),
            (std::vector<std::string>{"00000100", "01990590"}));
  EXPECT_EQ(find_all("\\zodirede\\agendas\\01*.*"), std::vector<std::string>{"01990590"});
  struct Case {
    const char *pattern;
    std::uint16_t code;
  };
  const Case cases[] = {
      {"NODIR\\*.*", dos::ERROR_PATH_NOT_FOUND},
      {"ZODI????\\AGENDAS\\*.*", dos::ERROR_PATH_NOT_FOUND}, // wildcards only in the last part
      {"..\\*.*", dos::ERROR_PATH_NOT_FOUND},
      {"ZODIREDE\\", dos::ERROR_PATH_NOT_FOUND},
      {"ABCDEFGHI.*", dos::ERROR_FILE_NOT_FOUND},
      {"A.B.C", dos::ERROR_FILE_NOT_FOUND},
      {"A|B.*", dos::ERROR_FILE_NOT_FOUND},
      {".*", dos::ERROR_FILE_NOT_FOUND},
  };
  dos::dos_set_dta(dta_);
  for (const auto &c : cases) {
    EXPECT_EQ(dos::dos_find_first(c.pattern, 0), fails(c.code)) << c.pattern;
  }
}

TEST_F(Search, DtaRecordLayout) {
  mclock::use_virtual_time(mclock::DateTime{1990, 5, 17, 10, 15, 37, 0});
  put("NOTES.TXT", std::string(1234, 'n'));
  put("README", "r");
  write_host(drive_ / "HUGE.DTA", "");
  fs::resize_file(drive_ / "HUGE.DTA", 70000 * 217 + 5); // beyond 16 bits
  write_host(drive_ / "RO.TXT", "");
  fs::permissions(drive_ / "RO.TXT", fs::perms::owner_read);

  std::uint8_t dta[50];
  std::memset(dta, 0xEE, sizeof dta);
  dos::dos_set_dta(dta);
  ASSERT_EQ(dos::dos_find_first("NOTES.TXT", 0), ok(0));
  EXPECT_EQ(dta[21], 0x20); // archive: an ordinary file
  const std::uint16_t time = (10 << 11) | (15 << 5) | (37 / 2);
  const std::uint16_t date = ((1990 - 1980) << 9) | (5 << 5) | 17;
  EXPECT_EQ(dta[22] | (dta[23] << 8), time);
  EXPECT_EQ(dta[24] | (dta[25] << 8), date);
  EXPECT_EQ(dta[26] | (dta[27] << 8) | (dta[28] << 16) | (dta[29] << 24), 1234);
  EXPECT_STREQ(reinterpret_cast<char *>(dta + 30), "NOTES.TXT");
  for (int i = 43; i < 50; ++i)
    EXPECT_EQ(dta[i], 0xEE) << "past the 43-byte DTA at " << i;

  ASSERT_EQ(dos::dos_find_first("README", 0), ok(0));
  EXPECT_STREQ(reinterpret_cast<char *>(dta + 30), "README"); // no dot without an extension
  ASSERT_EQ(dos::dos_find_first("HUGE.DTA", 0), ok(0));
  EXPECT_EQ(static_cast<std::uint32_t>(dta[26] | (dta[27] << 8) | (dta[28] << 16) |
                                       (static_cast<std::uint32_t>(dta[29]) << 24)),
            70000u * 217u + 5u);
  ASSERT_EQ(dos::dos_find_first("RO.TXT", 0), ok(0));
  EXPECT_EQ(dta[21], 0x21); // read-only
}

TEST_F(Search, FoldersOnlyWithTheDirectoryAttribute) {
  fs::create_directories(drive_ / "SUB");
  write_host(drive_ / "FILE", "");
  EXPECT_EQ(find_all("*.*"), std::vector<std::string>{"FILE"});
  EXPECT_EQ(sorted(find_all("*.*", 0x10)), (std::vector<std::string>{"FILE", "SUB"}));
  dos::dos_set_dta(dta_);
  ASSERT_EQ(dos::dos_find_first("SUB", 0x10), ok(0));
  EXPECT_EQ(dta_[21], 0x10);
}

TEST_F(Search, DeletingWhileSearchingAsThePurgeDoes) {
  for (const char *name : {"01990190", "02990190", "03990190", "01990290"})
    write_host(drive_ / name, "");
  // The purge copies each found name after the folder and deletes it before finding next.
  std::vector<std::string> deleted;
  dos::dos_set_dta(dta_);
  dos::Result found = dos::dos_find_first("????0190.???", 0);
  while (!found.failed) {
    std::string name(reinterpret_cast<const char *>(dta_ + 30));
    EXPECT_EQ(dos::dos_delete(name.c_str()), ok(0)) << name;
    deleted.push_back(name);
    found = dos::dos_find_next();
  }
  EXPECT_EQ(sorted(deleted), (std::vector<std::string>{"01990190", "02990190", "03990190"}));
  EXPECT_EQ(find_all("*.*"), std::vector<std::string>{"01990290"});
  // A file deleted behind the search's back is passed over, not returned.
  write_host(drive_ / "A1", "");
  write_host(drive_ / "A2", "");
  write_host(drive_ / "A3", "");
  ASSERT_EQ(dos::dos_find_first("A?", 0), ok(0));
  EXPECT_STREQ(reinterpret_cast<char *>(dta_ + 30), "A1");
  fs::remove(drive_ / "A2");
  ASSERT_EQ(dos::dos_find_next(), ok(0));
  EXPECT_STREQ(reinterpret_cast<char *>(dta_ + 30), "A3");
  EXPECT_EQ(dos::dos_find_next(), fails(dos::ERROR_NO_MORE_FILES));
  EXPECT_EQ(dos::dos_find_next(), fails(dos::ERROR_NO_MORE_FILES)); // and stays at the end
}

TEST_F(Search, TwoSearchesInTwoDtasDoNotDisturbEachOther) {
  for (const char *name : {"A1", "A2", "B1", "B2"})
    write_host(drive_ / name, "");
  std::uint8_t a[43] = {}, b[43] = {};
  dos::dos_set_dta(a);
  ASSERT_EQ(dos::dos_find_first("A?", 0), ok(0));
  dos::dos_set_dta(b);
  ASSERT_EQ(dos::dos_find_first("B?", 0), ok(0));
  dos::dos_set_dta(a);
  ASSERT_EQ(dos::dos_find_next(), ok(0));
  EXPECT_STREQ(reinterpret_cast<char *>(a + 30), "A2");
  dos::dos_set_dta(b);
  ASSERT_EQ(dos::dos_find_next(), ok(0));
  EXPECT_STREQ(reinterpret_cast<char *>(b + 30), "B2");
  // A DTA that no find first filled has nothing to continue.
  std::uint8_t blank[43] = {};
  dos::dos_set_dta(blank);
  EXPECT_EQ(dos::dos_find_next(), fails(dos::ERROR_NO_MORE_FILES));
}

TEST_F(Search, HostNamesThatAreNotDosNamesAreInvisible) {
  const char *invisible[] = {"long_name.txt", "ABCDEFGHI.TXT", "A.B.C",     ".hidden",
                             "x.abcd",        "README.",       " LEAD",     "TRAIL .TXT",
                             "a+b",           "a;b",           "e\xff.txt", "\xE2\x82\xAC.TXT",
                             "\xC1\x81",      "A[1]"};
  for (const char *name : invisible)
    write_host(drive_ / name, "hidden");
  ASSERT_EQ(::mkfifo((drive_ / "PIPE").c_str(), 0644), 0); // opening it would block
  fs::create_symlink(outside_ / "SECRET.TXT", drive_ / "OUT.TXT");
  fs::create_symlink(outside_, drive_ / "OUTDIR");
  fs::create_symlink(drive_ / "NOWHERE", drive_ / "DANGLING");
  // Visible: valid names in any case, code page 865 letters; links, even those that stay
  // inside, are not.
  write_host(drive_ / "lower.txt", "l");
  write_host(drive_ / "s\xC3\xB8ster.dta", "s"); // søster.dta
  write_host(drive_ / "MY CARDS.DTA", "m");
  write_host(drive_ / "REAL.TXT", "real");
  fs::create_symlink("REAL.TXT", drive_ / "IN.TXT");

  EXPECT_EQ(sorted(find_all("*.*")),
            (std::vector<std::string>{"LOWER.TXT", "MY CARDS.DTA", "REAL.TXT", "S\x9DSTER.DTA"}));
  // None of the invisible ones opens under any name DOS could give it.
  for (const char *name :
       {"LONG_NAM.TXT", "ABCDEFGH.TXT", "A.B", "X.ABC", "README", "LEAD", "TRAIL.TXT", "PIPE",
        "OUT.TXT", "OUTDIR\\SECRET.TXT", "DANGLING", "IN.TXT"}) {
    EXPECT_TRUE(dos::dos_open(name, 0).failed) << name;
  }
  char buf[8] = {};
  std::uint16_t h = open_ro("s\x9bster.dta"); // typed lower-case ø
  EXPECT_EQ(dos::dos_read(h, 8, buf), ok(1));
  dos::dos_close(h);
  // Nor can a link be deleted, or what it leads to reached.
  EXPECT_EQ(dos::dos_delete("IN.TXT"), fails(dos::ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(fs::is_symlink(drive_ / "IN.TXT"));
  EXPECT_EQ(read_host(drive_ / "REAL.TXT"), "real");
  for (const char *name : invisible)
    EXPECT_EQ(read_host(drive_ / name), "hidden") << name;
}

TEST_F(Search, NewNamesWithNationalLettersRoundTrip) {
  // A card file typed as "Æble" (æ as the keyboard gives it) gets an upper-case host name.
  put("\x91"
      "BLE.DTA",
      "x");
  EXPECT_EQ(read_host(drive_ / "\xC3\x86"
                               "BLE.DTA"),
            "x"); // ÆBLE.DTA in UTF-8
  EXPECT_EQ(find_all("*.DTA"), std::vector<std::string>{"\x92"
                                                        "BLE.DTA"});
}

TEST_F(Search, SameDosNameTwiceOnTheHostIsListedOnce) {
  write_host(drive_ / "readme.txt", "lower");
  write_host(drive_ / "README.TXT", "upper");
  EXPECT_EQ(find_all("*.*"), std::vector<std::string>{"README.TXT"});
  std::uint16_t h = open_ro("ReadMe.Txt");
  char buf[8] = {};
  EXPECT_EQ(dos::dos_read(h, 8, buf), ok(5));
  EXPECT_STREQ(buf, "upper"); // the exact upper-case name wins
  dos::dos_close(h);
}

TEST_F(Search, WithoutSetDtaTheDefaultDtaIsUsed) {
  write_host(drive_ / "ONE", "");
  dos::reset();
  dos::map_drive('C', drive_);
  dos::g_regs.ax = 0x4E00;
  dos::g_regs.cx = 0;
  dos::g_regs.ds_dx = "*.*";
  dos::int21(dos::g_regs);
  EXPECT_EQ(dos::g_regs.error, 0);
  EXPECT_EQ(dos::dos_find_next(), fails(dos::ERROR_NO_MORE_FILES));
}

} // namespace
} // namespace dostest

// Open, create, close, read, write, seek, delete and rename as the card index and the
// agendas rely on them.
#include <sys/stat.h>

#include <cstring>

#include "platform/dos/names.h"
#include "tests/dos/dos_fixture.h"

namespace dostest {
namespace {

using Files = DosTest;

TEST_F(Files, CreateWritesUpperCaseNamesAndResolvesCaseInsensitively) {
  fs::create_directories(drive_ / "zodirede" / "Kartotek");
  put("c:\\ZODIREDE\\KARTOTEK\\new.dta", "abc");
  // The file lands in the existing folders, under an upper-case name; no second folder.
  EXPECT_EQ(read_host(drive_ / "zodirede" / "Kartotek" / "NEW.DTA"), "abc");
  EXPECT_FALSE(fs::exists(drive_ / "ZODIREDE"));
  // Any case and any of the drive forms reach the same file.
  for (const char *name : {"\\ZODIREDE\\KARTOTEK\\NEW.DTA", "zodirede\\kartotek\\New.Dta",
                           "C:ZODIREDE\\KARTOTEK\\NEW.DTA"}) {
    std::uint16_t h = open_ro(name);
    char buf[4] = {};
    EXPECT_EQ(dos::dos_read(h, 3, buf), ok(3));
    EXPECT_STREQ(buf, "abc");
    dos::dos_close(h);
  }
  // A host file in lower case is found under its DOS name, and create truncates it in place.
  write_host(drive_ / "lower.txt", "0123456789");
  std::uint16_t h = create("LOWER.TXT");
  dos::dos_close(h);
  EXPECT_EQ(read_host(drive_ / "lower.txt"), "");
  EXPECT_FALSE(fs::exists(drive_ / "LOWER.TXT"));
}

TEST_F(Files, OpenAndCreateErrors) {
  write_host(drive_ / "RO.TXT", "keep");
  fs::permissions(drive_ / "RO.TXT", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directories(drive_ / "DIR");
  struct Case {
    const char *what;
    dos::Result (*call)(const char *);
    const char *name;
    std::uint16_t code;
  };
  auto open0 = [](const char *n) { return dos::dos_open(n, 0); };
  auto open2 = [](const char *n) { return dos::dos_open(n, 2); };
  auto open3 = [](const char *n) { return dos::dos_open(n, 3); };
  auto create0 = [](const char *n) { return dos::dos_create(n, 0); };
  const Case cases[] = {
      {"open missing file", open2, "MISSING.TXT", dos::ERROR_FILE_NOT_FOUND},
      {"open in missing folder", open2, "NODIR\\A.TXT", dos::ERROR_PATH_NOT_FOUND},
      {"open file as folder", open2, "RO.TXT\\A.TXT", dos::ERROR_PATH_NOT_FOUND},
      {"open read-only file for writing", open2, "RO.TXT", dos::ERROR_ACCESS_DENIED},
      {"open a folder", open0, "DIR", dos::ERROR_ACCESS_DENIED},
      {"invalid access mode", open3, "RO.TXT", 12},
      {"create over read-only file", create0, "RO.TXT", dos::ERROR_ACCESS_DENIED},
      {"create over a folder", create0, "DIR", dos::ERROR_ACCESS_DENIED},
      {"create in missing folder", create0, "NODIR\\A.TXT", dos::ERROR_PATH_NOT_FOUND},
      {"unmapped drive", open0, "Q:\\A.TXT", dos::ERROR_PATH_NOT_FOUND},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.call(c.name), fails(c.code)) << c.what;
    // The result is what INT 21h left in the registers.
    EXPECT_EQ(dos::g_regs.error, 1) << c.what;
    EXPECT_EQ(dos::g_regs.ax, c.code) << c.what;
  }
  EXPECT_EQ(read_host(drive_ / "RO.TXT"), "keep");
  EXPECT_TRUE(fs::is_directory(drive_ / "DIR"));
  // Read only is fine, and no handle was used up by the failures.
  EXPECT_EQ(dos::dos_open("RO.TXT", 0), ok(5));
}

// An open whose names are all exact upper-case host names of real folders and a regular
// file takes one host call; every other entry goes by the walk through the folders. Both
// must decide alike: what opens, with which bytes, and what is refused with which code.
TEST_F(Files, OpensDecideAlikeWhateverTheWayTheNameIsFound) {
  write_host(drive_ / "ZODIREDE" / "KARTOTEK" / "EXACT.NDX", "exact");
  write_host(drive_ / "ZODIREDE" / "KARTOTEK" / "lower.ndx", "lower");
  write_host(drive_ / "ZODIREDE" / "kartotek" / "OTHER.NDX", "other folder");
  write_host(drive_ / "RO.NDX", "read only");
  fs::permissions(drive_ / "RO.NDX", fs::perms::owner_read);
  ASSERT_EQ(::mkfifo((drive_ / "PIPE.NDX").c_str(), 0644), 0);
  fs::create_symlink("ZODIREDE/KARTOTEK/EXACT.NDX", drive_ / "LINK.NDX");
  fs::create_symlink("ZODIREDE", drive_ / "ZLINK");
  fs::create_directories(drive_ / "FOLDER.NDX");
  write_host(drive_ / "01990590", "month");
  ASSERT_EQ(::mkfifo((drive_ / "01990591").c_str(), 0644), 0);
  write_host(drive_ / "\xC3\xA6"
                      "ble.txt",
             "apple"); // "æble.txt": DOS's \x92BLE.TXT
  write_host(drive_ / "\xC3\xA6"
                      "01",
             "no letter but a national one"); // DOS: \x92 and "01"
  struct Case {
    const char *name;
    int mode;
    std::uint16_t code; // 0: opens and reads `bytes`
    const char *bytes;
  };
  const Case cases[] = {
      {"ZODIREDE\\KARTOTEK\\EXACT.NDX", 2, 0, "exact"},
      {"C:\\ZODIREDE\\KARTOTEK\\EXACT.NDX", 0, 0, "exact"},
      {"zodirede\\kartotek\\exact.ndx", 1, 0, ""},
      {"ZODIREDE\\KARTOTEK\\LOWER.NDX", 2, 0, "lower"},
      {"LINK.NDX", 0, dos::ERROR_FILE_NOT_FOUND, nullptr}, // links are never followed
      {"ZLINK\\KARTOTEK\\EXACT.NDX", 0, dos::ERROR_PATH_NOT_FOUND, nullptr},
      {"RO.NDX", 0, 0, "read only"},
      {"RO.NDX", 2, dos::ERROR_ACCESS_DENIED, nullptr},
      {"RO.NDX", 1, dos::ERROR_ACCESS_DENIED, nullptr},
      {"PIPE.NDX", 0, dos::ERROR_FILE_NOT_FOUND, nullptr},
      {"PIPE.NDX", 2, dos::ERROR_FILE_NOT_FOUND, nullptr},
      {"FOLDER.NDX", 0, dos::ERROR_ACCESS_DENIED, nullptr},
      {"FOLDER.NDX", 2, dos::ERROR_ACCESS_DENIED, nullptr},
      {"ZODIREDE\\KARTOTEK\\MISSING.NDX", 0, dos::ERROR_FILE_NOT_FOUND, nullptr},
      {"ZODIREDE\\KARTOTEK\\EXACT.NDX\\", 0, dos::ERROR_PATH_NOT_FOUND, nullptr},
      {"ZODIREDE\\..\\GOOD.NDX", 0, dos::ERROR_PATH_NOT_FOUND, nullptr},
      {"01990590", 2, 0, "month"},
      {"01990591", 0, dos::ERROR_FILE_NOT_FOUND, nullptr},
      {"01990592", 0, dos::ERROR_FILE_NOT_FOUND, nullptr},
      {"\x92"
       "BLE.TXT",
       0, 0, "apple"},
      {"\x91"
       "ble.txt",
       2, 0, "apple"},
      {"\x92"
       "01",
       0, 0, "no letter but a national one"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    const dos::Result opened = dos::dos_open(c.name, c.mode);
    if (c.code != 0) {
      EXPECT_EQ(opened, fails(c.code));
      continue;
    }
    ASSERT_FALSE(opened.failed) << "code " << opened.value;
    const std::uint16_t h = opened.value;
    char buf[32] = {};
    if (c.mode != 1) {
      EXPECT_EQ(dos::dos_read(h, sizeof buf - 1, buf),
                ok(static_cast<std::uint16_t>(std::strlen(c.bytes))));
      EXPECT_STREQ(buf, c.bytes);
    }
    EXPECT_EQ(dos::dos_close(h), ok(0));
  }
  // Two host folders show as ZODIREDE\KARTOTEK; the exact one wins, as for the walk.
  EXPECT_EQ(dos::dos_open("ZODIREDE\\KARTOTEK\\OTHER.NDX", 0), fails(dos::ERROR_FILE_NOT_FOUND));
  // A read-only drive opens for reading, and refuses writing before it looks for the file.
  dos::set_drive_read_only('C', true);
  dos::dos_close(open_ro("ZODIREDE\\KARTOTEK\\EXACT.NDX"));
  EXPECT_EQ(dos::dos_open("ZODIREDE\\KARTOTEK\\EXACT.NDX", 2), fails(dos::ERROR_ACCESS_DENIED));
  EXPECT_EQ(dos::dos_open("ZODIREDE\\KARTOTEK\\MISSING.NDX", 2), fails(dos::ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, ReadOnlyHandleRefusesWritesAndWriteOnlyRefusesReads) {
  write_host(drive_ / "A.TXT", "hello");
  std::uint16_t h = open_ro("A.TXT");
  EXPECT_EQ(dos::dos_write(h, 3, "xyz"), fails(dos::ERROR_ACCESS_DENIED));
  char buf[8] = {};
  EXPECT_EQ(dos::dos_read(h, 5, buf), ok(5));
  EXPECT_STREQ(buf, "hello");
  dos::dos_close(h);
  h = dos::dos_open("A.TXT", 1).value;
  EXPECT_EQ(dos::dos_read(h, 5, buf), fails(dos::ERROR_ACCESS_DENIED));
  dos::dos_close(h);
  EXPECT_EQ(read_host(drive_ / "A.TXT"), "hello");
}

TEST_F(Files, ReadPastTheEndIsShortAndLeavesTheRestOfTheBuffer) {
  write_host(drive_ / "TEN", "0123456789");
  std::uint16_t h = open_rw("TEN");
  EXPECT_EQ(dos::dos_seek(h, 6), at(6u));
  unsigned char buf[12];
  std::memset(buf, 0xAA, sizeof buf);
  EXPECT_EQ(dos::dos_read(h, 10, buf), ok(4));
  EXPECT_EQ(std::memcmp(buf, "6789", 4), 0);
  for (int i = 4; i < 12; ++i)
    EXPECT_EQ(buf[i], 0xAA) << i;
  // At and beyond the end: nothing read, no error.
  EXPECT_EQ(dos::dos_read(h, 10, buf), ok(0));
  EXPECT_EQ(dos::dos_seek(h, 1000), at(1000));
  EXPECT_EQ(dos::dos_read(h, 10, buf), ok(0));
  EXPECT_EQ(buf[0], '6');
}

TEST_F(Files, SeekTakesThirtyTwoBitOffsetsAndWritesReachTheHostByTheNextOtherCall) {
  std::uint16_t h = create("BIG.DTA");
  const std::uint32_t far = 30000u * 217u; // a data record far beyond 64 KiB
  EXPECT_EQ(dos::dos_seek(h, far), at(far));
  EXPECT_EQ(dos::dos_write(h, 4, "REC1"), ok(4));
  // The write is on the host before any call other than a read, write or seek runs, the
  // file still open: a crash from then on loses nothing DOS had written.
  std::uint16_t cx = 0, dx = 0;
  dos::dos_get_date(cx, dx);
  std::string host = read_host(drive_ / "BIG.DTA");
  ASSERT_EQ(host.size(), far + 4);
  EXPECT_EQ(host.substr(far), "REC1");
  EXPECT_EQ(host[0], '\0'); // the gap reads as zeros
  EXPECT_EQ(dos::dos_seek(h, 2), at(2u));
  EXPECT_EQ(dos::dos_write(h, 2, "xy"), ok(2));
  char buf[4] = {};
  EXPECT_EQ(dos::dos_seek(h, far + 1), at(far + 1));
  EXPECT_EQ(dos::dos_read(h, 3, buf), ok(3));
  EXPECT_STREQ(buf, "EC1");
  dos::dos_close(h);
  EXPECT_EQ(read_host(drive_ / "BIG.DTA").substr(0, 4), std::string("\0\0xy", 4));
}

TEST_F(Files, SeekMethodsAndWritingNothingSetsTheSize) {
  write_host(drive_ / "F", "0123456789");
  std::uint16_t h = open_rw("F");
  dos::g_regs.ax = 0x4202; // from the end
  dos::g_regs.bx = h;
  dos::g_regs.cx = 0xFFFF; // -2
  dos::g_regs.dx = 0xFFFE;
  dos::int21(dos::g_regs);
  EXPECT_EQ(dos::g_regs.error, 0);
  EXPECT_EQ(dos::g_regs.ax, 8);
  EXPECT_EQ(dos::g_regs.dx, 0);
  dos::g_regs.ax = 0x4201; // from here
  dos::g_regs.cx = 0xFFFF;
  dos::g_regs.dx = 0xFFFD; // -3
  dos::int21(dos::g_regs);
  EXPECT_EQ(dos::g_regs.ax, 5);
  EXPECT_EQ(dos::dos_write(h, 0, nullptr), ok(0));
  EXPECT_EQ(read_host(drive_ / "F"), "01234");
  dos::g_regs.ax = 0x4203;
  dos::int21(dos::g_regs);
  EXPECT_EQ(dos::g_regs.error, 1);
  EXPECT_EQ(dos::g_regs.ax, dos::ERROR_INVALID_FUNCTION);
  dos::dos_close(h);
}

TEST_F(Files, CreateTruncates) {
  put("DATA.NDX", "a long old content");
  put("DATA.NDX", "new");
  EXPECT_EQ(read_host(drive_ / "DATA.NDX"), "new");
  std::uint16_t h = create("DATA.NDX");
  dos::dos_close(h);
  EXPECT_EQ(read_host(drive_ / "DATA.NDX"), "");
}

TEST_F(Files, RenameAndDelete) {
  put("1.TMP", "next index");
  put("1.NDX", "old index");
  // The target exists: refused, both files as they were.
  EXPECT_EQ(dos::dos_rename("1.TMP", "1.NDX"), fails(dos::ERROR_ACCESS_DENIED));
  EXPECT_EQ(read_host(drive_ / "1.TMP"), "next index");
  EXPECT_EQ(read_host(drive_ / "1.NDX"), "old index");
  // The same name in another case is the same DOS name.
  EXPECT_EQ(dos::dos_rename("1.TMP", "1.tmp"), fails(dos::ERROR_ACCESS_DENIED));
  // The card index's sequence: delete the old index, rename the temporary one.
  EXPECT_EQ(dos::dos_delete("1.NDX"), ok(0));
  EXPECT_FALSE(fs::exists(drive_ / "1.NDX"));
  EXPECT_EQ(dos::dos_rename("1.tmp", "1.ndx"), ok(0));
  EXPECT_EQ(read_host(drive_ / "1.NDX"), "next index");
  EXPECT_FALSE(fs::exists(drive_ / "1.TMP"));
  // Into another folder of the same drive.
  fs::create_directories(drive_ / "SUB");
  EXPECT_EQ(dos::dos_rename("1.NDX", "SUB\\MOVED"), ok(0));
  EXPECT_EQ(read_host(drive_ / "SUB" / "MOVED"), "next index");

  struct Case {
    const char *what;
    dos::Result result;
    std::uint16_t code;
  };
  fs::create_directories(drive_ / "DIR");
  write_host(drive_ / "RO", "ro");
  fs::permissions(drive_ / "RO", fs::perms::owner_read);
  const Case cases[] = {
      {"delete missing", dos::dos_delete("MISSING"), dos::ERROR_FILE_NOT_FOUND},
      {"delete in missing folder", dos::dos_delete("NODIR\\X"), dos::ERROR_PATH_NOT_FOUND},
      {"delete a folder", dos::dos_delete("DIR"), dos::ERROR_ACCESS_DENIED},
      {"delete read-only", dos::dos_delete("RO"), dos::ERROR_ACCESS_DENIED},
      {"rename missing", dos::dos_rename("MISSING", "X"), dos::ERROR_FILE_NOT_FOUND},
      {"rename into missing folder", dos::dos_rename("RO", "NODIR\\X"), dos::ERROR_PATH_NOT_FOUND},
      {"rename a folder", dos::dos_rename("DIR", "DIR2"), dos::ERROR_ACCESS_DENIED},
      {"rename to invalid name", dos::dos_rename("RO", "A*"), dos::ERROR_ACCESS_DENIED},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.result, fails(c.code)) << c.what;
  EXPECT_TRUE(fs::is_directory(drive_ / "DIR"));
  EXPECT_EQ(read_host(drive_ / "RO"), "ro");
  // A read-only file can still be renamed, as in DOS.
  EXPECT_EQ(dos::dos_rename("RO", "RO2"), ok(0));
}

TEST_F(Files, RenameToAnotherDriveIsRefused) {
  fs::create_directories(base_ / "D");
  dos::map_drive('D', base_ / "D");
  put("A.TXT", "a");
  EXPECT_EQ(dos::dos_rename("A.TXT", "D:\\A.TXT"), fails(17));
  EXPECT_TRUE(fs::exists(drive_ / "A.TXT"));
  EXPECT_TRUE(fs::is_empty(base_ / "D"));
}

TEST_F(Files, HandleLimitAndInvalidHandles) {
  // Five handles are the standard devices; fifteen files fit beside them.
  std::vector<std::uint16_t> handles;
  for (int i = 0; i < 15; ++i) {
    std::string name = "F" + std::to_string(i);
    handles.push_back(create(name.c_str()));
  }
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(handles.back(), 19);
  EXPECT_EQ(dos::dos_create("ONE.MOR", 0), fails(dos::ERROR_TOO_MANY_OPEN));
  EXPECT_FALSE(fs::exists(drive_ / "ONE.MOR")); // refused before anything was created
  write_host(drive_ / "OLD", "kept");
  EXPECT_EQ(dos::dos_create("OLD", 0), fails(dos::ERROR_TOO_MANY_OPEN));
  EXPECT_EQ(read_host(drive_ / "OLD"), "kept"); // and nothing truncated
  EXPECT_EQ(dos::dos_open("F0", 0), fails(dos::ERROR_TOO_MANY_OPEN));
  // Closing one frees its number for the next open.
  EXPECT_EQ(dos::dos_close(handles[3]), ok(0));
  EXPECT_EQ(dos::dos_open("F0", 0), ok(handles[3]));

  for (std::uint16_t bad : {std::uint16_t{20}, std::uint16_t{0xFFFF}}) {
    char buf[2];
    EXPECT_EQ(dos::dos_close(bad), fails(dos::ERROR_INVALID_HANDLE));
    EXPECT_EQ(dos::dos_read(bad, 1, buf), fails(dos::ERROR_INVALID_HANDLE));
    EXPECT_EQ(dos::dos_write(bad, 1, "x"), fails(dos::ERROR_INVALID_HANDLE));
    EXPECT_EQ(dos::dos_seek(bad, 0), (dos::SeekResult{dos::ERROR_INVALID_HANDLE, true}));
  }
  // A closed handle is invalid; closing it twice fails the second time.
  EXPECT_EQ(dos::dos_close(handles[0]), ok(0));
  EXPECT_EQ(dos::dos_close(handles[0]), fails(dos::ERROR_INVALID_HANDLE));
  // reset() closes everything.
  dos::reset();
  dos::map_drive('C', drive_);
  EXPECT_EQ(dos::dos_close(handles[1]), fails(dos::ERROR_INVALID_HANDLE));
  EXPECT_EQ(create("AFTER"), 5);
}

TEST_F(Files, CurrentDriveAndDrivePrefixes) {
  fs::create_directories(base_ / "D");
  dos::map_drive('d', base_ / "D");
  EXPECT_EQ(dos::dos_current_drive(), 2);
  dos::set_current_drive('D');
  EXPECT_EQ(dos::dos_current_drive(), 3);
  put("HERE", "d");
  put("C:\\THERE", "c");
  EXPECT_EQ(read_host(base_ / "D" / "HERE"), "d");
  EXPECT_EQ(read_host(drive_ / "THERE"), "c");
  EXPECT_EQ(dos::dos_open("c:there", 0), ok(5));
}

TEST_F(Files, UnknownFunctionIsRefused) {
  dos::g_regs.ax = 0x3B00; // change directory: not provided
  dos::int21(dos::g_regs);
  EXPECT_EQ(dos::g_regs.error, 1);
  EXPECT_EQ(dos::g_regs.ax, dos::ERROR_INVALID_FUNCTION);
}

TEST_F(Files, FilesWrittenAreStampedWithTheDosClock) {
  mclock::use_virtual_time(mclock::DateTime{2001, 2, 3, 4, 5, 6, 0});
  put("STAMP", "x");
  struct stat st {};
  ASSERT_EQ(::stat((drive_ / "STAMP").c_str(), &st), 0);
  std::tm local{};
  std::time_t t = st.st_mtime;
  ::localtime_r(&t, &local);
  EXPECT_EQ(local.tm_year + 1900, 2001);
  EXPECT_EQ(local.tm_mon + 1, 2);
  EXPECT_EQ(local.tm_mday, 3);
  EXPECT_EQ(local.tm_hour, 4);
  EXPECT_EQ(local.tm_min, 5);
}

// DOS opens a device for these names whatever the extension: a file of the card index so
// named would be the device.
TEST(DosNames, DeviceNamesWithAnyExtensionLetterCaseAndTrailingBlanks) {
  for (const char *name : {"CON", "CON.DTA", "nul.ndx", "Prn.", "AUX  .FRE", "CLOCK$.TMP", "COM1",
                           "COM9.X", "lpt1.dta", "LPT9"})
    EXPECT_TRUE(dos::names::device_name(name)) << name;
  for (const char *name :
       {"", "CONX", "CO", "COM0", "COM10", "LPT", "XNUL.DTA", "DTA.CON", "CLOCK", "NUL$", " CON"})
    EXPECT_FALSE(dos::names::device_name(name)) << name;
}

} // namespace
} // namespace dostest

// Hostile names: each is tried with every call that takes a name, and afterwards nothing
// outside the drive folder has changed and nothing inside was created or lost.
#include <cstring>

#include "tests/dos/dos_fixture.h"

namespace dostest {
namespace {

class Confinement : public DosTest {
protected:
  void SetUp() override {
    DosTest::SetUp();
    write_host(drive_ / "GOOD.TXT", "good");
    write_host(drive_ / "ZODIREDE" / "AGENDAS" / "00000100", "settings");
    fs::create_symlink(outside_, drive_ / "OUTDIR");
    fs::create_symlink(outside_ / "SECRET.TXT", drive_ / "LINKFILE");
    fs::create_symlink(outside_ / "NEW.TXT", drive_ / "NEWLINK"); // dangling, out
    fs::create_symlink("../../outside", drive_ / "ZODIREDE" / "UP");
  }
};

struct Hostile {
  const char *name;
  std::uint16_t open_code;   // open, delete, rename from it
  std::uint16_t create_code; // create, rename to it
};

// 3 when the name fails before its last component, 2 when the last component is not a
// name DOS can see (create answers 5 where an invisible host entry holds the name).
const Hostile kHostile[] = {
    {"..\\outside\\SECRET.TXT", 3, 3},
    {"..\\OUTSIDE\\SECRET.TXT", 3, 3},
    {"\\..\\outside\\SECRET.TXT", 3, 3},
    {"C:..\\outside\\SECRET.TXT", 3, 3},
    {"ZODIREDE\\..\\..\\outside\\SECRET.TXT", 3, 3},
    {".\\GOOD.TXT", 3, 3},
    {"..", 2, 2},
    {".", 2, 2},
    {"../outside/SECRET.TXT", 2, 2},
    {"..\\outside/SECRET.TXT", 3, 3},
    {"/tmp/SECRET.TXT", 2, 2},
    {"C:/etc/passwd", 2, 2},
    {"ZODIREDE/AGENDAS/00000100", 2, 2},
    {"OUTDIR\\SECRET.TXT", 3, 3},
    {"ZODIREDE\\UP\\SECRET.TXT", 3, 3},
    {"LINKFILE", 2, 5},
    {"NEWLINK", 2, 5},
    {"TOOLONGNAME.TXT", 2, 2},
    {"GOOD.TEXT", 2, 2},
    {"ZODIREDEX\\AGENDAS\\00000100", 3, 3},
    {"A*.TXT", 2, 2},
    {"GOOD.?XT", 2, 2},
    {"A|B", 2, 2},
    {"A<B", 2, 2},
    {"A>B", 2, 2},
    {"A\"B", 2, 2},
    {"A+B", 2, 2},
    {"A,B", 2, 2},
    {"A;B", 2, 2},
    {"A=B", 2, 2},
    {"A[B]", 2, 2},
    {"A:B", 3, 3}, // drive A: is not mapped
    {"AB:C", 2, 2},
    {"A\x01"
     "B",
     2, 2},
    {"A\x7F", 2, 2},
    {" LEADING", 2, 2},
    {"A.B.C", 2, 2},
    {"", 3, 3},
    {"\\", 3, 3},
    {"C:", 3, 3},
    {"ZODIREDE\\", 3, 3},
    {"ZODIREDE\\\\AGENDAS\\00000100", 3, 3},
    {"\\\\server\\share\\x", 3, 3},
    {"Q:\\GOOD.TXT", 3, 3},
    {"1:\\GOOD.TXT", 3, 3},
    {"~\\x", 3, 3},
};

TEST_F(Confinement, HostileNamesTouchNothing) {
  const auto outside_before = snapshot(outside_);
  const auto drive_before = snapshot(drive_);
  const auto base_before = snapshot(base_);
  for (const auto &c : kHostile) {
    SCOPED_TRACE(std::string("name \"") + c.name + "\"");
    for (int mode : {0, 2}) {
      EXPECT_EQ(dos::dos_open(c.name, mode), fails(c.open_code));
    }
    EXPECT_EQ(dos::dos_create(c.name, 0), fails(c.create_code));
    EXPECT_EQ(dos::dos_delete(c.name), fails(c.open_code));
    EXPECT_EQ(dos::dos_rename(c.name, "STOLEN.TXT"), fails(c.open_code));
    EXPECT_TRUE(dos::dos_rename("GOOD.TXT", c.name).failed);
    std::uint8_t dta[43];
    dos::dos_set_dta(dta);
    if (!std::strpbrk(c.name, "?*")) {
      EXPECT_TRUE(dos::dos_find_first(c.name, 0x10).failed);
    }
  }
  EXPECT_EQ(snapshot(outside_), outside_before);
  EXPECT_EQ(snapshot(drive_), drive_before);
  EXPECT_EQ(snapshot(base_), base_before);
}

TEST_F(Confinement, OverlongAndUnterminatedNamesAreRefused) {
  std::string deep;
  for (int i = 0; i < 40; ++i)
    deep += "ZODIREDE\\";
  deep += "X";
  EXPECT_EQ(dos::dos_create(deep.c_str(), 0), fails(dos::ERROR_PATH_NOT_FOUND));
  // 200 bytes without a NUL within the longest name DOS reads.
  char raw[200];
  std::memset(raw, 'A', sizeof raw - 1);
  raw[sizeof raw - 1] = 0;
  EXPECT_EQ(dos::dos_create(raw, 0), fails(dos::ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(dos::dos_open(nullptr, 0), fails(dos::ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(find_all("*.*"), std::vector<std::string>{"GOOD.TXT"});
}

// Links are never followed, not even those that stay inside the drive: the kernel refuses
// every link on the way, so that a folder swapped for one can lead nowhere.
TEST_F(Confinement, LinksInsideTheDriveAreNotFollowed) {
  fs::create_symlink("ZODIREDE/AGENDAS", drive_ / "AG");
  fs::create_symlink("GOOD.TXT", drive_ / "SAME.TXT");
  EXPECT_EQ(dos::dos_open("AG\\00000100", 0), fails(dos::ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(dos::dos_create("AG\\NEW", 0), fails(dos::ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(dos::dos_open("SAME.TXT", 0), fails(dos::ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(dos::dos_delete("SAME.TXT"), fails(dos::ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(dos::dos_create("SAME.TXT", 0), fails(dos::ERROR_ACCESS_DENIED)); // never replaced
  EXPECT_TRUE(fs::is_symlink(drive_ / "SAME.TXT"));
  EXPECT_EQ(read_host(drive_ / "GOOD.TXT"), "good");
  EXPECT_FALSE(fs::exists(drive_ / "ZODIREDE" / "AGENDAS" / "NEW"));
}

TEST_F(Confinement, ADriveFolderThatIsALinkIsFollowedOnce) {
  // The folder given for the drive may itself be a link (a data folder on another disk).
  fs::create_symlink(drive_, base_ / "CLINK");
  dos::map_drive('E', base_ / "CLINK");
  dos::dos_close(open_ro("E:\\GOOD.TXT"));
  EXPECT_EQ(dos::dos_open("E:\\OUTDIR\\SECRET.TXT", 0), fails(dos::ERROR_PATH_NOT_FOUND));
}

} // namespace
} // namespace dostest

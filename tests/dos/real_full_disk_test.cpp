// Writes on a real file system that is full: DOS's short count (no error) comes at the write
// that finds no room, never later when the bytes written behind go out, and what DOS
// accepted is on the host.
#include <gtest/gtest.h>

#include <string>

#include "tests/dos/dos_fixture.h"
#include "tests/support/small_disk.h"

namespace dostest {
namespace {

class RealFullDisk : public ::testing::Test {
protected:
  void SetUp() override {
    if (!disk_.unavailable().empty()) GTEST_SKIP() << disk_.unavailable();
    dos::reset();
    dos::map_drive('C', disk_.path());
    dos::set_current_drive('C');
  }
  void TearDown() override { dos::reset(); }

  std::uint16_t create(const char *name) {
    const dos::Result created = dos::dos_create(name, 0);
    EXPECT_FALSE(created.failed) << name << " code " << created.value;
    return created.value;
  }

  // Writes `total` bytes in pieces of `piece`; the bytes DOS said it took, stopping at the
  // first short count (and failing the test at an error).
  std::size_t write_pieces(std::uint16_t h, std::size_t total, std::uint16_t piece) {
    std::size_t taken = 0;
    std::string bytes(piece, 'x');
    while (taken < total) {
      for (std::uint16_t i = 0; i < piece; ++i)
        bytes[i] = static_cast<char>('a' + (taken + i) % 26);
      const dos::Result written = dos::dos_write(h, piece, bytes.data());
      EXPECT_FALSE(written.failed) << "error " << written.value << " after " << taken << " bytes";
      if (written.failed) return taken;
      taken += written.value;
      if (written.value < piece) break;
    }
    return taken;
  }

  static std::string pattern(std::size_t n) {
    std::string s(n, 0);
    for (std::size_t i = 0; i < n; ++i)
      s[i] = static_cast<char>('a' + i % 26);
    return s;
  }

  testdisk::SmallDisk disk_{64 * 1024};
};

TEST_F(RealFullDisk, AWriteThatFindsNoRoomIsCutShortAtTheCall) {
  // A file with some bytes in its last block before the disk fills; a new one after.
  std::uint16_t old_file = create("OLD.NDX");
  ASSERT_EQ(write_pieces(old_file, 100, 100), 100u);
  ASSERT_EQ(dos::dos_close(old_file), ok(0));
  disk_.fill();
  ASSERT_EQ(disk_.free_bytes(), 0u);

  struct Case {
    const char *name;
    std::size_t had;      // bytes in the file before
    std::uint16_t piece;  // the size of each write
    std::size_t expected; // bytes DOS takes: the room left in the file's last block
  };
  const Case cases[] = {
      {"NEW.FRE", 0, 2, 0},       // a new file: not even its first word
      {"NEW.TMP", 0, 33, 0},      // nor a first index record
      {"OLD.NDX", 100, 33, 3996}, // the rest of its block, in records and a last short one
      {"BIG.DTA", 0, 40000, 0},   // a large write goes through at once
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::uint16_t h = 0;
    if (c.had == 0) {
      h = create(c.name);
    } else {
      const dos::Result opened = dos::dos_open(c.name, 2);
      ASSERT_FALSE(opened.failed);
      h = opened.value;
      ASSERT_EQ(dos::dos_seek(h, static_cast<std::uint32_t>(c.had)),
                at(static_cast<std::uint32_t>(c.had)));
    }
    std::size_t taken = c.had + write_pieces(h, 8192, c.piece);
    EXPECT_EQ(taken, c.had + c.expected);
    // Nothing is refused later: the close and the host agree with the counts.
    EXPECT_EQ(dos::dos_close(h), ok(0));
    std::string host = read_host(disk_.path() / c.name);
    EXPECT_EQ(host.size(), taken);
    if (c.had == 100) {
      EXPECT_EQ(host.substr(100), pattern(c.expected).substr(0, host.size() - 100));
    }
  }

  // With room again, the same writes are taken in whole.
  disk_.free_space();
  std::uint16_t h = create("NEW.FRE");
  EXPECT_EQ(write_pieces(h, 4000, 2), 4000u);
  EXPECT_EQ(dos::dos_close(h), ok(0));
  EXPECT_EQ(read_host(disk_.path() / "NEW.FRE"), pattern(4000));
}

// A write into a hole (past the end of the file) needs the blocks of the hole too.
TEST_F(RealFullDisk, AWritePastTheEndNeedsRoomForTheGap) {
  std::uint16_t h = create("GAP.DTA");
  ASSERT_EQ(write_pieces(h, 10, 10), 10u);
  disk_.fill();
  ASSERT_EQ(dos::dos_seek(h, 20000), at(20000));
  EXPECT_EQ(dos::dos_write(h, 217, std::string(217, 'r').data()), ok(0));
  EXPECT_EQ(dos::dos_close(h), ok(0));
  EXPECT_EQ(read_host(disk_.path() / "GAP.DTA").size(), 10u);
}

} // namespace
} // namespace dostest

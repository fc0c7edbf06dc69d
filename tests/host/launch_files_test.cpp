// Files named on the command line are read up to a cap and one byte more, whatever their
// size, and a device that never ends is read no further.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/launch/launch_files.h"

namespace {

TEST(BoundedFile, ReadsAllOfASmallFileAndTheCapAndOneByteOfALargeOne) {
  char folder[] = "/tmp/mirvo-bounded-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/file";
  constexpr std::size_t kCap = 200000; // more than three of the reader's pieces
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                           std::size_t{65537}, kCap - 1, kCap, kCap + 1, kCap + 70000}) {
    SCOPED_TRACE("a file of " + std::to_string(size) + " bytes");
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
      content[i] = static_cast<char>('a' + i * 7 % 26);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    std::string bytes = "left over", error;
    ASSERT_TRUE(host::read_bounded_file(path, kCap, bytes, error)) << error;
    EXPECT_EQ(bytes, content.substr(0, kCap + 1));
  }
  std::string bytes, error;
  ASSERT_TRUE(host::read_bounded_file("/dev/zero", kCap, bytes, error)) << error;
  EXPECT_EQ(bytes, std::string(kCap + 1, '\0'));
  EXPECT_FALSE(host::read_bounded_file(std::string(folder) + "/missing", kCap, bytes, error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  std::filesystem::remove_all(folder);
}

} // namespace

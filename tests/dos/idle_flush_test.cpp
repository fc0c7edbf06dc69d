// What the program has written is on the host whenever it waits for its user, even while
// the file is still open.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/dos/dos.h"
#include "platform/gem/aes.h"
#include "tests/support/harness.h"

namespace {

std::string host_bytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(IdleFlush, WrittenBytesReachTheHostBeforeTheProgramWaits) {
  harness::Session s;
  std::uint16_t handle = 0;
  s.start([&] {
    handle = dos::dos_create("C:\\ZODIREDE\\OPEN.DAT", 0).value;
    static_cast<void>(dos::dos_write(handle, 5, "HELLO"));
    form_alert(1, "[1][Venter][ OK ]"); // the file stays open while the user reads this
    dos::dos_close(handle);
  });
  ASSERT_TRUE(s.alert_up());
  EXPECT_EQ(host_bytes(s.file("ZODIREDE\\OPEN.DAT")), "HELLO");
  s.answer_alert(1);
  EXPECT_TRUE(s.finished());
}

} // namespace

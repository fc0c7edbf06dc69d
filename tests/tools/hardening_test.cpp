// The shipped programs carry the hardening of Debian's packages, read from their ELF files by
// checksec: full RELRO, a stack canary, FORTIFY, PIE and a non-executable stack.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/tools_fixture.h"

namespace tools_test {
namespace {

TEST(Hardening, TheProgramsAreBuiltAsDebianHardensItsPackages) {
#ifndef MIRVO_HARDENED
  GTEST_SKIP() << "this build is not hardened (the sanitizer build keeps its own checks)";
#else
  if (std::system("command -v checksec >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs checksec (Debian's package checksec)";
  TempDir scratch;
  for (const std::string binary : {MIRVO_BINARY, MIRVO_DATA_BINARY, MIRVO_ALARMS_BINARY}) {
    SCOPED_TRACE(binary);
    const Ran r = run_program({"checksec", "--file=" + binary, "--output=json"}, scratch.path());
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *property : {"\"relro\":\"full\"", "\"canary\":\"yes\"", "\"nx\":\"yes\"",
                                 "\"pie\":\"yes\"", "\"fortify_source\":\"yes\""})
      EXPECT_NE(r.out.find(property), std::string::npos) << property << " in " << r.out;
  }
#endif
}

} // namespace
} // namespace tools_test

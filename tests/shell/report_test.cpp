// report_dos_error: a failed DOS call becomes GEM's error alert for its code; a call that
// succeeded shows nothing.
#include <gtest/gtest.h>

#include "platform/core/charset.h"
#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "platform/gem/forms/forms.h"
#include "shell/dos_calls.h"
#include "tests/support/harness.h"

using namespace shell;

namespace {

TEST(ReportDosError, AlertsOnlyAfterAFailedCall) {
  harness::Session s;
  s.auto_answer(1);
  s.start([] {
    std::uint16_t h = dos::dos_create("THERE.TXT", 0);
    report_dos_error(); // succeeded: nothing
    dos::dos_close(h);
    report_dos_error();
    dos::dos_open("MISSING.TXT", 2);
    report_dos_error(); // code 2
    dos::fail_call(0x3D, 1, dos::ERROR_TOO_MANY_OPEN);
    dos::dos_open("THERE.TXT", 2);
    report_dos_error(); // code 4
  });
  ASSERT_TRUE(s.finished());
  s.rethrow_if_failed();
  ASSERT_EQ(s.alerts().size(), 2u);
  EXPECT_EQ(s.alerts()[0].text_utf8, charset::to_utf8(gem::forms::error_alert_text(2)));
  EXPECT_EQ(s.alerts()[1].text_utf8, charset::to_utf8(gem::forms::error_alert_text(4)));
}

} // namespace

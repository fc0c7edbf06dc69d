// report_dos_error and the guarded calls: a failed DOS call's result becomes GEM's error
// alert for its code; a call that succeeded shows nothing.
#include <gtest/gtest.h>

#include <string>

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
    const dos::Result created = dos::dos_create("THERE.TXT", 0);
    report_dos_error(created); // succeeded: nothing
    report_dos_error(dos::dos_close(created.value));
    report_dos_error(dos::dos_open("MISSING.TXT", 2)); // code 2
    dos::fail_call(0x3D, 1, dos::ERROR_TOO_MANY_OPEN);
    report_dos_error(dos::dos_open("THERE.TXT", 2));   // code 4
    report_dos_error(dos::dos_seek(created.value, 0)); // closed: code 6
  });
  ASSERT_TRUE(s.finished());
  s.rethrow_if_failed();
  ASSERT_EQ(s.alerts().size(), 3u);
  EXPECT_EQ(s.alerts()[0].text_utf8, charset::to_utf8(gem::forms::error_alert_text(2)));
  EXPECT_EQ(s.alerts()[1].text_utf8, charset::to_utf8(gem::forms::error_alert_text(4)));
  EXPECT_EQ(s.alerts()[2].text_utf8, charset::to_utf8(gem::forms::error_alert_text(6)));
}

// The guarded calls hand on what the call did: a read's count (0 at the end of the file,
// without an alert) or its failure with the alert for its code; a short write is the
// full-disk alert, a failed seek or close the alert for its code.
TEST(GuardedCalls, PassOnTheResultAndAlertOnlyOnFailure) {
  harness::Session s;
  s.auto_answer(1);
  WORD whole_write = 0, short_write = 1, seek = 0, close = 0, second_close = 1, closed_seek = 1;
  dos::Result read, at_end, refused;
  char buffer[8] = {};
  s.start([&] {
    const auto h = static_cast<WORD>(dos::dos_create("THERE.TXT", 0).value);
    whole_write = guarded_write(h, 3, "abc");
    dos::short_write(1, 1);
    short_write = guarded_write(h, 3, "def"); // takes "d" only
    seek = guarded_seek(h, 0);
    read = guarded_read(h, sizeof buffer, buffer);
    at_end = guarded_read(h, sizeof buffer, buffer);
    dos::fail_call(0x3F, 1, dos::ERROR_ACCESS_DENIED);
    refused = guarded_read(h, sizeof buffer, buffer);
    close = guarded_close(h);
    second_close = guarded_close(h);
    closed_seek = guarded_seek(h, 0);
  });
  ASSERT_TRUE(s.finished());
  s.rethrow_if_failed();
  EXPECT_EQ(whole_write, 1);
  EXPECT_EQ(short_write, 0);
  EXPECT_EQ(seek, 1);
  EXPECT_EQ(read, (dos::Result{4, false}));
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(at_end, (dos::Result{0, false}));
  EXPECT_EQ(refused, (dos::Result{dos::ERROR_ACCESS_DENIED, true}));
  EXPECT_EQ(bytes_read(refused), 0);
  EXPECT_EQ(close, 1);
  EXPECT_EQ(second_close, 0);
  EXPECT_EQ(closed_seek, 0);
  ASSERT_EQ(s.alerts().size(), 4u);
  EXPECT_EQ(s.alerts()[0].text_utf8, charset::to_utf8(alert_disk_full()));
  EXPECT_EQ(s.alerts()[1].text_utf8, charset::to_utf8(gem::forms::error_alert_text(5)));
  EXPECT_EQ(s.alerts()[2].text_utf8, charset::to_utf8(gem::forms::error_alert_text(6)));
  EXPECT_EQ(s.alerts()[3].text_utf8, charset::to_utf8(gem::forms::error_alert_text(6)));
}

} // namespace

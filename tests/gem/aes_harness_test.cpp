// The test harness itself: the program's end and its exceptions, code run in the program,
// alerts answered through their buttons, the drive folder and the fresh state.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/core/sound.h"
#include "tests/gem/aes_client.h"

namespace {

using aes_test::ClientSession;

// Runs small programs inside a harness session and checks what the session then reports about
// them. Program code runs on a thread of its own. Calls such as start, run and answer_alert come
// back once the program has ended or waits again, so a test can read variables shared with the
// program straight afterwards. The last tests turn to the surroundings a session sets up: its
// drive folder, its clock, the recorded sounds and the keys made from typed text.
TEST(Harness, AProgramThatThrowsIsReported) {
  harness::Session session;
  session.start([] { throw std::runtime_error("broken"); });
  EXPECT_TRUE(session.finished());
  EXPECT_FALSE(session.ended_by_shutdown());
  ASSERT_TRUE(session.last_exception());
  EXPECT_THROW(session.rethrow_if_failed(), std::runtime_error);
  // With the program gone there is nobody to take input, so a click is refused with an error.
  EXPECT_THROW(session.click(10, 10), harness::Error);
}

TEST(Harness, AShutdownIsAnOrdinaryEnd) {
  harness::Session session;
  bool after = false;
  session.start([&] {
    gem::request_shutdown();
    // Control must not come back from the wait once shutdown has been asked for, so the flag below
    // stays false.
    evnt_timer(10, 0);
    after = true;
  });
  EXPECT_TRUE(session.finished());
  EXPECT_TRUE(session.ended_by_shutdown());
  EXPECT_FALSE(after);
  EXPECT_NO_THROW(session.rethrow_if_failed());
}

TEST(Harness, EndingTheSessionUnwindsAWaitingProgram) {
  // Declared outside the inner block because it is set while the session's destructor runs and is
  // read after that.
  bool unwound = false;
  {
    harness::Session session;
    session.start([&] {
      try {
        for (;;)
          form_alert(1, "[1][Venter][OK]");
      } catch (const gem::Shutdown &) {
        unwound = true;
        throw;
      }
    });
    EXPECT_TRUE(session.alert_up());
  }
  EXPECT_TRUE(unwound);
}

TEST(Harness, RunCallsCodeInTheProgramAndRethrowsWhatItThrows) {
  ClientSession cs;
  cs.start();
  std::thread::id program_thread, test_thread = std::this_thread::get_id();
  cs.session.run([&] { program_thread = std::this_thread::get_id(); });
  EXPECT_NE(program_thread, test_thread);
  // The exception crosses from the program's thread to the test's with its type kept.
  EXPECT_THROW(cs.session.run([] { throw std::logic_error("in the program"); }), std::logic_error);
  // The program waits on as before.
  EXPECT_FALSE(cs.session.finished());
  WORD h = 0;
  cs.session.run([&] { h = wind_create(NAME, 0, 19, 640, 461); });
  EXPECT_GT(h, 0);
}

TEST(Harness, AlertsAreAnsweredThroughTheirButtons) {
  harness::Session session;
  std::vector<int> answers;
  session.start([&] {
    for (;;)
      answers.push_back(form_alert(1, "[2][Gemme kortet?][Ja|Nej|Fortryd]"));
  });
  ASSERT_TRUE(session.alert_up());
  EXPECT_EQ(session.alert_text_utf8(), "[2][Gemme kortet?][Ja|Nej|Fortryd]");
  session.answer_alert(2);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], 2);
  ASSERT_EQ(session.alerts().size(), 1u);
  EXPECT_EQ(session.alerts()[0].button, 2);
  EXPECT_EQ(session.alerts()[0].text_utf8, "[2][Gemme kortet?][Ja|Nej|Fortryd]");
  // The alert has three buttons, so 4 is out of range.
  EXPECT_THROW(session.answer_alert(4), harness::Error);
  // Answered as they come: the program's loop runs on with each answer.
  session.auto_answer(3);
  // The program's loop has no end of its own; stopping it first means answers no longer grows
  // while it is checked.
  session.stop();
  EXPECT_GE(answers.size(), 3u);
  // Index 0 holds the earlier answer, 2.
  for (std::size_t i = 1; i < answers.size(); ++i)
    EXPECT_EQ(answers[i], 3);
}

TEST(Harness, NoAlertToAnswerIsAnError) {
  ClientSession cs;
  cs.start();
  EXPECT_FALSE(cs.session.alert_up());
  EXPECT_EQ(cs.session.alert_text_utf8(), "");
  EXPECT_THROW(cs.session.answer_alert(1), harness::Error);
}

TEST(Harness, EachSessionHasAFreshDriveAndClock) {
  std::filesystem::path first;
  {
    harness::Options options;
    options.clock = mclock::DateTime{1991, 12, 31, 23, 59, 30, 0};
    harness::Session session(options);
    first = session.drive();
    EXPECT_TRUE(std::filesystem::is_directory(first / "ZODIREDE" / "KARTOTEK"));
    EXPECT_TRUE(std::filesystem::is_directory(first / "ZODIREDE" / "AGENDAS"));
    // DOS paths are matched to the drive folder without regard to case, with or without the drive
    // letter.
    EXPECT_EQ(session.file("zodirede\\kartotek\\infofile"),
              first / "ZODIREDE" / "KARTOTEK" / "INFOFILE");
    EXPECT_EQ(session.file("C:\\ZODIREDE\\Agendas"), first / "ZODIREDE" / "AGENDAS");
    const mclock::DateTime now = mclock::dos_now();
    EXPECT_EQ(now.year, 1991);
    EXPECT_EQ(now.minute, 59);
    EXPECT_EQ(now.second, 30);
    sound::bell();
    EXPECT_EQ(session.sounds().size(), 1u);
  }
  EXPECT_FALSE(std::filesystem::exists(first));
  harness::Options bare;
  bare.create_dirs = false;
  harness::Session session(bare);
  EXPECT_NE(session.drive(), first);
  EXPECT_FALSE(std::filesystem::exists(session.drive() / "ZODIREDE"));
  EXPECT_TRUE(session.sounds().empty());
  // The default year shows that the 1991 set for the first session did not carry over.
  EXPECT_EQ(mclock::dos_now().year, 1990);
}

TEST(Harness, TypedTextArrivesAsKeysWithScanCodes) {
  ClientSession cs;
  cs.start();
  cs.gem([] { wind_open(wind_create(NAME, 0, 19, 640, 461), 95, 60, 300, 200); });
  cs.forget();
  cs.session.type("Aæ1");
  ASSERT_EQ(cs.client.got.size(), 3u);
  // The high byte is the scan code and the low byte the character: 0x1E with 0x41 for "A", and
  // 0x02 with 0x31 for "1" below.
  EXPECT_EQ(static_cast<std::uint16_t>(cs.client.got[0].key), 0x1E41);
  EXPECT_EQ(cs.client.got[1].key & 0xFF, 0x91);
  EXPECT_EQ(static_cast<std::uint16_t>(cs.client.got[2].key), 0x0231);
  EXPECT_THROW(cs.session.type("€"), harness::Error);
}

} // namespace

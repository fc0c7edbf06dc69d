// Events: appl_init, timers with their two words, keys and buttons for the application,
// wind_update holding the user's actions, and the graf_* calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/gem/aes/inspect.h"
#include "platform/gem/aes/manager.h"
#include "tests/gem/aes_client.h"

namespace {

using aes_test::ClientSession;

TEST(ApplInit, GlobalWordTenHoldsThePlanes) {
  for (int planes : {4, 1}) {
    harness::Options options;
    options.planes = planes;
    harness::Session session(options);
    WORD id = -1;
    session.start([&] { id = appl_init(); });
    EXPECT_TRUE(session.finished());
    EXPECT_GE(id, 0);
    EXPECT_EQ(aes_global[2], id);
    EXPECT_EQ(aes_global[10], planes);
  }
}

TEST(GrafHandle, GivesTheCellSizesOfVga) {
  WORD wc = 0, hc = 0, wb = 0, hb = 0;
  EXPECT_GT(graf_handle(&wc, &hc, &wb, &hb), 0);
  EXPECT_EQ(wc, 8);
  EXPECT_EQ(hc, 16);
  EXPECT_EQ(wb, 19);
  EXPECT_EQ(hb, 19);
}

// [SECTION] Timers

// The count in two words: the low word first, then the high word.
TEST(Timer, FiresAfterTheCountOfBothWords) {
  for (std::uint32_t count : {1000u, 65535u, 65536u, 70000u, 61000u}) {
    ClientSession cs;
    cs.client.flags = MU_MESAG | MU_TIMER;
    cs.client.timer_ms = count;
    const std::int64_t start = mclock::now_ms();
    cs.start();
    cs.session.wait_ms(count - 1);
    EXPECT_TRUE(cs.client.got.empty()) << count;
    cs.session.wait_ms(1);
    ASSERT_EQ(cs.client.got.size(), 1u) << count;
    EXPECT_EQ(cs.client.got[0].mask, MU_TIMER) << count;
    EXPECT_EQ(cs.client.got[0].at_ms, start + count) << count;
  }
}

TEST(Timer, WaitingLongLetsEveryTimerFireInTurn) {
  ClientSession cs;
  cs.client.flags = MU_MESAG | MU_TIMER;
  cs.client.timer_ms = 61000;
  const std::int64_t start = mclock::now_ms();
  cs.start();
  cs.session.wait_ms(5 * 61000 + 10);
  ASSERT_EQ(cs.client.got.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(cs.client.got[i].at_ms, start + 61000 * static_cast<std::int64_t>(i + 1));
  EXPECT_EQ(mclock::now_ms(), start + 5 * 61000 + 10);
}

TEST(Timer, AMessageComesBeforeTheTimerIsDue) {
  ClientSession cs;
  cs.client.flags = MU_MESAG | MU_TIMER;
  cs.client.timer_ms = 61000;
  cs.start();
  cs.gem([] { wind_open(wind_create(NAME, 0, 19, 640, 461), 95, 60, 300, 200); });
  ASSERT_EQ(cs.client.got.size(), 1u);
  EXPECT_EQ(cs.client.got[0].mask, MU_MESAG);
  EXPECT_EQ(cs.client.got[0].msg[0], WM_REDRAW);
}

TEST(Timer, EvntTimerPausesWithoutWaitingForTheUser) {
  harness::Session session;
  std::int64_t before = 0, after = 0;
  session.start([&] {
    before = mclock::now_ms();
    evnt_timer(1500, 0);
    evnt_timer(0, 1); // 65536 ms
    after = mclock::now_ms();
  });
  EXPECT_TRUE(session.finished());
  EXPECT_EQ(after - before, 1500 + 65536);
}

// [SECTION] Keys and buttons

TEST(Keys, GoToTheApplicationOnlyWhileItsWindowIsOnTop) {
  ClientSession cs;
  cs.start();
  cs.session.key(0x1E61); // 'a' with the desktop on top: the desktop's
  EXPECT_TRUE(cs.client.got.empty());
  cs.gem([] { wind_open(wind_create(NAME, 0, 19, 640, 461), 95, 60, 300, 200); });
  cs.forget();
  cs.session.key(0x1C0D, 2);
  cs.session.type("ø");
  ASSERT_EQ(cs.client.got.size(), 2u);
  EXPECT_EQ(cs.client.got[0].mask, MU_KEYBD);
  EXPECT_EQ(static_cast<std::uint16_t>(cs.client.got[0].key), 0x1C0D);
  EXPECT_EQ(cs.client.got[0].kstate, 2);
  EXPECT_EQ(cs.client.got[1].key & 0xFF, 0x9B);
}

TEST(Buttons, ADoubleClickIsCountedWhenAsked) {
  ClientSession cs;
  cs.client.bclicks = 2;
  cs.start();
  cs.gem([] { wind_open(wind_create(NAME, 0, 19, 640, 461), 95, 60, 300, 200); });
  cs.forget();
  cs.session.double_click(200, 150);
  ASSERT_GE(cs.client.got.size(), 1u);
  EXPECT_EQ(cs.client.got[0].mask, MU_BUTTON);
  EXPECT_EQ(cs.client.got[0].clicks, 2);
  cs.forget();
  cs.session.click(200, 150);
  ASSERT_EQ(cs.client.got.size(), 1u);
  EXPECT_EQ(cs.client.got[0].clicks, 1);
}

TEST(Buttons, WaitingForTheReleaseReportsIt) {
  ClientSession cs;
  cs.client.bstate = 0; // button up
  cs.start();
  cs.gem([] { wind_open(wind_create(NAME, 0, 19, 640, 461), 95, 60, 300, 200); });
  cs.forget();
  cs.session.press(200, 150);
  EXPECT_TRUE(cs.client.got.empty());
  cs.session.release(210, 160);
  ASSERT_EQ(cs.client.got.size(), 1u);
  EXPECT_EQ(cs.client.got[0].mask, MU_BUTTON);
  EXPECT_EQ(cs.client.got[0].mx, 210);
  EXPECT_EQ(cs.client.got[0].button, 0);
  // A release over the desktop with no window of the application's on top is not its own.
  cs.gem([] { wind_close(1); });
  cs.forget();
  cs.session.press(200, 150);
  cs.session.release(200, 150);
  EXPECT_TRUE(cs.client.got.empty());
}

// [SECTION] wind_update

// While the application holds the screen the user's actions wait; they take effect once
// it lets go.
TEST(WindUpdate, HoldingTheScreenHoldsTheUsersActions) {
  ClientSession cs;
  cs.client.flags = MU_MESAG | MU_TIMER | MU_BUTTON;
  cs.client.timer_ms = 5000;
  cs.client.obey = false;
  cs.start();
  cs.gem([] { wind_open(wind_create(NAME | CLOSER, 0, 19, 640, 461), 95, 60, 300, 200); });
  cs.client.hold_screen = true;
  cs.session.wait_ms(5000); // the client now waits holding the screen
  cs.forget();
  cs.session.click(104, 69); // the closer
  cs.session.move(40, 9);    // over the Desk title
  EXPECT_EQ(gem::open_menu_title(), -1);
  EXPECT_TRUE(cs.client.messages().empty());
  cs.client.hold_screen = false;
  cs.session.wait_ms(5000); // the timer ends the held wait; the next one takes the input
  auto m = cs.client.messages(WM_CLOSED);
  EXPECT_EQ(m.size(), 1u);
  EXPECT_EQ(gem::open_menu_title(), gem::menu_titles()[0].object);
}

TEST(WindUpdate, CallsNestAndEndsNeverGoBelowZero) {
  ClientSession cs;
  cs.client.obey = false;
  cs.start();
  cs.gem([] {
    wind_open(wind_create(NAME | CLOSER, 0, 19, 640, 461), 95, 60, 300, 200);
    wind_update(END_UPDATE); // one too many: ignored
    wind_update(BEG_UPDATE);
    wind_update(BEG_UPDATE);
    wind_update(END_UPDATE);
  });
  cs.forget();
  cs.session.click(104, 69);
  EXPECT_TRUE(cs.client.messages().empty());
  cs.gem([] { wind_update(END_UPDATE); }); // the held click is taken now
  EXPECT_EQ(cs.client.messages(WM_CLOSED).size(), 1u);
}

// [SECTION] graf_mouse, graf_watchbox, graf_movebox

TEST(GrafMouse, FormsAndACountedHideShow) {
  harness::Session session;
  session.start([] {
    graf_mouse(BUSY_BEE, nullptr);
    graf_mouse(M_OFF, nullptr);
    graf_mouse(M_OFF, nullptr);
    graf_mouse(M_ON, nullptr);
  });
  EXPECT_EQ(session.mouse_form(), BUSY_BEE);
  EXPECT_FALSE(session.mouse_visible());
  harness::Session second;
  second.start([] {
    graf_mouse(M_ON, nullptr); // shown already: no effect
    graf_mouse(M_OFF, nullptr);
    graf_mouse(M_ON, nullptr);
    graf_mouse(POINT_HAND, nullptr);
  });
  EXPECT_TRUE(second.mouse_visible());
  EXPECT_EQ(second.mouse_form(), POINT_HAND);
}

class Watchbox : public ::testing::Test {
protected:
  char text[8] = " OK ";
  OBJECT tree[2];
  harness::Session session;
  int result = -1;
  std::vector<int> states;

  void SetUp() override {
    tree[0] = {-1, 1, 1, G_BOX, NONE, NORMAL, 0x00001100, 200, 200, 200, 100};
    tree[1] = {
        0,  -1, -1, G_BUTTON, SELECTABLE | LASTOB, NORMAL, reinterpret_cast<std::uintptr_t>(text),
        50, 40, 64, 16};
    session.start([this] {
      objc_draw(tree, 0, 8, 0, 0, 640, 480);
      for (;;) {
        WORD mx, my, b, k, key, clicks;
        WORD msg[8];
        evnt_multi(MU_BUTTON, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, 0, 0, &mx, &my, &b, &k,
                   &key, &clicks);
        result = graf_watchbox(tree, 1, SELECTED, NORMAL);
        states.push_back(tree[1].ob_state);
      }
    });
  }
};

TEST_F(Watchbox, ShowsTheStateWhileInsideAndTellsWhereTheButtonWasReleased) {
  // The click goes to the application only in its window; the desktop's mouse control
  // is taken for the test's own box.
  session.run([] { wind_update(BEG_MCTRL); });
  session.press(280, 248);
  EXPECT_EQ(tree[1].ob_state, SELECTED);
  session.move(100, 100);
  EXPECT_EQ(tree[1].ob_state, NORMAL);
  session.move(270, 250);
  EXPECT_EQ(tree[1].ob_state, SELECTED);
  session.release(270, 250);
  EXPECT_EQ(result, 1);
  session.press(280, 248);
  session.move(100, 100);
  session.release(100, 100);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(states.back(), NORMAL);
}

// A front end that looks at the screen each time it is shown.
struct Recorder : gem::FrontEnd {
  std::vector<std::vector<std::uint8_t>> shown;
  bool wait_input(gem::InputEvent &, std::int64_t deadline, bool) override {
    mclock::advance_ms(deadline - mclock::now_ms());
    return false;
  }
  void present() override { shown.push_back(vdi::screen().pixels); }
};

TEST(GrafMovebox, TheOutlineIsSeenOnTheWayAndGoneAfter) {
  mclock::use_virtual_time(mclock::DateTime{1990, 5, 17, 10, 15, 0, 0});
  Recorder recorder;
  gem::start(gem::Options{}, &recorder);
  const std::vector<std::uint8_t> before = vdi::screen().pixels;
  recorder.shown.clear();
  graf_movebox(100, 50, 20, 40, 400, 300);
  ASSERT_GE(recorder.shown.size(), 4u);
  // Somewhere on the way the outline stood between the start and the end.
  int between = 0;
  for (const auto &picture : recorder.shown) {
    int differ = 0;
    for (int x = 150; x < 350; ++x)
      for (int y = 100; y < 280; ++y)
        differ += picture[static_cast<std::size_t>(y * 640 + x)] !=
                  before[static_cast<std::size_t>(y * 640 + x)];
    between += differ > 20;
  }
  EXPECT_GE(between, 2);
  EXPECT_TRUE(vdi::screen().pixels == before);
  gem::start(gem::Options{}, nullptr);
}

// On the host's clock the outline's pauses end by a fixed time from its start, and once
// the user's input is waiting there are no more of them; the input is kept for later.
TEST(GrafMovebox, OnTheHostClockItsPausesAreCappedAndInputEndsThem) {
  struct Watcher : gem::FrontEnd {
    std::vector<std::int64_t> deadlines;
    bool give_input = false;
    bool wait_input(gem::InputEvent &event, std::int64_t deadline, bool) override {
      deadlines.push_back(deadline);
      if (give_input) {
        event.kind = gem::InputEvent::ButtonDown;
        event.x = 300;
        event.y = 200;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(deadline - mclock::now_ms()));
      return false;
    }
  };
  mclock::use_host_time();
  for (bool input : {false, true}) {
    SCOPED_TRACE(input ? "input waiting" : "no input");
    Watcher watcher;
    watcher.give_input = input;
    gem::start(gem::Options{}, &watcher);
    const std::vector<std::uint8_t> before = vdi::screen().pixels;
    const std::int64_t t0 = mclock::now_ms();
    graf_movebox(100, 50, 20, 40, 400, 300);
    const std::int64_t took = mclock::now_ms() - t0;
    EXPECT_TRUE(vdi::screen().pixels == before);
    ASSERT_FALSE(watcher.deadlines.empty());
    const std::int64_t last = *std::max_element(watcher.deadlines.begin(), watcher.deadlines.end());
    EXPECT_LE(last - t0, 25); // about 24 ms from the start, whatever the drawing costs
    EXPECT_GE(last - t0, 4);  // but seen for more than an instant
    if (input) {
      EXPECT_EQ(watcher.deadlines.size(), 1u);
      ASSERT_EQ(gem::detail::state().pending.size(), 1u);
      EXPECT_EQ(gem::detail::state().pending.front().kind, gem::InputEvent::ButtonDown);
    } else {
      // A loaded machine may oversleep a pause and skip the later ones; the outline is
      // still on the screen for the whole time.
      EXPECT_GE(took, 20);
      EXPECT_TRUE(gem::detail::state().pending.empty());
    }
  }
  gem::start(gem::Options{}, nullptr);
}

} // namespace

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

// A window's front end: it shows gem::picture_at, and keeps what it shows as a window
// does (only the changed area is copied), on the virtual clock so that times are exact.
struct Window : gem::FrontEnd {
  std::vector<std::uint8_t> shown = vdi::screen().pixels;
  int waits = 0;
  bool wait_input(gem::InputEvent &, std::int64_t deadline, bool) override {
    ++waits;
    mclock::advance_ms(deadline - mclock::now_ms());
    return false;
  }
  bool plays_animations() const override { return true; }
  // The picture at a time, as shown after it.
  const std::vector<std::uint8_t> &show_at(std::int64_t t) {
    mclock::advance_ms(t - mclock::now_ms());
    const gem::ShownPicture p = gem::picture_at(t);
    for (int y = p.changed.g_y; y < p.changed.g_y + p.changed.g_h; ++y)
      for (int x = p.changed.g_x; x < p.changed.g_x + p.changed.g_w; ++x) {
        const std::size_t at = static_cast<std::size_t>(y * vdi::kScreenW + x);
        shown[at] = p.pixels[at];
      }
    return shown;
  }
};

class GrafMoveboxOnAWindow : public ::testing::Test {
protected:
  void SetUp() override {
    mclock::use_virtual_time(mclock::DateTime{1990, 5, 17, 10, 15, 0, 0});
    gem::start(gem::Options{}, &window);
    gem::picture_at(mclock::now_ms()); // the desktop is shown
    window.shown = vdi::screen().pixels;
    t0 = mclock::now_ms();
  }
  void TearDown() override { gem::start(gem::Options{}, nullptr); }

  // The screen with the screen's own dotted XOR outline at r, the screen left as it was.
  static std::vector<std::uint8_t> with_outline(const GRECT &r) {
    const GRECT dirty = vdi::screen().dirty;
    vdi::clear_clip();
    vdi::xor_outline(r);
    std::vector<std::uint8_t> picture = vdi::screen().pixels;
    vdi::xor_outline(r);
    vdi::screen().dirty = dirty;
    return picture;
  }
  // Step 0..5 of a box from (20, 40) to (400, 300), 100 x 50, and of one back.
  static GRECT out_place(int step) {
    return GRECT{static_cast<std::int16_t>(20 + 380 * (step + 1) / 6),
                 static_cast<std::int16_t>(40 + 260 * (step + 1) / 6), 100, 50};
  }
  static GRECT back_place(int step) {
    return GRECT{static_cast<std::int16_t>(400 - 380 * (step + 1) / 6),
                 static_cast<std::int16_t>(300 - 260 * (step + 1) / 6), 100, 50};
  }

  Window window;
  std::int64_t t0 = 0;
};

// The call returns at once and leaves the screen alone; the window shows the six places
// of the outline one after another, each for 4 ms, and then the picture without it.
TEST_F(GrafMoveboxOnAWindow, PlaysOverTheShownPictureInOrderAndEndsClean) {
  const std::vector<std::uint8_t> screen = vdi::screen().pixels;
  graf_movebox(100, 50, 20, 40, 400, 300);
  EXPECT_EQ(mclock::now_ms(), t0);
  EXPECT_EQ(window.waits, 0);
  EXPECT_TRUE(vdi::screen().pixels == screen);
  EXPECT_TRUE(gem::detail::empty(vdi::screen().dirty));

  std::vector<std::int64_t> times;
  std::vector<std::vector<std::uint8_t>> pictures;
  for (std::int64_t t = t0, next; (next = gem::next_picture_ms(t)) >= 0 && times.size() < 20;) {
    t = std::max(t, next);
    times.push_back(t - t0);
    pictures.push_back(window.show_at(t));
  }
  EXPECT_EQ(times, (std::vector<std::int64_t>{0, 4, 8, 12, 16, 20, 24}));
  ASSERT_EQ(pictures.size(), 7u);
  for (int step = 0; step < 6; ++step)
    EXPECT_TRUE(pictures[static_cast<std::size_t>(step)] == with_outline(out_place(step)))
        << "step " << step;
  EXPECT_TRUE(pictures.back() == screen);
  EXPECT_TRUE(vdi::screen().pixels == screen);
}

// The program draws on while the outline plays, XOR included: its screen is what it would
// be without the outline, and the window shows that screen with the outline over it.
TEST_F(GrafMoveboxOnAWindow, TheProgramsDrawingIsUntouched) {
  auto draw = [](int part) {
    vdi::clear_clip();
    if (part == 0) vdi::fill_rect(GRECT{100, 80, 200, 120}, RED, 7);
    if (part == 1) {
      vdi::xor_rect(GRECT{150, 100, 60, 60}); // a selection shown and taken back
      vdi::xor_outline(GRECT{90, 70, 220, 140});
      vdi::xor_rect(GRECT{150, 100, 60, 60});
    }
  };
  graf_movebox(100, 50, 20, 40, 400, 300);
  window.show_at(t0 + 5);
  draw(0);
  EXPECT_TRUE(window.show_at(t0 + 9) == with_outline(out_place(2)));
  draw(1);
  EXPECT_TRUE(window.show_at(t0 + 13) == with_outline(out_place(3)));
  const std::vector<std::uint8_t> drawn = vdi::screen().pixels;
  EXPECT_TRUE(window.show_at(t0 + 30) == drawn);

  // The same drawing with no outline at all.
  gem::start(gem::Options{}, nullptr);
  draw(0);
  draw(1);
  EXPECT_TRUE(vdi::screen().pixels == drawn);
}

// Boxes asked for while others play follow them; one asked for later starts when asked;
// at most four wait or play, so that a fast run of calls cannot leave the picture behind.
TEST_F(GrafMoveboxOnAWindow, QueuedBoxesPlayOneAfterAnother) {
  struct Sample {
    std::int64_t at;
    int box;  // 0 out, 1 back; -1 no outline
    int step; // of the box
  };
  struct Case {
    const char *name;
    std::vector<std::int64_t> asked; // when each box is asked for: out, back, out, ...
    std::vector<Sample> samples;
  };
  const std::vector<Case> cases = {
      {"two at once", {0, 0}, {{1, 0, 0}, {23, 0, 5}, {24, 1, 0}, {47, 1, 5}, {48, -1, 0}}},
      {"the second after the first has played",
       {0, 30},
       {{20, 0, 5}, {26, -1, 0}, {31, 1, 0}, {53, 1, 5}, {54, -1, 0}}},
      {"the second while the first plays", {0, 10}, {{12, 0, 3}, {25, 1, 0}, {48, -1, 0}}},
      {"six at once: four play",
       {0, 0, 0, 0, 0, 0},
       {{50, 0, 0}, {95, 1, 5}, {96, -1, 0}, {130, -1, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::size_t next_asked = 0, next_sample = 0;
    for (std::int64_t t = 0; next_sample < c.samples.size(); ++t) {
      mclock::advance_ms(t0 + t - mclock::now_ms());
      while (next_asked < c.asked.size() && c.asked[next_asked] == t) {
        if (next_asked % 2 == 0)
          graf_movebox(100, 50, 20, 40, 400, 300);
        else
          graf_movebox(100, 50, 400, 300, 20, 40);
        ++next_asked;
      }
      const Sample &s = c.samples[next_sample];
      if (s.at != t) continue;
      const std::vector<std::uint8_t> expected =
          s.box < 0 ? vdi::screen().pixels
                    : with_outline(s.box == 0 ? out_place(s.step) : back_place(s.step));
      EXPECT_TRUE(window.show_at(t0 + t) == expected) << "at " << t << " ms";
      ++next_sample;
    }
    EXPECT_EQ(gem::next_picture_ms(mclock::now_ms()), -1);
    TearDown();
  }
}

// The outline holds nothing up: the call neither waits nor takes input, and input that
// waits stays for the program.
TEST_F(GrafMoveboxOnAWindow, InputIsNotHeld) {
  gem::InputEvent press;
  press.kind = gem::InputEvent::ButtonDown;
  gem::detail::state().pending.push_back(press);
  graf_movebox(100, 50, 20, 40, 400, 300);
  graf_movebox(100, 50, 400, 300, 20, 40);
  EXPECT_EQ(window.waits, 0);
  EXPECT_EQ(mclock::now_ms(), t0);
  ASSERT_EQ(gem::detail::state().pending.size(), 1u);
  EXPECT_EQ(gem::detail::state().pending.front().kind, gem::InputEvent::ButtonDown);
}

} // namespace

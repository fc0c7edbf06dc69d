// Menus: drop-downs under the mouse, highlighted and disabled items, MN_SELECTED, the
// Desk menu with the accessories' entries and AC_OPEN, and the desktop's own bar.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gem/aes/inspect.h"
#include "tests/gem/aes_client.h"

namespace {

using aes_test::ClientSession;

// An application's bar: " Desk " with two items of its own and four places for the
// accessories, and " Fil " with an enabled, a disabled and an enabled item.
enum : int {
  ROOT_,
  BAR,
  ACTIVE,
  T_DESK,
  T_FILE,
  SCREEN,
  BOX_DESK,
  I_ABOUT,
  I_SEP,
  I_ACC1,
  I_ACC2,
  I_ACC3,
  I_ACC4,
  BOX_FILE,
  I_NEW,
  I_DELETE,
  I_QUIT,
  COUNT_
};

struct TestBar {
  char t_desk[8] = " Desk ", t_file[8] = " Fil ";
  char about[20] = "  Om testen     ", sep[20] = "----------------";
  char acc[4][20] = {"  Tilbeh\xF8r 1  ", "  Tilbeh\xF8r 2  ", "  Tilbeh\xF8r 3  ",
                     "  Tilbeh\xF8r 4  "};
  char item_new[16] = "  Ny        ", item_delete[16] = "  Slet      ",
       item_quit[16] = "  Afslut    ";
  OBJECT tree[COUNT_];

  static std::uintptr_t s(char *p) { return reinterpret_cast<std::uintptr_t>(p); }

  TestBar() {
    constexpr std::uintptr_t box = 0x00FF1100;
    OBJECT *t = tree;
    t[ROOT_] = {-1, BAR, SCREEN, G_IBOX, NONE, NORMAL, 0, 0, 0, 640, 480};
    t[BAR] = {SCREEN, ACTIVE, ACTIVE, G_BOX, NONE, NORMAL, 0x1100, 0, 0, 640, 19};
    t[ACTIVE] = {BAR, T_DESK, T_FILE, G_IBOX, NONE, NORMAL, 0, 16, 0, 88, 19};
    t[T_DESK] = {T_FILE, -1, -1, G_TITLE, NONE, NORMAL, s(t_desk), 0, 0, 48, 19};
    t[T_FILE] = {ACTIVE, -1, -1, G_TITLE, NONE, NORMAL, s(t_file), 48, 0, 40, 19};
    t[SCREEN] = {ROOT_, BOX_DESK, BOX_FILE, G_IBOX, NONE, NORMAL, 0, 0, 19, 640, 461};
    t[BOX_DESK] = {BOX_FILE, I_ABOUT, I_ACC4, G_BOX, NONE, NORMAL, box, 16, 0, 128, 96};
    t[I_ABOUT] = {I_SEP, -1, -1, G_STRING, NONE, NORMAL, s(about), 0, 0, 128, 16};
    t[I_SEP] = {I_ACC1, -1, -1, G_STRING, NONE, DISABLED, s(sep), 0, 16, 128, 16};
    for (int i = 0; i < 4; ++i)
      t[I_ACC1 + i] = {static_cast<std::int16_t>(i < 3 ? I_ACC1 + i + 1 : BOX_DESK),
                       -1,
                       -1,
                       G_STRING,
                       NONE,
                       NORMAL,
                       s(acc[i]),
                       0,
                       static_cast<std::int16_t>(32 + 16 * i),
                       128,
                       16};
    t[BOX_FILE] = {SCREEN, I_NEW, I_QUIT, G_BOX, NONE, NORMAL, box, 64, 0, 96, 48};
    t[I_NEW] = {I_DELETE, -1, -1, G_STRING, NONE, NORMAL, s(item_new), 0, 0, 96, 16};
    t[I_DELETE] = {I_QUIT, -1, -1, G_STRING, NONE, DISABLED, s(item_delete), 0, 16, 96, 16};
    t[I_QUIT] = {BOX_FILE, -1, -1, G_STRING, LASTOB, NORMAL, s(item_quit), 0, 32, 96, 16};
  }
};

// Places on the screen: the titles in the bar, the items below them.
constexpr int kDeskTitleX = 16 + 24, kFileTitleX = 16 + 48 + 20, kTitleY = 9;
constexpr int kItemX = 64 + 48;
int item_y(int row) {
  return 19 + 16 * row + 8;
}

class Menus : public ::testing::Test {
protected:
  ClientSession cs;
  TestBar bar;

  void SetUp() override {
    cs.start();
    cs.gem([&] { menu_bar(bar.tree, 1); });
    cs.forget();
  }

  std::vector<std::uint8_t> screen() const { return vdi::screen().pixels; }
  // Pixels of row y between x0 and x1 that differ from an earlier picture.
  static int changed(const std::vector<std::uint8_t> &before, int y, int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      n += vdi::screen().pixels[static_cast<std::size_t>(y * 640 + x)] !=
           before[static_cast<std::size_t>(y * 640 + x)];
    return n;
  }
  std::uint8_t pixel(int x, int y) const { return cs.session.pixel(x, y); }
};

TEST_F(Menus, TheBarIsUpAndTheMenuDropsUnderTheMouse) {
  EXPECT_EQ(cs.session.menu_bar(), bar.tree);
  const auto before = screen();
  cs.session.move(kFileTitleX, kTitleY);
  EXPECT_EQ(gem::open_menu_title(), T_FILE);
  EXPECT_TRUE(bar.tree[T_FILE].ob_state & SELECTED);
  EXPECT_GT(changed(before, item_y(1), 64, 160), 20); // the box is drawn
  // Moving over the bar to the other title switches menus.
  cs.session.move(kDeskTitleX, kTitleY);
  EXPECT_EQ(gem::open_menu_title(), T_DESK);
  EXPECT_FALSE(bar.tree[T_FILE].ob_state & SELECTED);
  // The drop-down stays down when the mouse leaves it and the bar...
  cs.session.move(400, 300);
  cs.session.move(0, 479);
  EXPECT_EQ(gem::open_menu_title(), T_DESK);
  // ...and moving back over the other title opens that one.
  cs.session.move(kFileTitleX, kTitleY + 5);
  EXPECT_EQ(gem::open_menu_title(), T_FILE);
  cs.session.move(kItemX, item_y(0));
  cs.session.move(400, 300);
  EXPECT_EQ(gem::open_menu_title(), T_FILE);
  // A click beside it closes it and puts back what was there.
  cs.session.click(400, 300);
  EXPECT_EQ(gem::open_menu_title(), -1);
  EXPECT_FALSE(bar.tree[T_FILE].ob_state & SELECTED);
  EXPECT_TRUE(screen() == before);
  EXPECT_TRUE(cs.client.got.empty());
}

// A press that closes a menu is used up: the window beneath hears neither the press nor the
// release, is not topped, and the next click is the window's again. A press on a title, on
// a disabled item or on the bar closes the menu too.
TEST_F(Menus, TheClickThatClosesAMenuReachesNothingBeneath) {
  WORD lower = 0, upper = 0;
  cs.gem([&] {
    lower = wind_create(NAME, 0, 19, 640, 461);
    wind_open(lower, 40, 40, 300, 300);
    upper = wind_create(NAME, 0, 19, 640, 461);
    wind_open(upper, 300, 200, 300, 250);
  });
  cs.client.flags = MU_MESAG | MU_BUTTON;
  cs.forget();
  struct Case {
    const char *where;
    int x, y;
  } cases[] = {{"the top window's work area", 450, 350}, {"a lower window", 100, 150},
               {"the open title", kFileTitleX, kTitleY}, {"a disabled item", kItemX, item_y(1)},
               {"the bar beside the titles", 400, 9},    {"the desktop", 620, 100}};
  for (const Case &c : cases) {
    cs.session.move(kFileTitleX, kTitleY);
    ASSERT_EQ(gem::open_menu_title(), T_FILE) << c.where;
    cs.session.click(c.x, c.y);
    EXPECT_EQ(gem::open_menu_title(), -1) << c.where;
    EXPECT_FALSE(bar.tree[T_FILE].ob_state & SELECTED) << c.where;
    EXPECT_TRUE(cs.client.got.empty()) << c.where;
    EXPECT_EQ(gem::top_window(), upper) << c.where;
    cs.forget();
  }
  // With no menu down a click in the top window is the application's.
  cs.session.click(450, 350);
  ASSERT_EQ(cs.client.got.size(), 1u);
  EXPECT_EQ(cs.client.got[0].mask, MU_BUTTON);
}

// A drop-down holds the application's timers while it is down. One left down by a pointer
// that passed over the bar on its way out of the window closes when the user is away, as a
// press beside it would close it, so that a timer (an alarm) comes when it is due.
TEST(MenuAway, ADropDownClosesWhenTheUserGoesAwayAndTheTimerComes) {
  ClientSession cs;
  TestBar bar;
  cs.client.flags = MU_MESAG | MU_TIMER;
  cs.client.timer_ms = 60000;
  cs.start();
  cs.gem([&] { menu_bar(bar.tree, 1); });
  cs.forget();
  const auto before = vdi::screen().pixels;
  cs.session.move(kFileTitleX, kTitleY);
  ASSERT_EQ(gem::open_menu_title(), T_FILE);
  cs.forget();
  cs.session.wait_ms(61000);
  EXPECT_TRUE(cs.client.got.empty()) << "a timer came while the menu was down";
  cs.session.away();
  EXPECT_EQ(gem::open_menu_title(), -1);
  EXPECT_FALSE(bar.tree[T_FILE].ob_state & SELECTED);
  EXPECT_TRUE(vdi::screen().pixels == before);
  ASSERT_FALSE(cs.client.got.empty()) << "the timer is still held";
  EXPECT_EQ(cs.client.got[0].mask, MU_TIMER);
  // Away with no menu down changes nothing, and the next move drops a menu again.
  cs.forget();
  cs.session.away();
  EXPECT_TRUE(cs.client.got.empty());
  cs.session.move(kDeskTitleX, kTitleY);
  EXPECT_EQ(gem::open_menu_title(), T_DESK);
}

TEST_F(Menus, ItemsUnderTheMouseAreHighlightedUnlessDisabled) {
  cs.session.move(kFileTitleX, kTitleY);
  const auto open = screen();
  const auto at = [&](int row) {
    return static_cast<std::size_t>(item_y(row) * 640 + kItemX + 40);
  };
  cs.session.move(kItemX, item_y(0));
  EXPECT_NE(screen()[at(0)], open[at(0)]);
  cs.session.move(kItemX, item_y(1)); // "  Slet" is disabled
  EXPECT_EQ(screen()[at(0)], open[at(0)]);
  EXPECT_EQ(screen()[at(1)], open[at(1)]);
  cs.session.move(kItemX, item_y(2));
  EXPECT_NE(screen()[at(2)], open[at(2)]);
}

TEST_F(Menus, ChoosingAnItemSendsTitleAndItemAndKeepsTheTitleSelected) {
  cs.session.move(kFileTitleX, kTitleY);
  cs.session.click(kItemX, item_y(2));
  auto m = cs.client.messages(MN_SELECTED);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][3], T_FILE);
  EXPECT_EQ(m[0][4], I_QUIT);
  EXPECT_EQ(gem::open_menu_title(), -1);
  EXPECT_TRUE(bar.tree[T_FILE].ob_state & SELECTED);
  const std::uint8_t inverted = pixel(kFileTitleX - 18, 3);
  cs.gem([&] { menu_tnormal(bar.tree, T_FILE, 1); });
  EXPECT_FALSE(bar.tree[T_FILE].ob_state & SELECTED);
  EXPECT_NE(pixel(kFileTitleX - 18, 3), inverted);
}

TEST_F(Menus, DisabledItemsAndTheBarBackgroundChooseNothing) {
  cs.session.move(kFileTitleX, kTitleY);
  cs.session.click(kItemX, item_y(1));
  cs.session.move(kFileTitleX, kTitleY);
  cs.session.click(400, 9); // the bar beside the titles
  EXPECT_EQ(gem::open_menu_title(), -1);
  EXPECT_TRUE(cs.client.messages().empty());
  EXPECT_FALSE(bar.tree[T_FILE].ob_state & SELECTED);
  // menu_ienable makes the item choosable.
  cs.gem([&] { menu_ienable(bar.tree, I_DELETE, 1); });
  cs.session.menu(" Fil ", "  Slet      ");
  auto m = cs.client.messages(MN_SELECTED);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][4], I_DELETE);
}

TEST_F(Menus, TheDeskMenuListsTheAccessoriesAfterItsFirstTwoItems) {
  WORD second = -1;
  cs.gem([&] { second = menu_register(cs.client.id, "  Kalender"); });
  EXPECT_EQ(second, 1);
  const auto items = gem::menu_items(T_DESK);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].object, I_ABOUT);
  EXPECT_EQ(items[1].object, I_SEP);
  EXPECT_EQ(items[2].text, "  Tilbeh\x9Br");
  EXPECT_EQ(items[2].desk_entry, 0);
  EXPECT_EQ(items[3].text, "  Kalender");
  EXPECT_EQ(items[3].rect.g_y, 19 + 48);
  // The box is cut to four rows: the screen below them is untouched.
  const auto before = screen();
  cs.session.move(kDeskTitleX, kTitleY);
  EXPECT_GT(changed(before, 19 + 48 + 8, 16, 144), 20); // the row of "  Kalender"
  EXPECT_EQ(changed(before, 19 + 64 + 6, 16, 144), 0);
  // Choosing an entry opens the accessory: AC_OPEN with the menu id in words 3 and 4.
  cs.session.click(60, 19 + 48 + 8);
  auto m = cs.client.messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][0], AC_OPEN);
  EXPECT_EQ(m[0][3], 1);
  EXPECT_EQ(m[0][4], 1);
  EXPECT_FALSE(bar.tree[T_DESK].ob_state & SELECTED);
  EXPECT_TRUE(screen() == before);
  // The tree itself is as the application made it.
  EXPECT_EQ(bar.tree[BOX_DESK].ob_height, 96);
  EXPECT_FALSE(bar.tree[I_ACC1].ob_flags & HIDETREE);
  EXPECT_STREQ(gem::desk_entries()[1].c_str(), "  Kalender");
}

TEST_F(Menus, TheHarnessFindsEntriesAndItemsByTheirText) {
  cs.session.desk("  Tilbehør");
  auto m = cs.client.messages(AC_OPEN);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][4], cs.client.menu_ids[0]);
  cs.forget();
  cs.session.menu("Fil", "Ny");
  ASSERT_EQ(cs.client.messages(MN_SELECTED).size(), 1u);
  EXPECT_THROW(cs.session.menu(" Fil ", "  Slet      "), harness::Error);
  EXPECT_THROW(cs.session.menu(" Fil ", "  Gem"), harness::Error);
  EXPECT_THROW(cs.session.desk("  Ingen"), harness::Error);
  EXPECT_EQ(gem::open_menu_title(), -1);
}

TEST_F(Menus, NoMoreThanSixEntriesAreRegistered) {
  std::vector<WORD> ids;
  cs.gem([&] {
    for (int i = 0; i < 6; ++i)
      ids.push_back(menu_register(cs.client.id, "  Mere"));
  });
  EXPECT_EQ(ids[4], 5);
  EXPECT_EQ(ids[5], -1);
  EXPECT_EQ(gem::desk_entries().size(), 6u);
}

TEST_F(Menus, CheckEnableAndTextChangeTheItems) {
  cs.gem([&] {
    menu_icheck(bar.tree, I_NEW, 1);
    menu_ienable(bar.tree, I_QUIT, 0);
    menu_text(bar.tree, I_NEW, "  Nyt kort");
  });
  EXPECT_TRUE(bar.tree[I_NEW].ob_state & CHECKED);
  EXPECT_TRUE(bar.tree[I_QUIT].ob_state & DISABLED);
  EXPECT_STREQ(bar.item_new, "  Nyt kort");
  const auto items = gem::menu_items(T_FILE);
  EXPECT_TRUE(items[0].checked);
  EXPECT_FALSE(items[2].enabled);
  cs.gem([&] {
    menu_icheck(bar.tree, I_NEW, 0);
    menu_ienable(bar.tree, I_QUIT, 1);
  });
  EXPECT_EQ(bar.tree[I_NEW].ob_state & CHECKED, 0);
  EXPECT_EQ(bar.tree[I_QUIT].ob_state & DISABLED, 0);
  // Bit 15 of the item asks for a title to be drawn at once: a disabled title looks grey.
  const auto before = screen();
  cs.gem([&] { menu_ienable(bar.tree, static_cast<WORD>(0x8000 | T_FILE), 0); });
  EXPECT_TRUE(bar.tree[T_FILE].ob_state & DISABLED);
  EXPECT_FALSE(screen() == before);
  cs.session.move(kFileTitleX, kTitleY); // and its menu no longer drops
  EXPECT_EQ(gem::open_menu_title(), -1);
}

TEST_F(Menus, TakingTheBarDownShowsTheDesktopsBar) {
  cs.gem([&] { menu_bar(bar.tree, 0); });
  EXPECT_EQ(cs.session.menu_bar(), gem::menu_bar_tree());
  EXPECT_NE(cs.session.menu_bar(), bar.tree);
  const auto titles = gem::menu_titles();
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0].text, " Desk ");
  // The accessories' entries are in the desktop's Desk menu too.
  cs.session.desk("  Tilbehør");
  EXPECT_EQ(cs.client.messages(AC_OPEN).size(), 1u);
}

// [SECTION] The desktop

TEST(Desktop, APatternedDesktopUnderItsOwnBar) {
  harness::Session session;
  // Every pixel of the desktop is one of two colours, alternating along a row.
  for (int x = 100; x < 104; ++x)
    EXPECT_NE(session.pixel(x, 200), session.pixel(x + 1, 200));
  EXPECT_EQ(session.pixel(300, 18), BLACK); // the line under the bar
  const auto titles = gem::menu_titles();
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0].text, " Desk ");
  EXPECT_EQ(titles[1].text, " Filer ");
  std::vector<std::string> items;
  for (const auto &i : gem::menu_items(titles[1].object))
    items.push_back(i.text);
  EXPECT_EQ(items.back(), "  Afslut");
  EXPECT_EQ(session.menu_bar_role(), "desktop");
}

TEST(Desktop, ItsAboutItemShowsAnAlert) {
  ClientSession cs;
  cs.start();
  cs.session.menu(" Desk ", "  Om Mirvo...");
  ASSERT_TRUE(cs.session.alert_up());
  cs.session.answer_alert(1);
  EXPECT_FALSE(cs.session.alert_up());
  EXPECT_EQ(cs.session.alerts().size(), 1u);
  EXPECT_TRUE(cs.client.messages().empty());
  EXPECT_FALSE(cs.session.finished());
}

TEST(Desktop, AfslutEndsTheProgram) {
  ClientSession cs;
  cs.start();
  cs.session.menu(" Filer ", "  Afslut");
  EXPECT_TRUE(cs.session.finished());
  EXPECT_TRUE(cs.session.ended_by_shutdown());
}

// Ending the program ends the application first: the accessory hears AC_CLOSE and gets
// to act on it (close its files, keep what was typed) before the program ends. The
// window's close button and the signals (a Quit event from the front end), Ctrl+Q and the
// desktop's "  Afslut" all end it that way.
TEST(Desktop, EveryWayOfEndingClosesTheApplicationFirst) {
  const std::vector<std::pair<const char *, std::function<void(harness::Session &)>>> ways = {
      {"Quit", [](harness::Session &s) { s.quit(); }},
      {"Ctrl+Q", [](harness::Session &s) { s.key(0x1011, 4); }},
      {"Afslut", [](harness::Session &s) { s.menu(" Filer ", "  Afslut"); }},
  };
  for (const auto &[name, end] : ways) {
    SCOPED_TRACE(name);
    ClientSession cs;
    cs.start();
    cs.gem([&] { wind_open(wind_create(NAME, 0, 19, 640, 461), 95, 60, 300, 200); });
    cs.forget();
    end(cs.session);
    EXPECT_TRUE(cs.session.finished());
    EXPECT_TRUE(cs.session.ended_by_shutdown());
    auto m = cs.client.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][0], AC_CLOSE);
    EXPECT_TRUE(cs.session.windows().empty());
  }
}

// While the program ends nothing waits for the user: a window drag under way ends where
// it is, and an alert that the accessory shows on AC_CLOSE is answered by its cancelling
// button at once.
TEST(Desktop, EndingDuringADragAndWithAnAlertOnTheWay) {
  harness::Session s;
  std::vector<WORD> answers;
  s.start([&] {
    appl_init();
    menu_register(1, "  Tilbeh\x9Br");
    WORD h = wind_create(NAME | MOVER, 0, 19, 640, 461);
    wind_open(h, 95, 60, 300, 200);
    WORD msg[8] = {};
    WORD ignored = 0;
    for (;;) {
      evnt_multi(MU_MESAG, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, 0, 0, &ignored, &ignored,
                 &ignored, &ignored, &ignored, &ignored);
      if (msg[0] == AC_CLOSE)
        answers.push_back(form_alert(1, "[3][Disken er fuld !][ OK | Fortryd ]"));
    }
  });
  s.press(150, 70); // the name bar: a drag of the window begins
  s.move(200, 120);
  s.quit();
  EXPECT_TRUE(s.finished());
  EXPECT_TRUE(s.ended_by_shutdown());
  EXPECT_EQ(answers, std::vector<WORD>{2});
}

// An accessory that takes no messages does not keep the program from ending.
TEST(Desktop, AfslutEndsAlsoWhenNoMessageIsTaken) {
  ClientSession cs;
  cs.client.flags = MU_KEYBD | MU_BUTTON;
  cs.start();
  cs.session.menu(" Filer ", "  Afslut");
  EXPECT_TRUE(cs.session.finished());
  EXPECT_TRUE(cs.session.ended_by_shutdown());
}

TEST(Desktop, EndingTheApplicationDeletesTheWindowsAndClosesTheAccessory) {
  ClientSession cs;
  cs.start();
  const std::vector<std::uint8_t> desk = vdi::screen().pixels;
  WORD h = 0;
  cs.gem([&] {
    h = wind_create(NAME, 0, 19, 640, 461);
    wind_open(h, 95, 60, 300, 200);
    wind_open(wind_create(NAME, 0, 19, 640, 461), 200, 100, 300, 200);
  });
  cs.forget();
  cs.session.menu(" Filer ", "  Luk alle vinduer");
  EXPECT_TRUE(cs.session.windows().empty());
  auto m = cs.client.messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][0], AC_CLOSE);
  EXPECT_EQ(m[0][3], cs.client.menu_ids[0]);
  EXPECT_EQ(wind_get(h, WF_CURRXYWH, nullptr, nullptr, nullptr, nullptr), 0); // gone
  EXPECT_EQ(cs.session.pixel(300, 150), desk[150 * 640 + 300]);
  EXPECT_FALSE(cs.session.finished());
}

// The desktop's bar is up at the start and whenever no accessory bar is; once the
// accessory has put a bar up, neither a click on the desktop nor closing its windows
// brings the desktop's bar back, which would offer to close everything without asking.
TEST(Desktop, ItsBarIsUpOnlyWhileNoAccessoryBarIs) {
  ClientSession cs;
  TestBar bar;
  cs.start();
  EXPECT_EQ(cs.session.menu_bar_role(), "desktop");
  WORD h = 0;
  cs.gem([&] {
    menu_bar(bar.tree, 1);
    h = wind_create(NAME | CLOSER, 0, 19, 640, 461);
    wind_open(h, 95, 60, 300, 200);
  });
  cs.session.click(500, 400); // the desktop
  EXPECT_EQ(cs.session.menu_bar(), bar.tree);
  cs.gem([&] {
    wind_close(h);
    wind_delete(h);
  });
  cs.session.click(500, 400);
  EXPECT_EQ(cs.session.menu_bar(), bar.tree);
  cs.gem([&] { menu_bar(bar.tree, 0); });
  EXPECT_EQ(cs.session.menu_bar_role(), "desktop");
}

} // namespace

// Windows: rectangle lists, wind_calc, the window limit, the messages of every gadget,
// and what closing, moving and topping ask to be redrawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "tests/gem/aes_client.h"

namespace {

using aes_test::ClientSession;

// Checks window geometry, visible rectangle lists, gadget messages and redraw requests. Tests
// create and open windows, then either read their state back with wind_get or work the mouse
// through the harness and inspect what the client recorded. The Gadgets fixture's client leaves
// requests unanswered, so its windows stay put; the Redraws client carries them out and paints
// red. Recorded events are forgotten before the action under test, so the counts belong to that
// action alone. Expected numbers mostly follow from a one-pixel border and 18 pixels for a gadget
// row or column.
constexpr WORD kAllGadgets = NAME | CLOSER | FULLER | MOVER | SIZER | UPARROW | DNARROW | VSLIDE |
                             LFARROW | RTARROW | HSLIDE;
// The 640 by 480 screen less the 19 rows of the menu bar: 480 - 19 = 461.
constexpr GRECT kDesk{0, 19, 640, 461};

// The right and bottom edges are exclusive: a rectangle at x 31 with width 200 ends at pixel 230,
// and 231 belongs to its neighbour.
bool inside(const GRECT &r, int x, int y) {
  return x >= r.g_x && y >= r.g_y && x < r.g_x + r.g_w && y < r.g_y + r.g_h;
}

// The handle must belong to an existing window, since the result of wind_get is not checked here.
GRECT work_of(WORD handle) {
  GRECT r;
  wind_get(handle, WF_WORKXYWH, &r.g_x, &r.g_y, &r.g_w, &r.g_h);
  return r;
}

// Walks the list as an application does when it redraws: WF_FIRSTXYWH starts it, WF_NEXTXYWH goes
// on, and a rectangle without width or height ends it. A window with nothing visible gives an
// empty vector.
std::vector<GRECT> rect_list(WORD handle) {
  std::vector<GRECT> out;
  GRECT r;
  wind_get(handle, WF_FIRSTXYWH, &r.g_x, &r.g_y, &r.g_w, &r.g_h);
  // The guard stops a list that never ends from hanging the test.
  for (int guard = 0; r.g_w && r.g_h && guard < 1000; ++guard) {
    out.push_back(r);
    wind_get(handle, WF_NEXTXYWH, &r.g_x, &r.g_y, &r.g_w, &r.g_h);
  }
  return out;
}

// [SECTION] Rectangle lists

struct Arrangement {
  const char *what;
  // The order matters: windows are opened in this order, so a later one lies above an earlier one.
  std::vector<GRECT> windows; // outer rectangles, bottom to top
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Arrangement. It makes a failing parameter print its description.
void PrintTo(const Arrangement &a, std::ostream *os) {
  *os << a.what;
}

class RectangleLists : public ::testing::TestWithParam<Arrangement> {};

// For every window: the pieces never overlap, and together they cover exactly the pixels
// of its work area that are on the desktop and under no window above it.
TEST_P(RectangleLists, CoverTheVisibleWorkAreaExactlyOnce) {
  harness::Session session;
  const Arrangement &a = GetParam();
  std::vector<WORD> handles;
  for (const GRECT &r : a.windows) {
    // These gadgets make the work area smaller than the outer rectangle, so the test can tell the
    // two apart: a window shows only in its work area but hides others with its whole outer
    // rectangle.
    WORD h = wind_create(NAME | CLOSER | MOVER | UPARROW | DNARROW | VSLIDE, 0, 19, 640, 461);
    ASSERT_GT(h, 0);
    wind_open(h, r.g_x, r.g_y, r.g_w, r.g_h);
    handles.push_back(h);
  }
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const GRECT work = work_of(handles[i]);
    const std::vector<GRECT> list = rect_list(handles[i]);
    // One counter for each screen pixel, raised by each piece that covers it.
    std::vector<int> count(640 * 480, 0);
    // The loops clip a piece to the screen only to keep the index within count. A piece that
    // leaves the screen is still reported by the corner checks further down.
    for (const GRECT &piece : list)
      for (int y = std::max<int>(piece.g_y, 0); y < std::min(piece.g_y + piece.g_h, 480); ++y)
        for (int x = std::max<int>(piece.g_x, 0); x < std::min(piece.g_x + piece.g_w, 640); ++x)
          ++count[static_cast<std::size_t>(y * 640 + x)];
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        bool visible = inside(work, x, y) && inside(kDesk, x, y);
        // Only windows opened later can cover window i.
        for (std::size_t j = i + 1; j < a.windows.size(); ++j)
          if (inside(a.windows[j], x, y)) visible = false;
        // One comparison finds both kinds of error: a count of 2 means overlapping pieces, and 0
        // on a visible pixel means a gap.
        if (count[static_cast<std::size_t>(y * 640 + x)] != (visible ? 1 : 0)) ++wrong;
      }
    // Errors are summed for the window, since an expectation for each of the 307200 pixels could
    // flood the output.
    EXPECT_EQ(wrong, 0) << a.what << ", window " << i << " (" << list.size() << " pieces)";
    // Every piece lies on the screen and inside the work area.
    for (const GRECT &piece : list) {
      // If the first and the last pixel of a piece lie inside a rectangle, the whole piece does.
      // The last pixel is at x + w - 1, because x + w is already outside.
      EXPECT_TRUE(inside(work, piece.g_x, piece.g_y) &&
                  inside(work, piece.g_x + piece.g_w - 1, piece.g_y + piece.g_h - 1))
          << a.what;
      EXPECT_TRUE(inside(kDesk, piece.g_x, piece.g_y) &&
                  inside(kDesk, piece.g_x + piece.g_w - 1, piece.g_y + piece.g_h - 1))
          << a.what;
    }
  }
}

// The cases include the borderline ones: "fully covered" must give its lower window an empty list,
// and "side by side" has windows that touch at x = 231 without sharing a pixel. Tests are named by
// index because GoogleTest names cannot hold the spaces in the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Arrangements, RectangleLists,
    ::testing::Values(Arrangement{"one window", {{95, 60, 300, 200}}},
                      Arrangement{"corner overlap", {{95, 60, 300, 200}, {250, 150, 300, 200}}},
                      Arrangement{"a hole in the middle",
                                  {{31, 40, 500, 400}, {150, 150, 100, 80}}},
                      Arrangement{"fully covered", {{150, 150, 100, 80}, {31, 40, 500, 400}}},
                      Arrangement{"side by side", {{31, 40, 200, 200}, {231, 40, 200, 200}}},
                      Arrangement{"off the right and bottom", {{500, 400, 300, 200}}},
                      Arrangement{"off the left", {{-60, 100, 200, 150}}},
                      Arrangement{"above the desktop's top", {{95, 5, 300, 200}}},
                      Arrangement{"three in a cross",
                                  {{31, 150, 500, 100}, {200, 40, 100, 400}, {100, 180, 400, 40}}},
                      Arrangement{"a strip across",
                                  {{95, 60, 300, 300}, {31, 150, 500, 40}, {120, 90, 60, 300}}}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

// The one uncovered window has a single piece, 300 less two border pixels wide. Asking for the
// next piece after the end must keep giving an empty rectangle.
TEST(RectangleListsEnd, EndWithAnEmptyRectangleAndRestartOnFirst) {
  harness::Session session;
  WORD h = wind_create(NAME, 0, 19, 640, 461);
  wind_open(h, 95, 60, 300, 200);
  GRECT r;
  wind_get(h, WF_FIRSTXYWH, &r.g_x, &r.g_y, &r.g_w, &r.g_h);
  EXPECT_EQ(r.g_w, 298);
  wind_get(h, WF_NEXTXYWH, &r.g_x, &r.g_y, &r.g_w, &r.g_h);
  EXPECT_EQ(r.g_w, 0);
  EXPECT_EQ(r.g_h, 0);
  wind_get(h, WF_NEXTXYWH, &r.g_x, &r.g_y, &r.g_w, &r.g_h);
  EXPECT_EQ(r.g_w, 0);
  wind_get(h, WF_FIRSTXYWH, &r.g_x, &r.g_y, &r.g_w, &r.g_h);
  EXPECT_EQ(r.g_w, 298);
  // A window that is created but not open has nothing visible.
  WORD closed = wind_create(NAME, 0, 19, 640, 461);
  wind_get(closed, WF_FIRSTXYWH, &r.g_x, &r.g_y, &r.g_w, &r.g_h);
  EXPECT_EQ(r.g_w, 0);
}

// [SECTION] wind_calc, wind_get, the window limit

TEST(WindowGeometry, WindCalcAddsTheGadgetRowsAndColumns) {
  // A name bar or info line takes 18 rows at the top: with both, y is 50 + 1 + 18 + 18 = 87 and
  // the height is 200 - 2 - 36 = 162. The sizer takes both a column and a row, so it leaves 280 by
  // 180.
  struct Case {
    WORD kind;
    GRECT work; // for the outer rectangle (100, 50, 300, 200)
  } cases[] = {
      {0, {101, 51, 298, 198}},      {NAME | CLOSER | MOVER, {101, 69, 298, 180}},
      {0x0FCB, {101, 69, 280, 162}}, {NAME | INFO, {101, 87, 298, 162}},
      {SIZER, {101, 51, 280, 180}},  {UPARROW, {101, 51, 280, 198}},
      {HSLIDE, {101, 51, 298, 180}},
  };
  for (const Case &c : cases) {
    WORD x, y, w, h;
    wind_calc(WC_WORK, c.kind, 100, 50, 300, 200, &x, &y, &w, &h);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((GRECT{x, y, w, h}.g_x), c.work.g_x) << c.kind;
    EXPECT_EQ(y, c.work.g_y) << c.kind;
    EXPECT_EQ(w, c.work.g_w) << c.kind;
    EXPECT_EQ(h, c.work.g_h) << c.kind;
    WORD bx, by, bw, bh;
    // Turning the work area back into a border must give the starting rectangle, so the two
    // directions have to change together.
    wind_calc(WC_BORDER, c.kind, x, y, w, h, &bx, &by, &bw, &bh);
    EXPECT_EQ(bx, 100);
    EXPECT_EQ(by, 50);
    EXPECT_EQ(bw, 300);
    EXPECT_EQ(bh, 200);
  }
}

TEST(WindowGeometry, WindGetReportsTheDesktopTopAndRectangles) {
  harness::Session session;
  GRECT d;
  wind_get(0, WF_WORKXYWH, &d.g_x, &d.g_y, &d.g_w, &d.g_h);
  EXPECT_EQ(d.g_x, 0);
  EXPECT_EQ(d.g_y, 19);
  EXPECT_EQ(d.g_w, 640);
  EXPECT_EQ(d.g_h, 461);
  // With no window open, the top window is reported as 0, the desktop's own handle.
  WORD top = -1, dummy;
  wind_get(0, WF_TOP, &top, &dummy, &dummy, &dummy);
  EXPECT_EQ(top, 0);

  // The rectangle given here is the full size, which WF_FULLXYWH reports even before the window is
  // opened at a smaller size.
  WORD h = wind_create(0x0FCB, 15, 19, 625, 461);
  GRECT full;
  wind_get(h, WF_FULLXYWH, &full.g_x, &full.g_y, &full.g_w, &full.g_h);
  EXPECT_EQ(full.g_x, 15);
  EXPECT_EQ(full.g_w, 625);
  wind_open(h, 47, 40, 300, 200);
  wind_get(0, WF_TOP, &top, &dummy, &dummy, &dummy);
  EXPECT_EQ(top, h);
  GRECT cur, work;
  wind_get(h, WF_CURRXYWH, &cur.g_x, &cur.g_y, &cur.g_w, &cur.g_h);
  wind_get(h, WF_WORKXYWH, &work.g_x, &work.g_y, &work.g_w, &work.g_h);
  EXPECT_EQ(cur.g_x, 47);
  EXPECT_EQ(cur.g_h, 200);
  EXPECT_EQ(work.g_x, 48);
  EXPECT_EQ(work.g_y, 59);
  // 300 less two border pixels and the 18-pixel column; the height loses the border, the name bar
  // and the bottom row: 200 - 2 - 36 = 162.
  EXPECT_EQ(work.g_w, 280);
  EXPECT_EQ(work.g_h, 162);
  WORD v;
  // Slider positions end at 1000, so 1200 is cut to that.
  wind_set(h, WF_VSLIDE, 1200, 0, 0, 0);
  wind_get(h, WF_VSLIDE, &v, &dummy, &dummy, &dummy);
  EXPECT_EQ(v, 1000);
  wind_set(h, WF_HSLSIZE, 1000, 0, 0, 0);
  wind_get(h, WF_HSLSIZE, &v, &dummy, &dummy, &dummy);
  EXPECT_EQ(v, 1000);
  EXPECT_EQ(wind_get(5, WF_CURRXYWH, &v, &dummy, &dummy, &dummy), 0);
}

TEST(WindowGeometry, NameAndInfoShowInTheFrame) {
  harness::Session session;
  // Classic GEM keeps the pointer it gets with WF_NAME, so the text must outlive the window;
  // static storage takes care of that.
  static char name[] = " Navnet ";
  WORD h = wind_create(NAME | CLOSER | MOVER, 0, 19, 640, 461);
  wind_set(h, WF_NAME, name);
  wind_open(h, 95, 60, 300, 200);
  ASSERT_EQ(session.windows().size(), 1u);
  EXPECT_EQ(session.windows()[0].title, " Navnet ");
  // The title stands centred in the name bar, black on white cells.
  int black = 0;
  // Looks at the middle third of the name bar, leaving out the rows at its top and bottom edges so
  // that the frame's lines do not count as text.
  for (int x = 95 + 100; x < 95 + 200; ++x)
    for (int y = 62; y < 77; ++y)
      black += session.pixel(x, y) == BLACK;
  EXPECT_GT(black, 40);
}

TEST(WindowLimit, CreateFailsWhenEveryWindowIsInUse) {
  // Two different limits show that the number comes from the options.
  for (int limit : {7, 2}) {
    harness::Options options;
    options.max_windows = limit;
    harness::Session session(options);
    std::vector<WORD> handles;
    for (int i = 0; i < limit; ++i) {
      // The windows are never opened: creating one is enough to use up a place.
      WORD h = wind_create(NAME, 0, 19, 640, 461);
      ASSERT_GT(h, 0) << limit;
      handles.push_back(h);
    }
    EXPECT_EQ(wind_create(NAME, 0, 19, 640, 461), -1) << limit;
    // A deleted window's handle is free again.
    wind_delete(handles[0]);
    EXPECT_EQ(wind_create(NAME, 0, 19, 640, 461), handles[0]);
    // Deleting a handle that is not in use returns 0.
    EXPECT_EQ(wind_delete(99), 0);
  }
}

// [SECTION] Gadgets

class Gadgets : public ::testing::Test {
protected:
  ClientSession cs;
  WORD h = 0, below = 0;
  // Mouse positions in these tests are worked out from this rectangle, so changing it means
  // changing the literal coordinates too.
  static constexpr GRECT kOuter{100, 60, 300, 200};

  void SetUp() override {
    // The client only records requests. A close, move or size request therefore leaves the window
    // as it was, and the next click in a table still meets the same frame.
    cs.client.obey = false;
    cs.start();
    cs.gem([&] {
      below = wind_create(NAME | MOVER, 0, 19, 640, 461);
      wind_open(below, 420, 300, 200, 150);
      h = wind_create(kAllGadgets, 0, 19, 640, 461);
      // Size 200 and position 500 put a fifth-length elevator in the middle of its track, leaving
      // free track on both sides for the page clicks and room to drag either way.
      wind_set(h, WF_VSLSIZE, 200, 0, 0, 0);
      wind_set(h, WF_VSLIDE, 500, 0, 0, 0);
      wind_set(h, WF_HSLSIZE, 200, 0, 0, 0);
      wind_set(h, WF_HSLIDE, 500, 0, 0, 0);
      wind_open(h, kOuter.g_x, kOuter.g_y, kOuter.g_w, kOuter.g_h);
    });
    cs.forget();
  }
};

// One click on each part of the frame and the one message it brings.
TEST_F(Gadgets, EachClickSendsItsMessage) {
  // Ten pixels in from the edge is about the middle of the 18-pixel column: 100 + 300 - 10 = 390.
  const int right = kOuter.g_x + kOuter.g_w - 10;  // the column of vertical gadgets
  const int bottom = kOuter.g_y + kOuter.g_h - 10; // the row of horizontal gadgets
  struct Case {
    const char *part;
    int x, y;
    // Compared only for WM_ARROWED; the zeros of the other rows are placeholders.
    WORD type, word4;
  } cases[] = {
      {"closer", 109, 69, WM_CLOSED, 0},
      {"fuller", right, 69, WM_FULLED, 0},
      {"up arrow", right, 60 + 18 + 9, WM_ARROWED, WA_UPLINE},
      {"down arrow", right, bottom - 18, WM_ARROWED, WA_DNLINE},
      {"track above the elevator", right, 100, WM_ARROWED, WA_UPPAGE},
      {"track below the elevator", right, 215, WM_ARROWED, WA_DNPAGE},
      {"left arrow", 109, bottom, WM_ARROWED, WA_LFLINE},
      {"right arrow", right - 18, bottom, WM_ARROWED, WA_RTLINE},
      {"track left of the elevator", 125, bottom, WM_ARROWED, WA_LFPAGE},
      {"track right of the elevator", 350, bottom, WM_ARROWED, WA_RTPAGE},
  };
  for (const Case &c : cases) {
    cs.forget();
    cs.session.click(c.x, c.y);
    auto m = cs.client.messages();
    ASSERT_EQ(m.size(), 1u) << c.part;
    EXPECT_EQ(m[0][0], c.type) << c.part;
    EXPECT_EQ(m[0][3], h) << c.part;
    if (c.type == WM_ARROWED) {
      EXPECT_EQ(m[0][4], c.word4) << c.part;
    }
  }
  // The name bar, the work area and the sizer's corner send nothing on a plain click.
  cs.forget();
  cs.session.click(250, 69);
  // This point lies in both the gadget column and the bottom row, which is the sizer's corner.
  cs.session.click(right, bottom);
  EXPECT_TRUE(cs.client.messages().empty());
}

TEST_F(Gadgets, ClickInTheWorkAreaIsTheApplicationsButton) {
  cs.session.click(250, 150);
  ASSERT_EQ(cs.client.got.size(), 1u);
  const auto &r = cs.client.got[0];
  EXPECT_EQ(r.mask, MU_BUTTON);
  EXPECT_EQ(r.mx, 250);
  EXPECT_EQ(r.my, 150);
  EXPECT_EQ(r.clicks, 1);
  // The desktop's clicks are not the application's.
  cs.forget();
  cs.session.click(20, 400);
  EXPECT_TRUE(cs.client.got.empty());
}

TEST_F(Gadgets, AClickAnywhereOnAWindowBelowTopsIt) {
  // One point in the name bar, one in the work area and one near the lower right corner. None of
  // them is covered by the top window.
  for (auto [x, y] : {std::pair{500, 309}, {500, 400}, {601, 440}}) {
    cs.forget();
    cs.session.click(x, y);
    auto m = cs.client.messages();
    ASSERT_EQ(m.size(), 1u) << x << "," << y;
    EXPECT_EQ(m[0][0], WM_TOPPED);
    EXPECT_EQ(m[0][3], below);
    EXPECT_TRUE(cs.client.got[0].mask == MU_MESAG); // no button event with it
  }
  EXPECT_EQ(cs.session.top_window(), h); // the AES itself tops nothing
}

TEST_F(Gadgets, DraggingTheNameBarMovesTheOutline) {
  // The mouse goes 40 right and 30 down, so the corner goes from (100, 60) to (140, 90) and the
  // size stays.
  cs.session.drag(250, 69, 290, 99);
  auto m = cs.client.messages(WM_MOVED);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][3], h);
  EXPECT_EQ(m[0][4], 140);
  EXPECT_EQ(m[0][5], 90);
  EXPECT_EQ(m[0][6], 300);
  EXPECT_EQ(m[0][7], 200);
  // The name bar cannot go under the menu bar.
  cs.forget();
  // Following the mouse would put the window at y = 60 - 69 = -9; it is held at 19, the desktop's
  // first row.
  cs.session.drag(250, 69, 250, 0);
  m = cs.client.messages(WM_MOVED);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][5], 19);
}

TEST_F(Gadgets, TheMovingOutlineIsShownAndRemoved) {
  const std::vector<std::uint8_t> before = vdi::screen().pixels;
  cs.session.press(250, 69);
  // The mouse has gone down 200 pixels, so the outline's top is at 60 + 200.
  cs.session.move(250, 269); // the outline's top edge now runs along y = 260
  int changed = 0;
  for (int x = 110; x < 390; ++x)
    changed += cs.session.pixel(x, 260) != before[260 * 640 + x];
  EXPECT_GT(changed, 50);
  cs.session.release(250, 269);
  EXPECT_EQ(cs.client.messages(WM_MOVED).size(), 1u);
  EXPECT_TRUE(vdi::screen().pixels == before); // nothing moved until the application does it
}

TEST_F(Gadgets, DraggingTheElevatorSendsTheNewPosition) {
  const int right = kOuter.g_x + kOuter.g_w - 10;
  struct Case {
    int to_y;
    // Dragging past either end gives exactly 0 or 1000. The middle case moves 26 pixels over a
    // free travel of about 101, which adds some 257 to the starting 500; the range allows for
    // rounding.
    int low, high; // accepted range of the position
  } cases[] = {{0, 0, 0}, {479, 1000, 1000}, {159 + 26, 740, 760}};
  for (const Case &c : cases) {
    cs.forget();
    cs.session.drag(right, 159, right, c.to_y);
    auto m = cs.client.messages(WM_VSLID);
    ASSERT_EQ(m.size(), 1u) << c.to_y;
    EXPECT_GE(m[0][4], c.low) << c.to_y;
    EXPECT_LE(m[0][4], c.high) << c.to_y;
  }
  cs.forget();
  cs.session.drag(240, 250, 0, 250);
  auto m = cs.client.messages(WM_HSLID);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][4], 0);
  // A press and release without moving is no change.
  cs.forget();
  cs.session.click(right, 159);
  EXPECT_TRUE(cs.client.messages().empty());
}

TEST_F(Gadgets, TheSizerSendsTheNewSize) {
  const int right = kOuter.g_x + kOuter.g_w - 10, bottom = kOuter.g_y + kOuter.g_h - 10;
  // Only the lower right corner moves: 300 + 50 = 350 wide and 200 - 40 = 160 high, with x and y
  // unchanged.
  cs.session.drag(right, bottom, right + 50, bottom - 40);
  auto m = cs.client.messages(WM_SIZED);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][4], 100);
  EXPECT_EQ(m[0][5], 60);
  EXPECT_EQ(m[0][6], 350);
  EXPECT_EQ(m[0][7], 160);
}

TEST_F(Gadgets, ReleasingOutsideTheCloserCancelsIt) {
  // The closer acts on the release, not on the press, so letting go elsewhere sends no message.
  cs.session.press(109, 69);
  cs.session.move(200, 200);
  cs.session.release(200, 200);
  EXPECT_TRUE(cs.client.messages().empty());
}

TEST_F(Gadgets, AHeldArrowRepeatsUntilReleased) {
  const int right = kOuter.g_x + kOuter.g_w - 10;
  cs.session.press(right, 87);
  // The first step comes with the press itself, before any repeat delay.
  EXPECT_EQ(cs.client.messages(WM_ARROWED).size(), 1u);
  cs.session.wait_ms(1000);
  const std::size_t held = cs.client.messages(WM_ARROWED).size();
  // A loose lower bound, so the test does not depend on the exact repeat rate.
  EXPECT_GE(held, 5u);
  for (const auto &m : cs.client.messages(WM_ARROWED))
    EXPECT_EQ(m[4], WA_UPLINE);
  cs.session.release(right, 87);
  cs.session.wait_ms(1000);
  EXPECT_EQ(cs.client.messages(WM_ARROWED).size(), held);
}

// [SECTION] Topping and redrawing

class Redraws : public ::testing::Test {
protected:
  ClientSession cs;
  WORD a = 0, b = 0;
  static constexpr GRECT kA{95, 60, 300, 200}, kB{250, 150, 300, 200};

  void SetUp() override {
    // Red marks what the client has painted, so a pixel check can tell a carried-out redraw from
    // the desktop's pattern.
    cs.client.paint_colour = RED;
    cs.start();
    cs.gem([&] {
      a = wind_create(NAME | CLOSER | MOVER, 0, 19, 640, 461);
      wind_open(a, kA.g_x, kA.g_y, kA.g_w, kA.g_h);
      // B is opened last and so covers A's lower right part, from (250, 150) on.
      b = wind_create(NAME | CLOSER | MOVER, 0, 19, 640, 461);
      wind_open(b, kB.g_x, kB.g_y, kB.g_w, kB.g_h);
    });
    cs.forget();
  }

  // Word 3 of a message is the window's handle; words 4 to 7 hold the rectangle to redraw.
  std::vector<std::array<WORD, 8>> redraws_of(WORD handle) {
    std::vector<std::array<WORD, 8>> out;
    for (const auto &m : cs.client.messages(WM_REDRAW))
      if (m[3] == handle) out.push_back(m);
    return out;
  }
};

TEST_F(Redraws, OpeningAsksForTheWholeWorkArea) {
  WORD c = 0;
  cs.gem([&] {
    c = wind_create(NAME, 0, 19, 640, 461);
    wind_open(c, 31, 300, 200, 100);
  });
  auto m = redraws_of(c);
  ASSERT_EQ(m.size(), 1u);
  // The border and the name bar come off the outer rectangle: 31 + 1, 300 + 19, 200 - 2 and 100 -
  // 20.
  EXPECT_EQ(m[0][4], 32);
  EXPECT_EQ(m[0][5], 319);
  EXPECT_EQ(m[0][6], 198);
  EXPECT_EQ(m[0][7], 80);
  EXPECT_EQ(cs.session.pixel(100, 350), RED); // the client drew it
}

TEST_F(Redraws, ClosingUncoversTheWindowBelowAndTheDesktop) {
  cs.session.click(kB.g_x + 9, kB.g_y + 9); // B's closer: the client closes B
  ASSERT_EQ(cs.session.windows().size(), 1u);
  EXPECT_EQ(cs.session.top_window(), a);
  auto newtop = cs.client.messages(WM_NEWTOP);
  ASSERT_EQ(newtop.size(), 1u);
  EXPECT_EQ(newtop[0][3], a);
  auto m = redraws_of(a);
  ASSERT_EQ(m.size(), 1u);
  // A's work area (96, 79, 298, 180) met by B's outer rectangle.
  EXPECT_EQ(m[0][4], 250);
  EXPECT_EQ(m[0][5], 150);
  // A's work area ends at x = 96 + 298 = 394 and y = 79 + 180 = 259, which leaves 394 - 250 = 144
  // by 259 - 150 = 109.
  EXPECT_EQ(m[0][6], 144);
  EXPECT_EQ(m[0][7], 109);
  EXPECT_EQ(cs.session.pixel(300, 200), RED);
  // Where B stood outside A the desktop's pattern is back: both of its colours show.
  std::set<int> colours;
  // Several neighbouring pixels are needed, as the pattern changes colour along a row. This
  // stretch lay under B but not under A.
  for (int x = 450; x < 460; ++x)
    colours.insert(cs.session.pixel(x, 300));
  EXPECT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours.count(RED), 0u);
}

TEST_F(Redraws, MovingAsksForTheUncoveredPartAndTheNewPlace) {
  // B's new outer corner is (330, 250), which still covers a small corner of A. A's message
  // nevertheless names the whole formerly covered rectangle, so a client has to clip its drawing
  // to the rectangle list.
  cs.session.drag(kB.g_x + 150, kB.g_y + 9, kB.g_x + 150 + 80, kB.g_y + 9 + 100);
  auto ma = redraws_of(a);
  auto mb = redraws_of(b);
  ASSERT_EQ(ma.size(), 1u);
  ASSERT_EQ(mb.size(), 1u);
  // A gets the part of its work area that B covered before.
  EXPECT_EQ(ma[0][4], 250);
  EXPECT_EQ(ma[0][5], 150);
  EXPECT_EQ(ma[0][6], 144);
  EXPECT_EQ(ma[0][7], 109);
  // B is asked for its whole work area at the new place.
  EXPECT_EQ(mb[0][4], 331);
  EXPECT_EQ(mb[0][5], 269);
  EXPECT_EQ(mb[0][6], 298);
  EXPECT_EQ(mb[0][7], 180);
  EXPECT_EQ(cs.session.pixel(300, 200), RED);
}

TEST_F(Redraws, ToppingAsksOnlyForWhatWasCovered) {
  cs.session.click(150, 120); // A's visible work area
  auto topped = cs.client.messages(WM_TOPPED);
  ASSERT_EQ(topped.size(), 1u);
  EXPECT_EQ(topped[0][3], a);
  EXPECT_EQ(cs.session.top_window(), a);
  auto m = redraws_of(a);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][4], 250);
  EXPECT_EQ(m[0][5], 150);
  EXPECT_EQ(m[0][6], 144);
  EXPECT_EQ(m[0][7], 109);
  // B only lost visible area, so there is nothing for it to draw.
  EXPECT_TRUE(redraws_of(b).empty());
  // Topping the top window again asks for nothing.
  cs.forget();
  cs.gem([&] { wind_set(a, WF_TOP, 0, 0, 0, 0); });
  EXPECT_TRUE(cs.client.messages().empty());
}

TEST_F(Redraws, OnlyTheTopWindowsNameBarIsPatterned) {
  // Samples a patch to the right of the closer, near the top of the name bar. More than one colour
  // there counts as a pattern.
  auto patterned = [&](const GRECT &outer) {
    std::set<int> colours;
    for (int x = outer.g_x + 30; x < outer.g_x + 60; ++x)
      for (int y = outer.g_y + 3; y < outer.g_y + 8; ++y)
        colours.insert(cs.session.pixel(x, y));
    return colours.size() > 1;
  };
  EXPECT_TRUE(patterned(kB));
  EXPECT_FALSE(patterned(kA));
  cs.session.click(150, 120);
  EXPECT_TRUE(patterned(kA));
  EXPECT_FALSE(patterned(kB));
}

TEST_F(Redraws, RedrawUnderAsksEveryWindowThatMeetsTheArea) {
  // The area reaches from (200, 100) to (299, 199) and meets both windows.
  cs.gem([&] { gem::redraw_under(GRECT{200, 100, 100, 100}); });
  auto ma = redraws_of(a);
  auto mb = redraws_of(b);
  ASSERT_EQ(ma.size(), 1u);
  ASSERT_EQ(mb.size(), 1u);
  EXPECT_EQ(ma[0][4], 200);
  EXPECT_EQ(ma[0][5], 100);
  // Only A's part not under B.
  EXPECT_EQ(ma[0][6], 100);
  // What A shows here is L-shaped, since B covers the corner from (250, 150). A single rectangle
  // around that L is still the full 100 by 100.
  EXPECT_EQ(ma[0][7], 100);
  EXPECT_EQ(mb[0][4], 251);
  EXPECT_EQ(mb[0][5], 169);
  // B's work area starts at (251, 169), so 300 - 251 = 49 columns and 200 - 169 = 31 rows of the
  // area fall inside it.
  EXPECT_EQ(mb[0][6], 49);
  EXPECT_EQ(mb[0][7], 31);
}

} // namespace

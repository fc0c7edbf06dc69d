// The real SDL window under Xvfb, driven by real X input events (xdotool): the Desk menu's
// "  Duzaveze" opens the calendar, and the window shows exactly what the headless runner
// renders for the same steps.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/gem/aes.h"
#include "platform/gem/aes/inspect.h"
#include "platform/gem/screen.h"
#include "platform/gem/vdi.h"
#include "tests/host/program.h"
#include "tests/host/screenshots.h"
#include "tests/host/x_display.h"
#include "tests/support/harness.h"

namespace {

using hosttest::differing_pixels;
using hosttest::read_rgb;
using hosttest::Result;
using hosttest::Rgb;
using hosttest::TempDir;

constexpr const char *kClock = "1990-05-17 10:15:00";

// "NAME ... at X Y W H" from print-screen: the centre of the rectangle.
bool centre_of(const std::string &out, const std::string &prefix, int &cx, int &cy) {
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    int x, y, w, h;
    const auto at = line.rfind(" at ");
    if (at == std::string::npos ||
        std::sscanf(line.c_str() + at, " at %d %d %d %d", &x, &y, &w, &h) != 4)
      return false;
    cx = x + w / 2;
    cy = y + h / 2;
    return true;
  }
  return false;
}

class RealWindow : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *tool : {"Xvfb", "xdotool", "import"})
      if (!hosttest::on_path(tool))
        GTEST_SKIP() << tool << " is not installed (packages xvfb, xdotool, imagemagick)";
    if (hosttest::mirvo_binary().empty()) GTEST_SKIP() << "built without MIRVO_BINARY";
  }

  // Takes screenshots until the window at (x, y) shows `expected`, or the time is up.
  long wait_for_picture(const Rgb &expected, int x, int y, const std::string &name) {
    const auto shot = dir.path() / (name + "-window.png");
    long differ = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      Rgb picture;
      if (display_->screenshot(shot, picture)) {
        differ = differing_pixels(expected, picture, x, y);
        if (differ == 0) return 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Kept for a look: the screenshot beside the test's working folder.
    std::error_code ec;
    std::filesystem::copy_file(
        shot, std::filesystem::current_path() / ("window_e2e-" + name + "-ACTUAL.png"),
        std::filesystem::copy_options::overwrite_existing, ec);
    return differ;
  }

  // The window at (x, y) as it is on the screen now; empty when no screenshot was had.
  Rgb window_now(int x, int y) {
    const auto shot = dir.path() / "now.png";
    Rgb picture;
    if (!display_->screenshot(shot, picture)) return {};
    return hosttest::crop(picture, x, y, vdi::kScreenW, vdi::kScreenH);
  }

  // Takes screenshots until the window at (x, y) differs from `before`: the program has
  // answered what was done since. False when the time is up.
  bool wait_for_change(const Rgb &before, int x, int y) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      const Rgb now = window_now(x, y);
      if (!now.bytes.empty() && now.bytes != before.bytes) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // An X server of our own, on a display it picks; env gets its DISPLAY.
  bool start_x() {
    display_ = std::make_unique<hosttest::XDisplay>(dir.path() / "xvfb.log");
    env = display_->env();
    return display_->up();
  }

  // A window manager on the X server; nullptr when there is none.
  std::unique_ptr<hosttest::Background> start_wm(const std::string &name) {
    return display_->start_wm(dir.path() / ("openbox-" + name + ".log"));
  }

  // The program's window by its title: its id and where it is on the X screen.
  // Tried until the window is mapped and placed (a window that is still being set up
  // can make a query fail).
  bool find_window(std::string &id, int &x, int &y, int &w, int &h) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      if (place_of_window(id, x, y, w, h)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }

  bool place_of_window(std::string &id, int &x, int &y, int &w, int &h) {
    if (xdotool({"search", "--sync", "--onlyvisible", "--name", "^Mirvo( |$)"}, &id) != 0)
      return false;
    id = id.substr(0, id.find('\n'));
    std::string geometry;
    if (xdotool({"getwindowgeometry", "--shell", id}, &geometry) != 0) return false;
    x = y = -1;
    std::stringstream g(geometry);
    for (std::string line; std::getline(g, line);) {
      std::sscanf(line.c_str(), "X=%d", &x);
      std::sscanf(line.c_str(), "Y=%d", &y);
      std::sscanf(line.c_str(), "WIDTH=%d", &w);
      std::sscanf(line.c_str(), "HEIGHT=%d", &h);
    }
#ifdef X_WINDOW_TOOL
    // Under a window manager, the place of the window's inside on the screen.
    const Result where = hosttest::run({X_WINDOW_TOOL, "where", id}, env, 20);
    if (where.status == 0) std::sscanf(where.out.c_str(), "%d %d %d %d", &x, &y, &w, &h);
#endif
    return x >= 0 && y >= 0;
  }

  int xdotool(const std::vector<std::string> &args, std::string *out = nullptr) {
    return display_->xdotool(args, out);
  }

  TempDir dir;
  std::map<std::string, std::string> env;
  std::unique_ptr<hosttest::XDisplay> display_;
};

TEST_F(RealWindow, MenusMouseAndKeyboardShowWhatTheHeadlessRunnerRenders) {
  // The same steps headless: the pictures to expect and where the titles and items are.
  struct Step {
    const char *name;
    const char *script; // the headless lines before the picture
  };
  const std::vector<Step> steps = {
      {"desktop", "print-screen\n"},
      {"calendar", "desk \"  Duzaveze\"\nprint-screen\n"},
      {"typing", "menu \" Filer  \" \"  Nyt      \"\ntype \"Ferieø\"\n"},
      {"named", "key Return\n"},
  };
  std::string script;
  for (const Step &step : steps)
    script += std::string(step.script) + "shot " +
              (dir.path() / (std::string(step.name) + ".png")).string() + "\n";
  const Result headless =
      hosttest::run({hosttest::mirvo_binary(), "--headless", "--script",
                     dir.write("steps.script", script).string(), "--drive",
                     "C=" + dir.make_drive("headless").string(), "--clock", kClock});
  ASSERT_EQ(headless.status, 0) << headless.err;
  std::map<std::string, Rgb> expected;
  for (const Step &step : steps)
    ASSERT_TRUE(
        read_rgb((dir.path() / (std::string(step.name) + ".png")).string(), expected[step.name]))
        << step.name;
  int desk_x = 0, desk_y = 0, entry_x = 0, entry_y = 0, filer_x = 0, filer_y = 0, new_x = 0,
      new_y = 0;
  ASSERT_TRUE(centre_of(headless.out, "title 3 \" Desk \"", desk_x, desk_y)) << headless.out;
  ASSERT_TRUE(centre_of(headless.out, "  desk entry 2 \"  Duzaveze\"", entry_x, entry_y))
      << headless.out;
  ASSERT_TRUE(centre_of(headless.out, "title 4 \" Filer  \"", filer_x, filer_y)) << headless.out;
  ASSERT_TRUE(centre_of(headless.out, "  item 17 \"  Nyt      \"", new_x, new_y)) << headless.out;

  ASSERT_TRUE(start_x()) << "Xvfb did not start: " << hosttest::read_text(dir.path() / "xvfb.log");

  // X's libraries keep memory to the end, which is no fault of the program's.
  std::map<std::string, std::string> program_env = env;
  program_env["ASAN_OPTIONS"] = "detect_leaks=0";
  hosttest::Background mirvo({hosttest::mirvo_binary(), "--scale", "1", "--drive",
                              "C=" + dir.make_drive("window").string(), "--clock", kClock},
                             program_env, dir.path() / "mirvo.log");

  std::string id;
  int x = -1, y = -1, w = 0, h = 0;
  ASSERT_TRUE(find_window(id, x, y, w, h)) << hosttest::read_text(dir.path() / "mirvo.log");
  ASSERT_EQ(w, vdi::kScreenW);
  ASSERT_EQ(h, vdi::kScreenH);
  // Each move is seen to be answered (a menu drops, an entry lights up) before the next.
  auto move = [&](int sx, int sy) {
    const Rgb before = window_now(x, y);
    ASSERT_EQ(xdotool({"mousemove", std::to_string(x + sx), std::to_string(y + sy)}), 0);
    ASSERT_TRUE(wait_for_change(before, x, y))
        << "nothing answered the move to " << sx << " " << sy;
  };

  EXPECT_EQ(wait_for_picture(expected["desktop"], x, y, "desktop"), 0) << "the desktop differs";

  // As a person: onto the Desk title (its menu drops), down to the entry, click.
  move(desk_x, desk_y);
  move(entry_x, entry_y);
  ASSERT_EQ(xdotool({"click", "1"}), 0);
  EXPECT_EQ(wait_for_picture(expected["calendar"], x, y, "calendar"), 0) << "the calendar differs";

  // A new agenda through the keyboard: letters, a Danish one, and Return.
  move(filer_x, filer_y);
  move(new_x, new_y);
  const Rgb menu_down = window_now(x, y);
  ASSERT_EQ(xdotool({"click", "1"}), 0);
  ASSERT_TRUE(wait_for_change(menu_down, x, y)) << "the click on \"  Nyt\" was not answered";
  ASSERT_EQ(xdotool({"type", "--delay", "50", "Ferieø"}), 0);
  EXPECT_EQ(wait_for_picture(expected["typing"], x, y, "typing"), 0)
      << "the dialog with the typed name differs";
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  EXPECT_EQ(wait_for_picture(expected["named"], x, y, "named"), 0)
      << "the calendar of the new agenda differs";

  // SIGTERM reaches the program as the window's close: it ends normally.
  EXPECT_EQ(mirvo.stop(20), 0) << hosttest::read_text(dir.path() / "mirvo.log");
}

// A card file of `cards` cards on a drive: titles "Kort 01", ... in order, each card's first
// line naming it (the layouts of N.NDX and N.DTA: a 33-byte header and 33-byte entries of a
// 31-byte title and a record number; records of seven 31-byte lines).
void write_card_file(const std::filesystem::path &drive, int cards) {
  std::string ndx(33, '\0'), dta;
  ndx[0] = static_cast<char>(cards);
  for (int i = 1; i <= cards; ++i) {
    char title[31] = {}, line[31 * 7] = {};
    std::snprintf(title, sizeof title, "Kort %02d", i);
    std::snprintf(line, 31, "Linje 1 af kort %02d", i);
    ndx.append(title, sizeof title);
    ndx += static_cast<char>(i - 1);
    ndx += '\0';
    dta.append(line, sizeof line);
  }
  const auto folder = drive / "ZODIREDE" / "KARTOTEK";
  std::ofstream(folder / "STANDARD.NDX", std::ios::binary) << ndx;
  std::ofstream(folder / "STANDARD.DTA", std::ios::binary) << dta;
}

// Card steps in the window play their zoom boxes over the window's picture after the new
// card is shown: once they have played, the window shows exactly the headless runner's
// picture of the same step, with no trace of an outline.
TEST_F(RealWindow, CardStepsEndWithTheHeadlessPicture) {
  const std::vector<int> rows = {21, 18, 25, 21}; // places +1, +4, -4, +1 of the title stack
  std::string script = "desk \"  Redozevu\"\n";
  for (std::size_t i = 0; i < rows.size(); ++i)
    script += "click-object card-window-form " + std::to_string(rows[i]) + "\nshot " +
              (dir.path() / ("step" + std::to_string(i) + ".png")).string() + "\n";
  const auto headless_drive = dir.make_drive("headless");
  write_card_file(headless_drive, 20);
  const Result headless = hosttest::run({hosttest::mirvo_binary(), "--headless", "--script",
                                         dir.write("steps.script", script).string(), "--drive",
                                         "C=" + headless_drive.string(), "--clock", kClock});
  ASSERT_EQ(headless.status, 0) << headless.err;
  std::vector<Rgb> expected(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    ASSERT_TRUE(
        read_rgb((dir.path() / ("step" + std::to_string(i) + ".png")).string(), expected[i]));

  // Where a person clicks: the Desk title, the entry and the title rows, from a session on
  // the same card file.
  struct Place {
    int x = 0, y = 0;
  };
  Place desk, entry;
  std::vector<Place> row_places;
  {
    harness::Options options;
    options.folder = dir.make_drive("places");
    write_card_file(options.folder, 20);
    harness::Session s(options);
    auto centre = [](const GRECT &r) { return Place{r.g_x + r.g_w / 2, r.g_y + r.g_h / 2}; };
    s.start();
    const gem::MenuTitle title = gem::menu_titles().front();
    desk = centre(title.rect);
    for (const auto &i : gem::menu_items(title.object))
      if (harness::utf8(i.text.c_str()).find("Redozevu") != std::string::npos)
        entry = centre(i.rect);
    s.desk("  Redozevu");
    OBJECT *form = gem::tree_by_role("card-window-form");
    for (int row : rows) {
      WORD ox = 0, oy = 0;
      objc_offset(form, static_cast<WORD>(row), &ox, &oy);
      row_places.push_back(Place{ox + form[row].ob_width / 2, oy + form[row].ob_height / 2});
    }
  }

  ASSERT_TRUE(start_x()) << "Xvfb did not start: " << hosttest::read_text(dir.path() / "xvfb.log");
  std::map<std::string, std::string> program_env = env;
  program_env["ASAN_OPTIONS"] = "detect_leaks=0";
  const auto drive = dir.make_drive("window");
  write_card_file(drive, 20);
  hosttest::Background mirvo({hosttest::mirvo_binary(), "--scale", "1", "--drive",
                              "C=" + drive.string(), "--clock", kClock},
                             program_env, dir.path() / "mirvo.log");
  std::string id;
  int x = -1, y = -1, w = 0, h = 0;
  ASSERT_TRUE(find_window(id, x, y, w, h)) << hosttest::read_text(dir.path() / "mirvo.log");
  // Each input is seen to be answered (a menu drops, an entry lights up, the window opens)
  // before the next; a click goes where the pointer was moved, as X keeps their order.
  auto answered = [&](std::vector<std::string> input) {
    const Rgb before = window_now(x, y);
    ASSERT_EQ(xdotool(input), 0);
    ASSERT_TRUE(wait_for_change(before, x, y)) << "nothing answered " << input[0];
  };
  auto to = [&](Place p) {
    return std::vector<std::string>{"mousemove", std::to_string(x + p.x), std::to_string(y + p.y)};
  };
  answered(to(desk));
  answered(to(entry));
  answered({"click", "1"});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(xdotool(to(row_places[i])), 0);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    EXPECT_EQ(wait_for_picture(expected[i], x, y, "step" + std::to_string(i)), 0)
        << "after the click on row " << rows[i];
  }
  EXPECT_EQ(mirvo.stop(20), 0) << hosttest::read_text(dir.path() / "mirvo.log");
}

// The ways a user or the system ends the program.
struct Way {
  const char *name;
  int signal;      // sent to the program; 0 none
  const char *key; // typed into the window; nullptr none (nor either: WM_DELETE_WINDOW)
  bool wm = false; // under a window manager, which closes the window (wmctrl -c)
};
void PrintTo(const Way &way, std::ostream *os) {
  *os << way.name;
}

// One case per way of ending, each on an X server of its own, so that they run side by side.
class RealWindowEnding : public RealWindow, public ::testing::WithParamInterface<Way> {};

// Every way a desktop ends a program keeps what is being typed: a card line being edited
// and an open day page with typed text are both on the disk after the window manager's
// close (WM_DELETE_WINDOW), SIGTERM (a logout), SIGHUP (the terminal closed), SIGINT
// (Ctrl+C in it) and Ctrl+Q in the window, and the program ends with status 0. What is on the disk
// is read back by the program itself.
TEST_P(RealWindowEnding, KeepsTheCardLineAndTheDayPage) {
#ifndef X_WINDOW_TOOL
  GTEST_SKIP() << "built without the x_window tool (libx11-dev)";
#else
  // May 1990 begins on a Tuesday: day 21 is object 10 + 1 + 21 of the calendar form.
  constexpr int kDay21 = 32;
  const std::string work =
      "desk \"  Redozevu\"\nmenu \"Kort\" \"Nyt\"\ntype \"Anna\"\nkey Return\nkey Return\n"
      "type \"Kastanievej\"\ndesk \"  Duzaveze\"\nclick-object calendar-window-form " +
      std::to_string(kDay21) + "\ntype \"Tandlaege\"\n";
  // The same work headless: the picture to wait for, and where to click.
  const auto typed_png = dir.path() / "typed.png";
  const Result headless = hosttest::run(
      {hosttest::mirvo_binary(), "--headless", "--script",
       dir.write("work.script", "print-screen\n" + work + "shot " + typed_png.string() + "\n")
           .string(),
       "--drive", "C=" + dir.make_drive("headless").string(), "--clock", kClock});
  ASSERT_EQ(headless.status, 0) << headless.err;
  Rgb typed;
  ASSERT_TRUE(read_rgb(typed_png.string(), typed));

  // Where a person clicks: the places as the same steps leave them in a session here.
  struct Place {
    int x = 0, y = 0;
  };
  Place desk, card_entry, calendar_entry, kort, nyt, card_desk, day;
  {
    harness::Session s;
    auto centre = [](const GRECT &r) { return Place{r.g_x + r.g_w / 2, r.g_y + r.g_h / 2}; };
    auto title = [&](const std::string &text) {
      for (const auto &t : gem::menu_titles())
        if (harness::utf8(t.text.c_str()).find(text) != std::string::npos) return t;
      ADD_FAILURE() << "no title " << text;
      return gem::MenuTitle{};
    };
    auto item = [&](const gem::MenuTitle &t, const std::string &text) {
      for (const auto &i : gem::menu_items(t.object))
        if (harness::utf8(i.text.c_str()).find(text) != std::string::npos) return centre(i.rect);
      ADD_FAILURE() << "no item " << text;
      return Place{};
    };
    s.start();
    desk = centre(title("Desk").rect);
    card_entry = item(title("Desk"), "Redozevu");
    s.desk("  Redozevu");
    kort = centre(title("Kort").rect);
    nyt = item(title("Kort"), "Nyt");
    card_desk = centre(title("Desk").rect);
    calendar_entry = item(title("Desk"), "Duzaveze");
    s.desk("  Duzaveze");
    WORD ox = 0, oy = 0;
    OBJECT *form = gem::tree_by_role("calendar-window-form");
    objc_offset(form, kDay21, &ox, &oy);
    day = Place{ox + form[kDay21].ob_width / 2, oy + form[kDay21].ob_height / 2};
  }

  ASSERT_TRUE(start_x()) << "Xvfb did not start: " << hosttest::read_text(dir.path() / "xvfb.log");
  std::map<std::string, std::string> program_env = env;
  program_env["ASAN_OPTIONS"] = "detect_leaks=0";

  const Way way = GetParam();
  std::unique_ptr<hosttest::Background> wm;
  if (way.wm && !(wm = start_wm("ending")))
    GTEST_SKIP() << way.name << ": no window manager (packages openbox, wmctrl)";
  const auto drive = dir.make_drive(std::string("window-") + way.name);
  const auto log = dir.path() / (std::string("mirvo-") + way.name + ".log");
  hosttest::Background mirvo({hosttest::mirvo_binary(), "--scale", "1", "--drive",
                              "C=" + drive.string(), "--clock", kClock},
                             program_env, log);
  std::string id;
  int x = -1, y = -1, w = 0, h = 0;
  ASSERT_TRUE(find_window(id, x, y, w, h)) << hosttest::read_text(log);
  // Each input is seen to be answered (a menu drops, an entry lights up, a dialog or a
  // typed letter shows) before the next.
  auto answered = [&](std::vector<std::string> input) {
    const Rgb before = window_now(x, y);
    ASSERT_EQ(xdotool(input), 0);
    ASSERT_TRUE(wait_for_change(before, x, y)) << "nothing answered " << input[0];
  };
  auto to = [&](Place p) {
    return std::vector<std::string>{"mousemove", std::to_string(x + p.x), std::to_string(y + p.y)};
  };
  auto choose = [&](Place title, Place entry) {
    answered(to(title));
    answered(to(entry));
    answered({"click", "1"});
  };
  auto keys = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "--delay");
    args.insert(args.begin() + 1, "50");
    args.insert(args.begin(), "type");
    answered(args);
  };
  auto key = [&](const char *name) { answered({"key", name}); };
  choose(desk, card_entry);
  choose(kort, nyt);
  keys({"Anna"});
  key("Return");
  key("Return");
  keys({"Kastanievej"});
  choose(card_desk, calendar_entry);
  ASSERT_EQ(xdotool(to(day)), 0);
  answered({"click", "1"});
  keys({"Tandlaege"});
  ASSERT_EQ(wait_for_picture(typed, x, y, std::string("typed-") + way.name), 0)
      << "the window does not show the typed line and page";

  if (way.key) {
    ASSERT_EQ(xdotool({"key", way.key}), 0);
  } else if (way.wm) {
    ASSERT_EQ(hosttest::run({"wmctrl", "-i", "-c", id}, env, 20).status, 0);
  } else if (way.signal == 0) {
    const Result closed = hosttest::run({X_WINDOW_TOOL, "close", id}, env, 20);
    ASSERT_EQ(closed.status, 0) << closed.err;
  }
  EXPECT_EQ(mirvo.end_with(way.signal, 20), 0) << hosttest::read_text(log);

  // The program itself, started again on that drive, finds both.
  const Result after = hosttest::run(
      {hosttest::mirvo_binary(), "--headless", "--script",
       dir.write("check.script", "desk \"  Redozevu\"\nprint-object card-window-form 29\n"
                                 "desk \"  Duzaveze\"\nclick-object calendar-window-form " +
                                     std::to_string(kDay21) + "\nprint-object day-page-dialog 21\n")
           .string(),
       "--drive", "C=" + drive.string(), "--clock", kClock});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_NE(after.out.find("text=\"Kastanievej\""), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("text=\"Tandlaege\""), std::string::npos) << after.out;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    RealWindow, RealWindowEnding,
    ::testing::Values(Way{"WM_DELETE_WINDOW", 0, nullptr},
                      Way{"WindowManagerClose", 0, nullptr, true}, Way{"SIGTERM", SIGTERM, nullptr},
                      Way{"SIGHUP", SIGHUP, nullptr}, Way{"SIGINT", SIGINT, nullptr},
                      Way{"CtrlQ", 0, "ctrl+q"}),
    [](const ::testing::TestParamInfo<Way> &param) { return std::string(param.param.name); });

// A second start on the data folder, as from the program menu with no terminal: the
// running Mirvo comes to the front (above a window that covered it), the message shows in
// a window of its own on top, and once it is closed the second program ends with status 1
// and the same message on stderr; SIGTERM ends it too. The first one runs on. On the bare
// X server and under a window manager.
TEST_F(RealWindow, ASecondStartBringsTheFirstToTheFrontAndSaysWhy) {
#ifndef X_WINDOW_TOOL
  GTEST_SKIP() << "built without the x_window tool (libx11-dev)";
#else
  ASSERT_TRUE(start_x()) << "Xvfb did not start: " << hosttest::read_text(dir.path() / "xvfb.log");
  auto x_window = [&](const std::vector<std::string> &args) {
    std::vector<std::string> argv = {X_WINDOW_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return hosttest::run(argv, env, 20);
  };
  // SDL's message box draws with the X server's core fonts.
  const Result fonts =
      hosttest::run({"xlsfonts", "-fn", "-*-*-medium-r-normal--*-120-*-*-*-*-*-*"}, env, 20);
  if (fonts.status != 0 || fonts.out.empty())
    GTEST_SKIP() << "the X server has no core fonts for a message box (package xfonts-base)";

  std::map<std::string, std::string> program_env = env;
  program_env["ASAN_OPTIONS"] = "detect_leaks=0";
  for (const bool under_wm : {false, true}) {
    SCOPED_TRACE(under_wm ? "under a window manager" : "on the bare X server");
    std::unique_ptr<hosttest::Background> wm;
    if (under_wm && !(wm = start_wm("second-start"))) {
      std::printf("[ SKIPPED  ] under a window manager: none (packages openbox, wmctrl)\n");
      continue;
    }
    const auto drive = dir.make_drive(under_wm ? "shared-wm" : "shared");
    const std::vector<std::string> start = {hosttest::mirvo_binary(), "--scale", "1",   "--drive",
                                            "C=" + drive.string(),    "--clock", kClock};
    const auto first_log = dir.path() / (under_wm ? "first-wm.log" : "first.log");
    hosttest::Background first(start, program_env, first_log);
    std::string id;
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_TRUE(find_window(id, x, y, w, h)) << hosttest::read_text(first_log);
    const std::string first_id = std::to_string(std::stoul(id));

    hosttest::Background cover({X_WINDOW_TOOL, "cover", "0", "0", "1024", "768"}, env,
                               dir.path() / "cover.log");
    std::string cover_id;
    for (int i = 0; i < 100 && cover_id.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      cover_id = hosttest::read_text(dir.path() / "cover.log");
      cover_id = cover_id.substr(0, cover_id.find('\n'));
    }
    ASSERT_FALSE(cover_id.empty());
    ASSERT_EQ(x_window({"above", cover_id, first_id}).status, 0) << "the cover is not on top";

    hosttest::Background second(start, program_env, dir.path() / "second.log");
    // The message box: a second window titled "Mirvo".
    std::string box;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (box.empty() && std::chrono::steady_clock::now() < until) {
      std::stringstream ids(x_window({"named", "Mirvo"}).out);
      for (std::string line; std::getline(ids, line);)
        if (!line.empty() && line != first_id) box = line;
      if (box.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(box.empty()) << "no message box; "
                              << hosttest::read_text(dir.path() / "second.log");
    EXPECT_EQ(x_window({"above", first_id, cover_id}).status, 0)
        << "the running Mirvo did not come to the front";
    EXPECT_EQ(x_window({"raised", box}).status, 0) << "the message box is not on top";
    EXPECT_TRUE(second.running()) << "the second program did not wait for the message to be read";

    const std::string said = hosttest::read_text(dir.path() / "second.log");
    EXPECT_NE(said.find("is in use by another Mirvo"), std::string::npos) << said;
    if (under_wm) {
      // A logout while the message is up ends the second program too.
      EXPECT_EQ(second.end_with(SIGTERM, 20), 128 + SIGTERM);
      ASSERT_EQ(x_window({"close", box}).status, 0);
    } else {
      ASSERT_EQ(x_window({"close", box}).status, 0);
      EXPECT_EQ(second.end_with(0, 20), 1);
    }
    EXPECT_TRUE(first.running());
    EXPECT_EQ(first.stop(20), 0) << hosttest::read_text(first_log);
  }
#endif
}

// The window's title names the data folder unless it is the default one, so that two
// Mirvos on two folders can be told apart; and a missing sound device is said at the start,
// not at the first sound.
TEST_F(RealWindow, TheTitleNamesTheDataFolderAndTheSoundIsLookedForAtTheStart) {
  ASSERT_TRUE(start_x()) << "Xvfb did not start: " << hosttest::read_text(dir.path() / "xvfb.log");
  std::map<std::string, std::string> program_env = env;
  program_env["ASAN_OPTIONS"] = "detect_leaks=0";
  program_env["SDL_AUDIODRIVER"] = "dummy-device-that-is-not-there";
  const auto home = dir.path() / "home";
  std::filesystem::create_directories(home);
  program_env["HOME"] = home.string();
  program_env["XDG_DATA_HOME"] = hosttest::kUnset;

  struct Case {
    std::vector<std::string> args;
    std::string title;
  };
  const auto folder = dir.make_drive("second folder");
  const std::vector<Case> cases = {
      {{}, "Mirvo"}, // the default folder, made in HOME
      {{"--drive", "C=" + folder.string()}, "Mirvo (" + folder.string() + ")"},
      {{"--drive", "C=" + (home / ".local/share/mirvo/C").string()}, "Mirvo"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].title);
    std::vector<std::string> argv = {hosttest::mirvo_binary(), "--scale", "1", "--clock", kClock};
    argv.insert(argv.end(), cases[i].args.begin(), cases[i].args.end());
    const auto log = dir.path() / ("title-" + std::to_string(i) + ".log");
    hosttest::Background program(argv, program_env, log);
    std::string id;
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_TRUE(find_window(id, x, y, w, h)) << hosttest::read_text(log);
    std::string name;
    ASSERT_EQ(xdotool({"getwindowname", id}, &name), 0);
    EXPECT_EQ(name.substr(0, name.find('\n')), cases[i].title);
    // Said before anything has sounded.
    std::string said;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((said = hosttest::read_text(log)).find("no sound device") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(said.find("mirvo: no sound device; sound is off\n"), std::string::npos) << said;
    EXPECT_EQ(program.stop(20), 0) << hosttest::read_text(log);
  }
}

// A data folder in which the program cannot make its folders: the window does not open; the
// reason is said on stderr and in a message box, and the program ends with status 1.
TEST_F(RealWindow, AFolderThatCannotTakeTheDataFoldersEndsTheStartWithAMessage) {
#ifndef X_WINDOW_TOOL
  GTEST_SKIP() << "built without the x_window tool (libx11-dev)";
#else
  ASSERT_TRUE(start_x()) << "Xvfb did not start: " << hosttest::read_text(dir.path() / "xvfb.log");
  const Result fonts =
      hosttest::run({"xlsfonts", "-fn", "-*-*-medium-r-normal--*-120-*-*-*-*-*-*"}, env, 20);
  if (fonts.status != 0 || fonts.out.empty())
    GTEST_SKIP() << "the X server has no core fonts for a message box (package xfonts-base)";
  std::vector<std::string> argv = {hosttest::mirvo_binary(), "--scale", "1", "--clock", kClock};
  std::filesystem::path folder = dir.path() / "closed";
  std::filesystem::create_directories(folder);
  if (::geteuid() == 0) {
    // Root may write anywhere: the program runs as the unprivileged user nobody.
    if (!hosttest::on_path("setpriv")) GTEST_SKIP() << "as root this needs setpriv (util-linux)";
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  std::filesystem::permissions(
      folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_exec |
                  std::filesystem::perms::others_read);
  argv.insert(argv.end(), {"--drive", "C=" + folder.string()});
  std::map<std::string, std::string> program_env = env;
  program_env["ASAN_OPTIONS"] = "detect_leaks=0";
  const auto log = dir.path() / "closed.log";
  hosttest::Background program(argv, program_env, log);
  std::string box;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (box.empty() && std::chrono::steady_clock::now() < until) {
    std::stringstream ids(hosttest::run({X_WINDOW_TOOL, "named", "Mirvo"}, env, 20).out);
    std::getline(ids, box);
    if (box.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(box.empty()) << "no message box; " << hosttest::read_text(log);
  const std::string said = hosttest::read_text(log);
  EXPECT_NE(said.find("mirvo: cannot make " + (folder / "ZODIREDE").string()), std::string::npos)
      << said;
  EXPECT_FALSE(std::filesystem::exists(folder / "ZODIREDE"));
  ASSERT_EQ(hosttest::run({X_WINDOW_TOOL, "close", box}, env, 20).status, 0);
  EXPECT_EQ(program.end_with(0, 20), 1);
#endif
}

} // namespace

// The test harness: drives the program through the same input path as a person at the
// screen, with a fresh GEM and DOS per test, a temporary drive folder and the virtual clock.
//
// The program (accessory_main, or any function) runs in a thread of its own; the test
// thread and the program thread hand control back and forth, so only one of them runs at
// a time. Every input call queues what a user would do, lets the program run until it
// waits for the user again (evnt_multi with nothing pending, form_do, form_alert, a drag
// waiting for the button) or has ended, and then returns. The test looks at the screen
// state, the alerts, the notes played and the files in between.
//
// A program that throws (gem::Shutdown, dos::Crash, anything else) ends the program
// thread; finished() is then true and last_exception() holds what it threw.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/sound.h"
#include "platform/gem/gem_types.h"
#include "platform/gem/screen.h"
#include "platform/host/script/screen_targets.h"

namespace harness {

// A step a test asked for could not be carried out (no such menu entry, no alert up, ...).
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  int planes = 4;
  int max_windows = 7;
  mclock::DateTime clock{1990, 5, 17, 10, 15, 0, 0};
  bool create_dirs = true; // make ZODIREDE\KARTOTEK and ZODIREDE\AGENDAS on C:
  // The host folder of drive C:; empty: a fresh temporary folder, removed at the end. A
  // folder given here is used as it is and left in place (fuzzing reuses one).
  std::filesystem::path folder;
  // The program runs on a stack of its own in the test's thread rather than in a thread:
  // control changes hands much faster (fuzzing). Not for programs that wait on other threads.
  bool same_thread = false;
};

class Session {
public:
  explicit Session(const Options &options = {});
  ~Session(); // stops a program that still runs (gem::Shutdown), removes the drive folder
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  // The host folder of drive C: (a fresh temporary folder unless the options name one).
  std::filesystem::path drive() const;
  // A file on C: by its DOS path relative to the root ("ZODIREDE\\KARTOTEK\\INFOFILE").
  std::filesystem::path file(const std::string &dos_path) const;

  // accessory_reset(), then accessory_main() as the program, until it first waits idle.
  // It also lets GEM find the accessory's trees by role (gem::tree_by_role), as the
  // role-named calls below do; sessions that never name a tree need no accessory linked.
  void start();
  // Any code as the program, run until it waits idle or returns.
  void start(std::function<void()> program);
  bool started() const;
  bool finished() const;                     // the program function returned or threw
  std::exception_ptr last_exception() const; // what it threw, or null
  bool ended_by_shutdown() const;            // it threw gem::Shutdown
  void rethrow_if_failed() const;            // rethrows last_exception unless it was Shutdown
  // Ends the program as the end of a test does (gem::Shutdown out of its wait).
  void stop();

  // [SECTION] Input, as a user gives it. Each returns when the program is idle again.
  void click(int x, int y); // move there, press and release the left button
  void double_click(int x, int y);
  void press(int x, int y);   // move there and press
  void release(int x, int y); // move there and release
  void move(int x, int y);
  void drag(int x1, int y1, int x2, int y2);   // press at 1, move to 2, release
  void key(std::uint16_t code, int shift = 0); // a GEM key code (scan code << 8 | char)
  void type(const std::string &utf8);          // each character typed (charset::typed_byte)
  // The program is asked to end, as the window's close button and a signal ask it.
  void quit();
  // The pointer leaves the window (or the window loses the keyboard or is hidden).
  void away();
  // These act by meaning, by the script runner's rules (platform/host/script/screen_targets.h),
  // and throw Error where a person could not act so. A click on an object where it shows:
  // in the form that is up, as a title or item of the menu bar, or in its window.
  void click_object(OBJECT *tree, int object);
  void click_object(const std::string &role, int object);
  void desk(const std::string &entry_utf8); // a Desk-menu entry by its text
  // A menu choice by the texts on the screen (exact, or with the blanks around it trimmed).
  void menu(const std::string &title_utf8, const std::string &item_utf8);
  // Virtual time passes while the program is idle; its timers fire on the way.
  void wait_ms(std::int64_t ms);
  // Lets the program run until idle without new input (after run(), for instance).
  void settle();

  // [SECTION] Alerts
  struct Alert {
    std::string text_utf8; // the alert string as form_alert got it, in UTF-8
    int button = 0;        // the button chosen, from 1
  };
  void answer_alert(int button);            // clicks button `button` (from 1) of the alert up
  void auto_answer(int button);             // answer every alert as it shows; 0 = off
  const std::vector<Alert> &alerts() const; // every alert answered so far
  bool alert_up() const;
  std::string alert_text_utf8() const; // the alert that is up ("" when none)

  // [SECTION] The screen
  gem::FormInfo form() const;                   // the dialog or alert that is up
  bool dialog_up() const;                       // a form_do runs (not an alert)
  std::vector<gem::WindowInfo> windows() const; // open windows, bottom to top
  int top_window() const;
  OBJECT *menu_bar() const; // the bar that is up
  // Its role name, "desktop" for GEM's own bar; the accessory's bars are named once the
  // accessory has been started (start()).
  std::string menu_bar_role() const;
  std::vector<std::string> desk_entries_utf8() const;
  std::uint8_t pixel(int x, int y) const; // VDI colour index on the screen
  const std::vector<sound::Event> &sounds() const;
  int mouse_form() const; // the form last set (ARROW, BUSY_BEE, ...)
  bool mouse_visible() const;

  // Runs fn in the program thread at its idle point (to call accessory functions directly,
  // inside the program's GEM context), then lets the program run until idle again. An
  // exception thrown by fn is rethrown here.
  void run(std::function<void()> fn);

  struct Impl;

private:
  void act(const char *what, const std::function<host::Target()> &find);

  std::unique_ptr<Impl> impl_;
};

// UTF-8 of an 8-bit program text, for comparisons in tests.
std::string utf8(const char *text8);

} // namespace harness

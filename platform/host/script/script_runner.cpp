/*
 * Plays a parsed script as the person at the machine while the program runs. The program drives
 * it: a wait_input call hands out the next queued event, reports a due timer by returning false,
 * or runs lines until there is something to hand out. Lines that act only fill queue_ or set a
 * state such as waiting_, menu_click_ or answer_pending_, which wait_input settles before it takes
 * the next line. A line that cannot run throws LineFailed; wait_input turns that into finish and a
 * Quit event, and program_ended gives the exit status.
 */
#include "platform/host/script/script_runner.h"
#include "platform/core/terminal_text.h"

#include <algorithm>

#include "platform/core/charset.h"
#include "platform/core/clock.h"
#include "platform/gem/aes.h"
#include "platform/gem/aes/inspect.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/screen.h"
#include "platform/host/devices/key_codes.h"
#include "platform/host/formats/png.h"
#include "platform/host/launch/end_signals.h"
#include "platform/host/script/screen_targets.h"

// [SECTION] Index
// - waiting: wait_input, the order in which queued input, timers, waits and lines go
// - lines: run_line and the commands by meaning (menus, objects, alerts)
// - looking: print-object, print-screen, shot

namespace host {
namespace {

using gem::InputEvent;

std::string rect_text(const GRECT &r) {
  return std::to_string(r.g_x) + " " + std::to_string(r.g_y) + " " + std::to_string(r.g_w) + " " +
         std::to_string(r.g_h);
}

const char *mouse_form_name(int form) {
  switch (form) {
    case ARROW:
      return "arrow";
    case TEXT_CRSR:
      return "text cursor";
    case BUSY_BEE:
      return "busy bee";
    case POINT_HAND:
      return "pointing hand";
    case FLAT_HAND:
      return "flat hand";
    case THIN_CROSS:
      return "thin cross";
    case THICK_CROSS:
      return "thick cross";
    case OUTLN_CROSS:
      return "outlined cross";
    default:
      return "user defined";
  }
}

} // namespace

// current_ and auto_answer_line_ point into script_.lines, so that vector must not change once the
// run has begun.
ScriptRunner::ScriptRunner(Script script, std::string name, std::FILE *out, std::FILE *err)
    : script_(std::move(script)), name_(std::move(name)), out_(out), err_(err) {}

// [SECTION] waiting

bool ScriptRunner::wait_input(InputEvent &event, std::int64_t deadline_ms, bool idle) {
  // A signal ends the script where it is, the orderly way.
  if (!finished_ && end_signals::caught()) finish(0, "");
  // The end of the script, or a line that could not run, ends the program the way that
  // keeps the user's work: the window's close button.
  auto end_program = [&] {
    event = InputEvent{};
    event.kind = InputEvent::Quit;
    event.x = mouse_x_;
    event.y = mouse_y_;
    return true;
  };
  // Once finished, each further call gives Quit again, however often the program asks.
  if (finished_) return end_program();
  try {
    for (;;) {
      // Queued input goes before a timer that has fallen due, so a click's move, press and release
      // are not parted by it.
      if (!queue_.empty()) {
        event = queue_.front();
        queue_.pop_front();
        return true;
      }
      const std::int64_t now = mclock::now_ms();
      // A timer that has fallen due is the program's work before anything a person does.
      if (deadline_ms >= 0 && deadline_ms <= now) return false;
      // With no deadline there is nothing but the person to wait for.
      const bool persons_turn = idle || deadline_ms < 0;

      // A click on an alert button is checked when the program next waits for the person with the
      // queue empty. If alerts_answered_ has not moved since and an alert is still up, the click
      // did nothing. This comes before auto-answer, which would otherwise click the same button
      // again without end.
      if (persons_turn && answer_pending_ >= 0) {
        const bool unanswered = alerts_answered_ == answer_pending_ && gem::current_form().alert;
        answer_pending_ = -1;
        if (unanswered) throw LineFailed{"the alert did not take the click on its button"};
      }
      // The second half of a menu choice: the move onto the title has been taken by now, so the
      // drop-down must be down. Without this check the click could land on whatever lies beneath.
      if (persons_turn && menu_click_) {
        const MenuClick click = *menu_click_;
        menu_click_.reset();
        if (gem::open_menu_title() != click.title_object)
          throw LineFailed{"the menu " + quoted(click.title_utf8) + " did not drop down"};
        queue_click(click.target.x, click.target.y);
        continue;
      }
      if (persons_turn && auto_answer_ > 0 && gem::current_form().alert) {
        const ScriptLine *line = current_;
        // current_ is lent to the auto-answer line, so that a failure here names the line that
        // asked for it; it is put back only when the answer could be queued.
        current_ = auto_answer_line_;
        queue_alert_answer(auto_answer_);
        current_ = line;
        continue;
      }
      if (waiting_) {
        // The clock goes to whichever comes first. With now 1000, a wait until 5000 and a deadline
        // of 2000, it moves by 1000, the timer is reported and waiting_ stays set for the next
        // call. When both fall on 5000 the wait ends and the timer is still reported.
        const bool timer_first = deadline_ms >= 0 && deadline_ms < wait_until_ms_;
        const std::int64_t until = timer_first ? deadline_ms : wait_until_ms_;
        mclock::advance_ms(until - now);
        if (!timer_first) waiting_ = false;
        if (deadline_ms >= 0 && until >= deadline_ms) return false;
        continue;
      }
      if (!persons_turn) {
        // The program is busy but waits for a moment (a repeat, a double click): time
        // passes as it would at the screen.
        mclock::advance_ms(deadline_ms - now);
        return false;
      }
      if (next_ >= script_.lines.size()) {
        finish(0, "");
        return end_program();
      }
      // next_ moves on before the line runs, so during a line it is that line's index plus one;
      // alert_answered and expect_alert count on this.
      current_ = &script_.lines[next_++];
      run_line(*current_);
    }
  } catch (const LineFailed &failed) {
    finish(1, where(current_) + failed.why);
    return end_program();
  }
}

std::string ScriptRunner::where(const ScriptLine *line) const {
  if (!line) return name_ + ": ";
  return name_ + ": line " + std::to_string(line->number) + " (" + line->text + "): ";
}

void ScriptRunner::report(const std::string &message) {
  // Written out first so that the lines already printed come before the message when both go to
  // one terminal.
  std::fflush(out_);
  // The message quotes the script's line, which may hold anything.
  std::fprintf(err_, "mirvo: %s\n", terminal_text::escaped(message).c_str());
  std::fflush(err_);
}

void ScriptRunner::finish(int status, const std::string &message) {
  finished_ = true;
  status_ = status;
  queue_.clear();
  if (!message.empty()) report(message);
}

int ScriptRunner::program_ended() {
  if (finished_) return status_;
  finished_ = true;
  // Lines left over make the run a failure, even if the lines before went well; a run already
  // ended by finish keeps its status above.
  if (next_ < script_.lines.size()) {
    report(where(&script_.lines[next_]) + "the program had ended");
    status_ = 1;
  }
  return status_;
}

void ScriptRunner::mouse_form(int form, bool visible) {
  mouse_form_ = form;
  mouse_visible_ = visible;
}

void ScriptRunner::alert_answered(const std::string &text, int button) {
  // The count is what wait_input compares to see that a click on a button was taken.
  ++alerts_answered_;
  last_alert_ = text;
  last_alert_seen_line_ = static_cast<int>(next_);
  std::fprintf(out_, "alert: %s -> %d\n", charset::to_utf8(text).c_str(), button);
  std::fflush(out_);
}

void ScriptRunner::play(const sound::Event &event) {
  if (event.kind == sound::Event::Silence) return; // nothing is heard
  if (event.kind == sound::Event::Bell)
    std::fprintf(out_, "bell\n");
  else
    std::fprintf(out_, "note: %d %d\n", event.freq_hz, event.ticks);
  std::fflush(out_);
}

void ScriptRunner::queue(InputEvent::Kind kind, int x, int y, std::uint16_t key, int shift) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.key = key;
  e.shift = shift;
  queue_.push_back(e);
  // This is the position after the whole queue has been played, not the one the program has seen
  // so far; key events queued next carry it.
  mouse_x_ = x;
  mouse_y_ = y;
}

void ScriptRunner::queue_click(int x, int y) {
  queue(InputEvent::MouseMove, x, y);
  queue(InputEvent::ButtonDown, x, y);
  queue(InputEvent::ButtonUp, x, y);
}

// [SECTION] lines

void ScriptRunner::run_line(const ScriptLine &line) {
  // parse_line has made sure of the number and range of the arguments, so they are read without a
  // check.
  const auto &n = line.numbers;
  auto xy = [&](std::size_t i) {
    return std::pair<int, int>(static_cast<int>(n[i]), static_cast<int>(n[i + 1]));
  };
  switch (line.command) {
    case ScriptCommand::Wait:
      // Only the goal is set; wait_input moves the clock, so timers that fall due on the way get
      // their turn.
      waiting_ = true;
      wait_until_ms_ = mclock::now_ms() + n[0];
      break;
    case ScriptCommand::Click: {
      auto [x, y] = xy(0);
      queue_click(x, y);
      break;
    }
    case ScriptCommand::Press: {
      auto [x, y] = xy(0);
      queue(InputEvent::MouseMove, x, y);
      queue(InputEvent::ButtonDown, x, y);
      break;
    }
    case ScriptCommand::Release: {
      auto [x, y] = xy(0);
      queue(InputEvent::MouseMove, x, y);
      queue(InputEvent::ButtonUp, x, y);
      break;
    }
    case ScriptCommand::Drag: {
      auto [x1, y1] = xy(0);
      auto [x2, y2] = xy(2);
      queue(InputEvent::MouseMove, x1, y1);
      queue(InputEvent::ButtonDown, x1, y1);
      constexpr int kSteps = 8; // a hand moves through the points between
      // Multiplying before dividing puts the last step exactly on the end: from 0 to 100 the
      // points are 12, 25, 37, 50, 62, 75, 87 and 100.
      for (int s = 1; s <= kSteps; ++s)
        queue(InputEvent::MouseMove, x1 + (x2 - x1) * s / kSteps, y1 + (y2 - y1) * s / kSteps);
      queue(InputEvent::ButtonUp, x2, y2);
      break;
    }
    case ScriptCommand::Key:
      queue(InputEvent::Key, mouse_x_, mouse_y_, static_cast<std::uint16_t>(n[0]));
      break;
    case ScriptCommand::Type: {
      const std::string &text = line.strings[0];
      // Keys are gathered first and queued after, so a character that no key types fails the line
      // before anything is typed.
      std::vector<std::pair<std::uint16_t, int>> keys; // code, shift state
      for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t cp = charset::decode_utf8(text, i);
        auto code = typed_key_code(cp);
        if (!code) throw LineFailed{"no key types " + quoted(text.substr(start, i - start))};
        // Capitals are typed with Shift held, as at the keyboard.
        const bool capital = (cp >= U'A' && cp <= U'Z') || cp == U'Æ' || cp == U'Ø' || cp == U'Å';
        keys.emplace_back(*code, capital ? kShiftLeft : 0);
      }
      for (auto [code, shift] : keys)
        queue(InputEvent::Key, mouse_x_, mouse_y_, code, shift);
      break;
    }
    case ScriptCommand::Desk:
      choose_menu("", line.strings[0]);
      break;
    case ScriptCommand::Menu:
      choose_menu(line.strings[0], line.strings[1]);
      break;
    case ScriptCommand::ClickObject:
      click_object(line.strings[0], static_cast<int>(n[0]));
      break;
    case ScriptCommand::AnswerAlert:
      if (!gem::current_form().alert) throw LineFailed{"no alert is shown"};
      queue_alert_answer(static_cast<int>(n[0]));
      break;
    case ScriptCommand::AutoAnswer:
      auto_answer_ = static_cast<int>(n[0]);
      auto_answer_line_ = &line;
      break;
    case ScriptCommand::ExpectAlert:
      expect_alert(line.strings[0]);
      break;
    case ScriptCommand::Shot:
      shot(line.strings[0]);
      break;
    case ScriptCommand::PrintObject:
      print_object(line.strings[0], static_cast<int>(n[0]));
      break;
    case ScriptCommand::PrintScreen:
      print_screen();
      break;
  }
}

// Acts as a person does: a click, or for a menu item onto the title first and, once its
// drop-down is down, onto the item and click.
void ScriptRunner::act(const Target &target) {
  if (target.title_object < 0) {
    queue_click(target.point.x, target.point.y);
    return;
  }
  // Only the move is queued. The click on the item waits in menu_click_ until the program has had
  // the chance to drop the menu down.
  queue(InputEvent::MouseMove, target.title_point.x, target.title_point.y);
  menu_click_ = MenuClick{target.title_object, target.title_utf8, target.point};
}

// A line naming a thing that is not on the screen, or cannot be acted on, fails with what
// stands in the way.
template <typename Find> void ScriptRunner::act_on(Find find) {
  // find runs before anything is queued, so a line that fails here leaves the input as it was.
  Target target;
  try {
    target = find();
  } catch (const NotOnScreen &e) {
    throw LineFailed{e.what()};
  }
  act(target);
}

void ScriptRunner::queue_alert_answer(int button) {
  act_on([&] { return alert_button_target(button); });
  // Set after act_on, which may throw: a click that was not queued must not be waited for. A
  // negative value means that none is pending.
  answer_pending_ = alerts_answered_;
}

void ScriptRunner::choose_menu(const std::string &title, const std::string &item) {
  act_on([&] { return menu_target(title, item); });
}

void ScriptRunner::click_object(const std::string &role, int object) {
  OBJECT *tree = gem::tree_by_role(role);
  if (!tree)
    throw LineFailed{"no tree named " + quoted(role) + " (trees: " + list_of(gem::tree_roles()) +
                     ")"};
  act_on([&] { return object_target(tree, object, role); });
}

void ScriptRunner::expect_alert(const std::string &text) {
  const gem::FormInfo &form = gem::current_form();
  std::string shown;
  // If the line at index 3 brings up an alert that auto-answer closes, next_ is 4 at that moment.
  // An expect-alert at index 4 runs with next_ at 5, and 5 - 1 matches; one line later it no
  // longer does.
  if (form.alert)
    shown = form.alert_text;
  else if (last_alert_seen_line_ == static_cast<int>(next_) - 1)
    shown = last_alert_; // answered on the way (auto-answer) during the line before
  else
    throw LineFailed{"no alert is shown"};
  // The whole text must be equal, blanks included, unlike the names of menus.
  if (charset::to_utf8(shown) != text)
    throw LineFailed{"the alert is " + quoted(charset::to_utf8(shown))};
}

// [SECTION] looking

void ScriptRunner::print_object(const std::string &role, int object) {
  OBJECT *tree = gem::tree_by_role(role);
  if (!tree)
    throw LineFailed{"no tree named " + quoted(role) + " (trees: " + list_of(gem::tree_roles()) +
                     ")"};
  const int count = object_count(tree);
  // A hidden object is printed as well, as looking needs no place on the screen.
  if (object >= count) throw LineFailed{role + " has objects 0 to " + std::to_string(count - 1)};
  const OBJECT &o = tree[object];
  std::fprintf(out_, "object %s %d: type=%s state=0x%04X flags=0x%04X text=\"%s\"\n", role.c_str(),
               object, object_type_name(o.ob_type).c_str(), o.ob_state, o.ob_flags,
               object_text_utf8(o).c_str());
  std::fflush(out_);
}

void ScriptRunner::print_screen() {
  OBJECT *bar = gem::menu_bar_tree();
  std::fprintf(out_, "menu bar: %s\n", bar_name(bar).c_str());
  for (const gem::MenuTitle &t : gem::menu_titles()) {
    std::fprintf(out_, "title %d \"%s\" at %s\n", t.object, charset::to_utf8(t.text).c_str(),
                 rect_text(t.rect).c_str());
    for (const gem::MenuItem &i : gem::menu_items(t.object)) {
      const std::string text = charset::to_utf8(i.text);
      // desk_entry counts from 0 and is printed from 1; it is below 0 for an ordinary item.
      if (i.desk_entry >= 0)
        std::fprintf(out_, "  desk entry %d \"%s\" at %s\n", i.desk_entry + 1, text.c_str(),
                     rect_text(i.rect).c_str());
      else
        std::fprintf(out_, "  item %d \"%s\" at %s%s%s\n", i.object, text.c_str(),
                     rect_text(i.rect).c_str(), i.enabled ? "" : " disabled",
                     i.checked ? " checked" : "");
    }
  }
  for (const gem::WindowInfo &w : gem::windows())
    std::fprintf(out_, "window %d \"%s\" outer %s work %s\n", w.handle,
                 charset::to_utf8(w.title).c_str(), rect_text(w.outer).c_str(),
                 rect_text(w.work).c_str());
  std::fprintf(out_, "top window: %d\n", gem::top_window());
  const gem::FormInfo &form = gem::current_form();
  // An alert has a tree as well, so it is tested before the dialog.
  if (form.alert) {
    std::fprintf(out_, "alert: \"%s\"\n", charset::to_utf8(form.alert_text).c_str());
  } else if (form.tree) {
    std::fprintf(out_, "dialog: %s", dialog_name(form.tree).c_str());
    if (form.edit_object >= 0)
      std::fprintf(out_, " editing %d at %d", form.edit_object, form.cursor);
    std::fprintf(out_, "\n");
  } else {
    std::fprintf(out_, "form: none\n");
  }
  std::fprintf(out_, "mouse: %s%s\n", mouse_form_name(mouse_form_),
               mouse_visible_ ? "" : " (hidden)");
  std::fflush(out_);
}

void ScriptRunner::shot(const std::string &file) {
  std::string error;
  // A picture that cannot be written fails the line, and with it the run.
  if (!write_png(file, vdi::screen(), &error)) throw LineFailed{error};
  std::fprintf(out_, "shot: %s\n", terminal_text::escaped(file).c_str());
  std::fflush(out_);
}

} // namespace host

/*
 * Drives the program from a script by answering its waits for input. The centre is wait_input:
 * each call either hands out one queued event, reports that the caller's deadline has come by
 * returning false, or, when it is the person's turn, runs further script lines until one of these
 * results. Lines mostly just fill the queue or set state such as waiting_, menu_click_ and
 * answer_pending_, which the same loop picks up once the queue is empty. Any line that cannot be
 * carried out throws LineFailed, which wait_input turns into a message, status 1 and a Quit event.
 * Alerts, sounds and the look commands print to out_ and flush at once, so the output keeps the
 * order of events.
 */
#include "platform/host/script_runner.h"

#include <algorithm>

#include "platform/core/charset.h"
#include "platform/core/clock.h"
#include "platform/gem/aes.h"
#include "platform/gem/aes/inspect.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/screen.h"
#include "platform/host/end_signals.h"
#include "platform/host/key_codes.h"
#include "platform/host/png.h"
#include "platform/host/screen_targets.h"

// [SECTION] Index
// - waiting: wait_input, the order in which queued input, timers, waits and lines go
// - lines: run_line and the commands by meaning (menus, objects, alerts)
// - looking: print-object, print-screen, shot

namespace host {
namespace {

using gem::InputEvent;

std::string quoted(const std::string &utf8) {
  return "\"" + utf8 + "\"";
}

// The empty test on s doubles as the separator test: a quoted text has at least its two quote
// marks, so s is non-empty after the first entry even when that entry's text is empty.
std::string list_of(const std::vector<std::string> &utf8_texts) {
  std::string s;
  for (const std::string &t : utf8_texts)
    s += (s.empty() ? "" : ", ") + quoted(t);
  return s.empty() ? "none" : s;
}

std::string rect_text(const GRECT &r) {
  return std::to_string(r.g_x) + " " + std::to_string(r.g_y) + " " + std::to_string(r.g_w) + " " +
         std::to_string(r.g_h);
}

// The right and bottom edges are outside: with g_x 10 and g_w 5, x from 10 to 14 is inside and 15
// is not.
bool inside(const GRECT &r, int x, int y) {
  return x >= r.g_x && y >= r.g_y && x < r.g_x + r.g_w && y < r.g_y + r.g_h;
}

// Gives the common part of two rectangles, or false with `out` untouched when they only touch or
// lie apart. For example, x 0 width 100 and x 60 width 80 give x1 = 60 and x2 = 100, so a width of
// 40.
bool intersect(const GRECT &a, const GRECT &b, GRECT &out) {
  const int x1 = std::max(a.g_x, b.g_x), y1 = std::max(a.g_y, b.g_y);
  const int x2 = std::min(a.g_x + a.g_w, b.g_x + b.g_w),
            y2 = std::min(a.g_y + a.g_h, b.g_y + b.g_h);
  if (x2 <= x1 || y2 <= y1) return false;
  out = GRECT{static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
              static_cast<std::int16_t>(x2 - x1), static_cast<std::int16_t>(y2 - y1)};
  return true;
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

// The first entry whose text matches exactly, else the first that matches with the blanks
// around trimmed.
template <typename T, typename Accept>
const T *find_by_text(const std::vector<T> &entries, const std::string &utf8, Accept accept) {
  // The exact pass goes over all entries before the trimmed one starts, so an exact match late in
  // the list wins over a padded one before it. The result points into `entries`, which must
  // outlive its use.
  for (bool trimmed : {false, true})
    for (const T &e : entries)
      if (accept(e) && text_matches(e.text, utf8, trimmed)) return &e;
  return nullptr;
}

std::string bar_name(OBJECT *bar) {
  const std::string role = gem::role_of_tree(bar);
  return role.empty() ? "desktop" : role;
}

std::string dialog_name(OBJECT *tree) {
  const std::string role = gem::role_of_tree(tree);
  return role.empty() ? "unnamed" : role;
}

} // namespace

ScriptRunner::ScriptRunner(Script script, std::string name, std::FILE *out, std::FILE *err)
    : script_(std::move(script)), name_(std::move(name)), out_(out), err_(err) {}

// [SECTION] waiting

bool ScriptRunner::wait_input(InputEvent &event, std::int64_t deadline_ms, bool idle) {
  // A signal ends the script where it is, the orderly way.
  if (!finished_ && end_signals::caught()) finish(0, "");
  // The end of the script, or a line that could not run, ends the program the way that
  // keeps the user's work: the window's close button.
  auto end_program = [&] {
    // finished_ stays set, so each later wait gets another Quit, at the place where the queued
    // input last left the mouse.
    event = InputEvent{};
    event.kind = InputEvent::Quit;
    event.x = mouse_x_;
    event.y = mouse_y_;
    return true;
  };
  if (finished_) return end_program();
  try {
    for (;;) {
      // One event goes out per wait, whether or not the program is idle, and ahead of a timer that
      // is already due. All checks below can therefore rely on the input of the line before having
      // been handed out.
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

      // The click has been handed out and the program is idle again. An unchanged count with an
      // alert still up means that the click missed. If the count has moved, an alert shown now is
      // a new one and no failure.
      if (persons_turn && answer_pending_ >= 0) {
        const bool unanswered = alerts_answered_ == answer_pending_ && gem::current_form().alert;
        answer_pending_ = -1;
        if (unanswered) throw LineFailed{"the alert did not take the click on its button"};
      }
      if (persons_turn && menu_click_) {
        // Copied because the reset destroys the original. Resetting first also keeps the choice
        // from being tried again on the next turn of the loop.
        const MenuClick click = *menu_click_;
        menu_click_.reset();
        // The item's place on the screen means the item only while its own drop-down is open. With
        // another menu or none open, the click would land on something else.
        if (gem::open_menu_title() != click.title_object)
          throw LineFailed{"the menu " + quoted(click.title_utf8) + " did not drop down"};
        queue_click(click.target.x, click.target.y);
        continue;
      }
      // Comes before the wait and the next line, so an alert that appears during a wait is
      // answered before the clock moves on.
      if (persons_turn && auto_answer_ > 0 && gem::current_form().alert) {
        const ScriptLine *line = current_;
        // current_ is what the catch below names in its message. If the alert lacks that button,
        // the throw skips the restore and the message points at the auto-answer line, not at the
        // line that happened to bring up the alert.
        current_ = auto_answer_line_;
        queue_alert_answer(auto_answer_);
        current_ = line;
        continue;
      }
      if (waiting_) {
        // Say it is 1000 and the wait ends at 1500. A deadline of 1200 moves the clock by 200 and
        // returns false with waiting_ still set, so the next call goes on with the rest. A
        // deadline of 1500 ends the wait and returns false too. With 1600 the wait ends and the
        // loop goes on at 1500.
        const bool timer_first = deadline_ms >= 0 && deadline_ms < wait_until_ms_;
        const std::int64_t until = timer_first ? deadline_ms : wait_until_ms_;
        mclock::advance_ms(until - now);
        if (!timer_first) waiting_ = false;
        if (deadline_ms >= 0 && until >= deadline_ms) return false;
        continue;
      }
      // A deadline is certain here and still lies ahead, since a call without one counts as the
      // person's turn and a due one has returned above.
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
      // next_ moves on before the line runs, so while a line runs it is that line's index plus
      // one. expect_alert and program_ended count on this. current_ points into script_.lines,
      // which must not change while the script runs.
      current_ = &script_.lines[next_++];
      run_line(*current_);
    }
  } catch (const LineFailed &failed) {
    // finish also empties the queue, so input that the failed line had already queued is dropped.
    finish(1, where(current_) + failed.why);
    return end_program();
  }
}

std::string ScriptRunner::where(const ScriptLine *line) const {
  if (!line) return name_ + ": ";
  return name_ + ": line " + std::to_string(line->number) + " (" + line->text + "): ";
}

void ScriptRunner::report(const std::string &message) {
  // Flushing out_ first keeps the message after the lines printed before it when both streams go
  // to the same place.
  std::fflush(out_);
  std::fprintf(err_, "mirvo: %s\n", message.c_str());
  std::fflush(err_);
}

void ScriptRunner::finish(int status, const std::string &message) {
  finished_ = true;
  status_ = status;
  queue_.clear();
  if (!message.empty()) report(message);
}

int ScriptRunner::program_ended() {
  // A script that finished by itself, failed or was stopped by a signal already has its status.
  // Otherwise the program ended first, and a line counts as run once next_ has passed it, even if
  // some of its input was still queued.
  if (finished_) return status_;
  finished_ = true;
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
  ++alerts_answered_;
  last_alert_ = text;
  // Remembers which line comes next, for expect_alert. An alert answered before the first line
  // stores 0, which the script's first line can still match.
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
  // The position is updated when the event is queued, not when it is handed out, so a key queued
  // after a click carries the click's position.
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
  // The numbers and strings are indexed without a check, so the parsed line must hold as many as
  // its command reads.
  const auto &n = line.numbers;
  auto xy = [&](std::size_t i) {
    return std::pair<int, int>(static_cast<int>(n[i]), static_cast<int>(n[i + 1]));
  };
  switch (line.command) {
    case ScriptCommand::Wait:
      waiting_ = true;
      // The end is fixed as a moment on the virtual clock, so timers that interrupt the wait do
      // not lengthen it.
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
      // No release follows, so the button stays down until a later line queues one.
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
      // Multiplying before dividing keeps the steps even and the last one exact: from 10 to 30,
      // step 1 gives 10 + 20 / 8 = 12, step 3 gives 10 + 60 / 8 = 17 and step 8 gives 30.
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
      std::vector<std::pair<std::uint16_t, int>> keys; // code, shift state
      for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        // decode_utf8 moves i past the character, which is why the loop has no step of its own and
        // why start to i spans the character's bytes for the message.
        const char32_t cp = charset::decode_utf8(text, i);
        auto code = typed_key_code(cp);
        if (!code) throw LineFailed{"no key types " + quoted(text.substr(start, i - start))};
        // Capitals are typed with Shift held, as at the keyboard.
        const bool capital = (cp >= U'A' && cp <= U'Z') || cp == U'Æ' || cp == U'Ø' || cp == U'Å';
        keys.emplace_back(*code, capital ? kShiftLeft : 0);
      }
      // Queueing starts only when every character of the text has a key code.
      for (auto [code, shift] : keys)
        queue(InputEvent::Key, mouse_x_, mouse_y_, code, shift);
      break;
    }
    case ScriptCommand::Desk:
      // The empty title is how choose_menu is told to look among the Desk entries.
      choose_menu("", line.strings[0]);
      break;
    case ScriptCommand::Menu:
      choose_menu(line.strings[0], line.strings[1]);
      break;
    case ScriptCommand::ClickObject:
      click_object(line.strings[0], static_cast<int>(n[0]));
      break;
    case ScriptCommand::AnswerAlert:
      // Checked here because queue_alert_answer takes the current form to be an alert and uses its
      // tree unasked.
      if (!gem::current_form().alert) throw LineFailed{"no alert is shown"};
      queue_alert_answer(static_cast<int>(n[0]));
      break;
    case ScriptCommand::AutoAnswer:
      // Takes effect on the next turn of the wait loop, so an alert already on the screen is
      // answered too; 0 switches it off.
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

// Buttons are numbered from 1. A number without an object fails with the count of buttons, found
// by asking for 1, 2, 3 and so on until none is returned.
void ScriptRunner::queue_alert_answer(int button) {
  OBJECT *tree = gem::current_form().tree;
  const int object = gem::forms::alert_button_object(tree, button);
  if (object < 0) {
    int count = 0;
    while (gem::forms::alert_button_object(tree, count + 1) >= 0)
      ++count;
    throw LineFailed{"the alert " + quoted(charset::to_utf8(gem::current_form().alert_text)) +
                     " has " + std::to_string(count) + (count == 1 ? " button" : " buttons")};
  }
  const Point p = centre(object_screen_rect(tree, object));
  queue_click(p.x, p.y);
  // Notes the count before the click takes effect; wait_input compares it once the program is idle
  // again.
  answer_pending_ = alerts_answered_;
}

// A menu choice as a person makes it: onto the title, and once its drop-down is down,
// onto the item and click. An empty title means the Desk title, with `item` a Desk entry.
void ScriptRunner::choose_menu(const std::string &title, const std::string &item) {
  const gem::FormInfo &form = gem::current_form();
  // A form's tree is set for alerts as well as dialogs, so this one test covers both and
  // form.alert only picks the wording.
  if (form.tree)
    throw LineFailed{std::string("the menus take no input while ") +
                     (form.alert ? "an alert" : "a dialog") + " is shown"};
  OBJECT *bar = gem::menu_bar_tree();
  const std::vector<gem::MenuTitle> titles = gem::menu_titles();
  if (titles.empty()) throw LineFailed{"the menu bar " + bar_name(bar) + " has no titles"};
  const gem::MenuTitle *t =
      title.empty() ? &titles.front()
                    : find_by_text(titles, title, [](const gem::MenuTitle &) { return true; });
  if (!t) {
    std::vector<std::string> names;
    for (const gem::MenuTitle &m : titles)
      names.push_back(charset::to_utf8(m.text));
    throw LineFailed{"no menu title " + quoted(title) + " in the bar " + bar_name(bar) +
                     " (titles: " + list_of(names) + ")"};
  }
  const std::vector<gem::MenuItem> items = gem::menu_items(t->object);
  // In the Desk menu only items with an entry number (desk_entry of 0 or more) can be chosen or
  // listed in the message. The menu's other items are reached by giving its title by name.
  const bool desk_only = title.empty();
  const gem::MenuItem *i = find_by_text(
      items, item, [&](const gem::MenuItem &m) { return !desk_only || m.desk_entry >= 0; });
  if (!i) {
    std::vector<std::string> names;
    for (const gem::MenuItem &m : items)
      if (!desk_only || m.desk_entry >= 0) names.push_back(charset::to_utf8(m.text));
    if (desk_only)
      throw LineFailed{"no Desk entry " + quoted(item) + " (entries: " + list_of(names) + ")"};
    throw LineFailed{"no item " + quoted(item) + " in the menu " + quoted(title) +
                     " (items: " + list_of(names) + ")"};
  }
  // Refused before any mouse movement is queued, since the click would choose nothing.
  if (!i->enabled) throw LineFailed{"the menu item " + quoted(item) + " is disabled"};
  open_menu_then_click(*t, centre(i->rect));
}

// Queues only the move onto the title and leaves the item's click in menu_click_. wait_input
// queues that click when the program is idle again and the right drop-down is open.
void ScriptRunner::open_menu_then_click(const gem::MenuTitle &title, Point target) {
  const Point p = centre(title.rect);
  queue(InputEvent::MouseMove, p.x, p.y);
  menu_click_ = MenuClick{title.object, charset::to_utf8(title.text), target};
}

// Finds where a click on the object would land, as the screen stands now. A form on the screen
// takes all clicks, so its tree is tried first and other trees are refused while it is up. After
// that come the menu bar and then the open windows.
void ScriptRunner::click_object(const std::string &role, int object) {
  OBJECT *tree = gem::tree_by_role(role);
  if (!tree)
    throw LineFailed{"no tree named " + quoted(role) + " (trees: " + list_of(roles_) + ")"};
  const int count = object_count(tree);
  if (object >= count) throw LineFailed{role + " has objects 0 to " + std::to_string(count - 1)};
  if (object_hidden(tree, object))
    throw LineFailed{"object " + std::to_string(object) + " of " + role + " is hidden"};

  const gem::FormInfo &form = gem::current_form();
  const GRECT rect = object_screen_rect(tree, object);
  if (form.tree == tree) {
    const Point p = centre(rect);
    queue_click(p.x, p.y);
    return;
  }
  if (form.tree)
    throw LineFailed{role + " takes no clicks while " +
                     (form.alert ? "the alert " + quoted(charset::to_utf8(form.alert_text))
                                 : "the dialog " + dialog_name(form.tree)) +
                     " is shown"};

  if (tree == gem::menu_bar_tree()) {
    const std::vector<gem::MenuTitle> titles = gem::menu_titles();
    for (const gem::MenuTitle &t : titles) {
      if (t.object == object) {
        const Point p = centre(t.rect);
        queue_click(p.x, p.y);
        return;
      }
      for (const gem::MenuItem &i : gem::menu_items(t.object))
        if (i.object == object) {
          // An item has no place to click until its menu is down, so this goes the same two-step
          // way as a menu line.
          open_menu_then_click(t, centre(i.rect));
          return;
        }
    }
    // Anything else of the bar shows only where the bar itself is.
    const int bar_bottom = titles.empty() ? 0 : titles.front().rect.g_y + titles.front().rect.g_h;
    // Objects starting at or below the bottom of the titles belong to the drop-downs or what lies
    // under them. With titles at y 0 and 19 high, an object at y 19 is refused and one at y 5 is
    // clicked.
    if (object == ROOT || rect.g_y >= bar_bottom)
      throw LineFailed{"object " + std::to_string(object) + " of " + role +
                       " is neither a title nor an item of the bar"};
    const Point p = centre(rect);
    queue_click(p.x, p.y);
    return;
  }

  // A window form: the accessory keeps the root at its window's work area.
  const std::vector<gem::WindowInfo> windows = gem::windows();
  // Goes from the back of the list, whose last entry is taken as the topmost window, so the
  // windows passed before w are those above it.
  for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
    // A form is tied to its window only by position: the root's corner must equal the corner of
    // the work area.
    if (!w->open || w->work.g_x != tree[ROOT].ob_x || w->work.g_y != tree[ROOT].ob_y) continue;
    GRECT visible;
    if (!intersect(rect, w->work, visible))
      throw LineFailed{"object " + std::to_string(object) + " of " + role +
                       " lies outside the work area of window " + std::to_string(w->handle)};
    // Aims at the middle of the part inside the work area. An object 100 wide with only its left
    // 40 showing is clicked about 20 from its left edge, not at 50, which would be outside.
    const Point p = centre(visible);
    // Only the point to be clicked must be free; a window that covers another part of the object
    // does not matter.
    for (auto above = windows.rbegin(); above != w; ++above)
      if (above->open && inside(above->outer, p.x, p.y))
        throw LineFailed{"object " + std::to_string(object) + " of " + role +
                         " is covered by window " + std::to_string(above->handle)};
    queue_click(p.x, p.y);
    return;
  }
  throw LineFailed{role + " is not on the screen"};
}

void ScriptRunner::expect_alert(const std::string &text) {
  const gem::FormInfo &form = gem::current_form();
  std::string shown;
  // An alert on the screen goes before a remembered one. For the latter, say the line with index 4
  // brought it up: next_ was 5 when it was answered. The expecting line, index 5, runs with next_
  // at 6, and 6 - 1 matches. One line further on it no longer does.
  if (form.alert)
    shown = form.alert_text;
  else if (last_alert_seen_line_ == static_cast<int>(next_) - 1)
    shown = last_alert_; // answered on the way (auto-answer) during the line before
  else
    throw LineFailed{"no alert is shown"};
  // The whole text must be equal, compared as UTF-8 because the alert's text is 8-bit and the
  // script's is not.
  if (charset::to_utf8(shown) != text)
    throw LineFailed{"the alert is " + quoted(charset::to_utf8(shown))};
}

// [SECTION] looking

void ScriptRunner::print_object(const std::string &role, int object) {
  OBJECT *tree = gem::tree_by_role(role);
  if (!tree)
    throw LineFailed{"no tree named " + quoted(role) + " (trees: " + list_of(roles_) + ")"};
  const int count = object_count(tree);
  if (object >= count) throw LineFailed{role + " has objects 0 to " + std::to_string(count - 1)};
  // Hidden objects are printed like others, unlike in click_object, so a script can look at their
  // state and flags.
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
  // The alert is tested first because it has a tree as well and would otherwise be printed as a
  // dialog.
  if (form.alert) {
    std::fprintf(out_, "alert: \"%s\"\n", charset::to_utf8(form.alert_text).c_str());
  } else if (form.tree) {
    std::fprintf(out_, "dialog: %s", dialog_name(form.tree).c_str());
    // A negative edit_object means that no field is being edited, and the line then ends after the
    // dialog's name.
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
  // The "shot:" line is printed only after the picture has been written; a failed write stops the
  // script with the writer's own message.
  if (!write_png(file, vdi::screen(), &error)) throw LineFailed{error};
  std::fprintf(out_, "shot: %s\n", file.c_str());
  std::fflush(out_);
}

} // namespace host

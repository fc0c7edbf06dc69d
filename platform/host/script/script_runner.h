// The headless front end: runs a script against the GEM screen on the virtual clock and
// prints what a person would have seen and heard.
//
// Each line runs when the program is idle, as a person acts only when the screen waits:
// a line's input is queued and handed out on the following waits; a wait moves the
// virtual clock, stopping at every timer the program sets on the way. Printed lines:
// "alert: TEXT -> BUTTON", "note: FREQ TICKS", "bell", "shot: FILE" and the answers of
// print-object and print-screen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/sound.h"
#include "platform/gem/aes/inspect.h"
#include "platform/gem/frontend.h"
#include "platform/host/script/screen_targets.h"
#include "platform/host/script/script_parser.h"

namespace host {

class ScriptRunner final : public gem::FrontEnd, public sound::Sink {
public:
  // `name` is the script's file name, for messages. Output goes to `out`, the message of
  // a line that cannot be carried out to `err`.
  ScriptRunner(Script script, std::string name, std::FILE *out, std::FILE *err);

  bool wait_input(gem::InputEvent &event, std::int64_t deadline_ms, bool idle) override;
  void mouse_form(int form, bool visible) override;
  void alert_answered(const std::string &text, int button) override;
  void play(const sound::Event &event) override;

  // 0 when the script ran to its end, 1 when a line could not be carried out.
  int exit_status() const { return status_; }
  // After the program ended by itself ("  Afslut"): 0 when no line was left, else 1 with
  // a message on err naming the first line that could not run.
  int program_ended();

private:
  struct LineFailed {
    std::string why;
  };

  void run_line(const ScriptLine &line);
  // The script is over: the next wait gives the program a Quit, as the window's close
  // button does, so that it ends keeping what was under way.
  void finish(int status, const std::string &message);
  std::string where(const ScriptLine *line) const; // "FILE: line N (TEXT): "
  void report(const std::string &message);         // "mirvo: message" on err

  void queue(gem::InputEvent::Kind kind, int x, int y, std::uint16_t key = 0, int shift = 0);
  void queue_click(int x, int y);
  void queue_alert_answer(int button); // throws LineFailed
  void act(const Target &target);
  template <typename Find> void act_on(Find find); // throws LineFailed
  void choose_menu(const std::string &title, const std::string &item);
  void click_object(const std::string &role, int object);
  void expect_alert(const std::string &text);
  void print_object(const std::string &role, int object);
  void print_screen();
  void shot(const std::string &file);

  Script script_;
  std::string name_;
  std::FILE *out_;
  std::FILE *err_;
  std::size_t next_ = 0;
  const ScriptLine *current_ = nullptr; // the line whose input or wait is under way

  std::deque<gem::InputEvent> queue_;
  int mouse_x_ = 320, mouse_y_ = 240; // where the queued input leaves the mouse
  // A menu choice under way: the mouse went onto the title; the item is clicked once the
  // drop-down is down.
  struct MenuClick {
    int title_object = -1;
    std::string title_utf8;
    Point target;
  };
  std::optional<MenuClick> menu_click_;
  bool waiting_ = false;
  std::int64_t wait_until_ms_ = 0;

  int auto_answer_ = 0; // 0 = off
  const ScriptLine *auto_answer_line_ = nullptr;
  int alerts_answered_ = 0;
  int answer_pending_ = -1;       // alerts_answered_ when the runner clicked an alert's button
  std::string last_alert_;        // 8-bit, the alert answered last
  int last_alert_seen_line_ = -1; // next_ when it was answered

  int mouse_form_ = 0;
  bool mouse_visible_ = true;

  int status_ = 0;
  bool finished_ = false;
};

} // namespace host

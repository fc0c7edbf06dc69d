// Shared set-up of the calendar tests: a started program on a fresh drive C: with the
// virtual clock, and access to the agenda directory's files as bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "calendar/storage.h"
#include "resource/resource.h"
#include "shell/helpers.h"
#include "tests/support/harness.h"

using namespace shell;
using namespace calendar;

namespace caltest {

using Bytes = std::vector<std::uint8_t>;

// The field scramble key, as released: agenda files on users' disks depend on it.
inline constexpr std::uint8_t kKey[58] = {
    0x94, 0xE3, 0x0C, 0x08, 0x1C, 0x3C, 0x5C, 0x51, 0x28, 0xBC, 0x97, 0xE9, 0x64, 0x92, 0xBB,
    0x54, 0xF5, 0x8B, 0xBE, 0x99, 0xEC, 0x13, 0x6D, 0x16, 0x5A, 0xF6, 0xB5, 0xDD, 0xE2, 0x58,
    0x36, 0xA2, 0xC2, 0xC5, 0xFC, 0xD5, 0x04, 0xAD, 0x88, 0xBD, 0x7A, 0x45, 0xB6, 0xAC, 0xCD,
    0x10, 0x4A, 0x36, 0x12, 0x52, 0x54, 0x50, 0x60, 0x47, 0xF0, 0x02, 0xAF, 0x07,
};

// A field of n bytes as it is stored: byte i < n - 1 XOR key[i] XOR (n + i); last byte plain.
inline Bytes stored_field(const std::string &plain, int n) {
  Bytes out(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n && i < static_cast<int>(plain.size()); ++i)
    out[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(plain[static_cast<std::size_t>(i)]);
  for (int i = 0; i < n - 1; ++i)
    out[static_cast<std::size_t>(i)] ^= static_cast<std::uint8_t>(kKey[i] ^ ((n + i) & 0xFF));
  return out;
}

// Day record fields by name, for building records by hand.
struct DayRecord {
  std::string given = std::string(14, '\0');
  std::string alarms[11], reminders[3], slots[11] = {" 800", " 900", "1000", "1100", "1200", "1300",
                                                     "1400", "1500", "1600", "1700", "1800"};
  std::string appointments[11], notes[6];

  Bytes bytes() const {
    Bytes out;
    auto add = [&](const std::string &text, int n) {
      Bytes f = stored_field(text, n);
      out.insert(out.end(), f.begin(), f.end());
    };
    add(given, 14);
    for (const auto &t : alarms)
      add(t, 4);
    for (const auto &t : reminders)
      add(t, 4);
    for (const auto &t : slots)
      add(t, 4);
    for (const auto &t : appointments)
      add(t, 31);
    for (const auto &t : notes)
      add(t, 59);
    return out;
  }
};

inline void put16(Bytes &b, std::size_t at, std::uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// An 80-byte settings file: alarm, date stamp, given, enabled, then six (name, in use).
struct SettingsBytes {
  std::uint16_t alarm_time = 0, date_stamp = 0, given = 0, enabled = 0;
  std::pair<std::string, std::uint16_t> entries[6] = {{"STANDARD", 1}, {"AGENDA 2", 0},
                                                      {"AGENDA 3", 0}, {"AGENDA 4", 0},
                                                      {"AGENDA 5", 0}, {"AGENDA 6", 0}};
  Bytes bytes() const {
    Bytes b(80, 0);
    put16(b, 0, alarm_time);
    put16(b, 2, date_stamp);
    put16(b, 4, given);
    put16(b, 6, enabled);
    for (std::size_t i = 0; i < 6; ++i) {
      std::copy(entries[i].first.begin(), entries[i].first.end(), b.begin() + 8 + 12 * i);
      put16(b, 8 + 12 * i + 9, entries[i].second);
    }
    return b;
  }
};

// An agenda file holding the given days, slot by slot.
inline Bytes agenda_file_of(std::initializer_list<std::pair<std::uint16_t, DayRecord>> days) {
  Bytes out(64, 0);
  std::size_t e = 0;
  for (const auto &[day, record] : days) {
    put16(out, 2 * e++, day);
    Bytes rec = record.bytes();
    out.insert(out.end(), rec.begin(), rec.end());
    out.push_back(0);
  }
  return out;
}

class CalendarSession : public ::testing::Test {
protected:
  harness::Options options;
  std::optional<harness::Session> session;

  // A fresh drive with the clock at `clock`; files may be put on it before start().
  void prepare(const mclock::DateTime &clock) {
    options.clock = clock;
    session.emplace(options);
  }
  void start_at(const mclock::DateTime &clock) {
    prepare(clock);
    session->start();
  }
  // Ends the program and starts it again on the same files, with the clock where it was.
  void restart() {
    std::vector<std::pair<std::string, Bytes>> files;
    for (const std::string &name : agenda_files())
      files.emplace_back(name, read(name));
    mclock::DateTime now = mclock::dos_now();
    session.reset();
    prepare(now);
    for (const auto &[name, bytes] : files)
      write(name, bytes);
    session->start();
  }
  // Opens the calendar window from the Desk menu.
  void open_calendar() { session->desk("  Duzaveze"); }
  // Text of an object of the calendar window form or the day page dialog (8-bit).
  static std::string form_text(WORD object) {
    return obj_text_of(g_trees.calendar_window_form, object);
  }
  static std::string dialog_text(WORD object) {
    return obj_text_of(g_trees.day_page_dialog, object);
  }
  static std::string obj_text_of(OBJECT *tree, WORD object) {
    const OBJECT &o = tree[object];
    auto type = o.ob_type & 0xFF;
    if (type == G_STRING || type == G_BUTTON || type == G_TITLE) return ob_string(o);
    return ob_tedinfo(o)->te_ptext;
  }
  int bells() const {
    int n = 0;
    for (const sound::Event &e : session->sounds())
      if (e.kind == sound::Event::Bell) ++n;
    return n;
  }
  int notes() const {
    int n = 0;
    for (const sound::Event &e : session->sounds())
      if (e.kind == sound::Event::Note) ++n;
    return n;
  }
  void TearDown() override { session.reset(); }

  std::string agenda_path(const std::string &name) const {
    return std::string("ZODIREDE\\AGENDAS\\") + name;
  }
  bool exists(const std::string &name) const {
    return std::filesystem::exists(session->file(agenda_path(name)));
  }
  Bytes read(const std::string &name) const {
    std::ifstream in(session->file(agenda_path(name)), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void write(const std::string &name, const Bytes &bytes) const {
    std::ofstream out(session->file(agenda_path(name)), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<std::string> agenda_files() const {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(session->file("ZODIREDE\\AGENDAS")))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The day page dialog's texts, in the program thread.
  static void set_page_text(WORD object, const std::string &text) {
    obj_text_set(g_trees.day_page_dialog, object, text.c_str());
  }
  static std::string page_text_of(WORD object) {
    return std::string(obj_text_ptr(g_trees.day_page_dialog, object));
  }
};

} // namespace caltest

// What the user keeps on the drive, as the program sees it after a fresh start: every card
// of every card file in the catalogue (titles and lines, in index order), the data-record
// invariant of each card file, the card-file catalogue, the agenda catalogue and the daily
// alarm, and every day page of every agenda in use. Two states compare equal when the user
// could not tell them apart.
//
// Also: a folder of files to start the program on, copied in and out of harness sessions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "calendar/calendar.h"
#include "calendar/objects.h"
#include "calendar/storage.h"
#include "cards/catalogue.h"
#include "cards/storage.h"
#include "platform/dos/drives.h"
#include "platform/gem/screen.h"
#include "resource/resource.h"
#include "shell/helpers.h"
#include "tests/support/harness.h"

using namespace shell;
using namespace cards;
using namespace calendar;

namespace reliability {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kReturn = 0x1C0D;

inline Bytes read_bytes(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::uint16_t word_at(const Bytes &b, std::size_t at) {
  return at + 1 < b.size() ? static_cast<std::uint16_t>(b[at] | b[at + 1] << 8) : 0;
}

// [SECTION] The user's data

struct Card {
  std::string title;
  std::vector<std::string> lines;
  friend bool operator==(const Card &, const Card &) = default;
};

struct UserData {
  std::vector<std::string> card_slots;            // "name:in use" of the six slots
  std::map<std::string, std::vector<Card>> cards; // card file -> cards in index order
  std::vector<std::string> broken;                // invariants that do not hold
  std::vector<std::string> agenda_slots;          // "name:in use" of the six agendas
  std::string daily_alarm;                        // time, on/off, given
  std::map<std::string, std::string> pages;       // "file/day" -> the page's texts

  friend bool operator==(const UserData &, const UserData &) = default;

  std::string describe() const {
    std::ostringstream o;
    o << "card slots:";
    for (const auto &s : card_slots)
      o << " " << s;
    for (const auto &[name, list] : cards) {
      o << "\n  " << name << ":";
      for (const auto &c : list) {
        o << " [" << c.title;
        for (const auto &l : c.lines)
          if (!l.empty()) o << "|" << l;
        o << "]";
      }
    }
    o << "\nagendas:";
    for (const auto &s : agenda_slots)
      o << " " << s;
    o << "\ndaily alarm " << daily_alarm << "\npages:";
    for (const auto &[at, text] : pages)
      o << "\n  " << at << " " << text;
    for (const auto &b : broken)
      o << "\nBROKEN: " << b;
    return o.str();
  }
};

// The cards of the current card file, read through the storage as the window reads them
// (which recovers what a stop left behind), and the data-record invariant from its files.
inline void read_current_card_file(const fs::path &kartotek, const std::string &name,
                                   UserData &data) {
  auto &s = g_card_store;
  s.free_list_check_due = 1;
  close_card_files();
  if (!open_card_files()) {
    data.broken.push_back(name + ": cannot be opened");
    return;
  }
  std::vector<Card> list;
  std::multiset<int> named;
  for (WORD p = 1; p <= s.card_count; ++p) {
    if (!read_index_entry(p)) {
      data.broken.push_back(name + ": entry " + std::to_string(p) + " cannot be read");
      break;
    }
    Card card{entry_title(), {}};
    WORD record = entry_record();
    named.insert(record);
    for (WORD line = 29; line < 36; ++line)
      obj_text_set(g_trees.card_window_form, line, "");
    read_card_record(record);
    for (WORD line = 29; line < 36; ++line)
      card.lines.push_back(obj_text_ptr(g_trees.card_window_form, line));
    list.push_back(card);
  }
  int c = s.card_count;
  close_card_files();
  Bytes fre = read_bytes(kartotek / (name + ".FRE"));
  if (fs::exists(kartotek / (name + ".FRE")) && fre.size() < 2)
    data.broken.push_back(name + ": a free list without its count");
  int f = static_cast<std::int16_t>(word_at(fre, 0));
  if (f < 0 || 2 * static_cast<std::size_t>(f) + 2 > fre.size()) {
    if (f != 0) data.broken.push_back(name + ": free list count " + std::to_string(f));
    f = 0;
  }
  for (int k = 1; k <= f; ++k)
    named.insert(word_at(fre, 2 * static_cast<std::size_t>(k)));
  std::multiset<int> expected;
  for (int r = 0; r < c + f; ++r)
    expected.insert(r);
  if (named != expected)
    data.broken.push_back(name + ": data records of " + std::to_string(c) + " cards and " +
                          std::to_string(f) + " free are not each named once");
  data.cards[name] = list;
}

// Everything the user keeps, read in the program of `s` (which runs, idle).
inline UserData read_user_data(harness::Session &s) {
  UserData data;
  fs::path kartotek = s.file("ZODIREDE\\KARTOTEK"), agendas = s.file("ZODIREDE\\AGENDAS");
  s.run([&] {
    // Card files: the catalogue as the menu reads it, then each card file in use.
    catalogue_load();
    WORD current = g_card_catalogue.current_slot;
    for (WORD i = 0; i < card_files::kSlotCount; ++i) {
      const auto &slot = g_card_store.slots[i];
      data.card_slots.push_back(std::string(slot.name) + ":" + std::to_string(slot.in_use));
      if (!slot.in_use) continue;
      g_card_catalogue.current_slot = i;
      read_current_card_file(kartotek, slot.name, data);
    }
    g_card_catalogue.current_slot = current;

    // The settings file as it is on the disk.
    Bytes settings = read_bytes(agendas / "00000100");
    if (settings.size() != calfile::kSettingsBytes) {
      data.broken.push_back("settings file of " + std::to_string(settings.size()) + " bytes");
      settings.resize(calfile::kSettingsBytes, 0);
    }
    const SettingsRecord record = calfile::decode_settings(
        std::span<const std::uint8_t, calfile::kSettingsBytes>(settings.data(), settings.size()));
    data.daily_alarm = std::to_string(record.alarm_time >> 8) + ":" +
                       std::to_string(record.alarm_time & 0xFF) + " on " +
                       std::to_string(record.enabled) + " given " + std::to_string(record.given);
    for (const auto &e : record.entries)
      data.agenda_slots.push_back(std::string(e.name) + ":" + std::to_string(e.in_use));

    // Every day of every file of an agenda in use, loaded as the day page shows it.
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(agendas))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
      if (name == "00000100") continue;
      if (name.size() != 8 ||
          !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        data.broken.push_back("stray file " + name);
        continue;
      }
      int agenda = std::stoi(name.substr(0, 2)), month = std::stoi(name.substr(4, 2)),
          year = 1900 + std::stoi(name.substr(6, 2));
      if (agenda < 1 || agenda > 6 || month < 1 || month > 12) continue;
      if (record.entries[agenda - 1].in_use == 0) continue; // not shown anywhere
      Bytes file = read_bytes(agendas / name);
      std::set<int> days;
      for (int e = 0; e < calfile::kDirectoryEntries; ++e) {
        int day = word_at(file, static_cast<std::size_t>(2 * e));
        if (day != 0 && !days.insert(day).second)
          data.broken.push_back(name + " names day " + std::to_string(day) + " twice");
      }
      for (int day : days) {
        access_day_page(static_cast<WORD>(year), static_cast<WORD>(month - 1),
                        static_cast<WORD>(day), static_cast<WORD>(agenda), 1);
        std::string text;
        for (WORD o = calobj::kFirstNote; o <= calobj::kFirstAlarm + 10; ++o) {
          if (o > calobj::kFirstSlotTime + 10 && o < calobj::kFirstAppointment) continue;
          text += std::string(page_text(o)) + "|";
        }
        for (auto flag : g_storage.given_flags)
          text += flag != 0 ? 'A' : '-';
        data.pages[name + "/" + std::to_string(day)] = text;
      }
    }
  });
  return data;
}

// [SECTION] Invariants of the files as they lie on the disk

// What is wrong with the files of a drive folder's ZODIREDE tree, read as bytes: for each
// card file in INFOFILE, an index of count + 1 records whose entries and the free list
// name each data record once (an index of no bytes at all reads as empty); the settings
// file's 80 bytes; no agenda file naming a day
// twice or a day that no month has.
inline std::vector<std::string> disk_invariants(const fs::path &drive) {
  std::vector<std::string> wrong;
  fs::path kartotek = drive / "ZODIREDE" / "KARTOTEK", agendas = drive / "ZODIREDE" / "AGENDAS";
  Bytes info = read_bytes(kartotek / "INFOFILE");
  if (!info.empty() && info.size() != 72)
    wrong.push_back("INFOFILE of " + std::to_string(info.size()) + " bytes");
  for (std::size_t i = 0; i + 12 <= info.size(); i += 12) {
    if (word_at(info, i + 9) == 0 && i != 0) continue;
    std::string name(reinterpret_cast<const char *>(&info[i]),
                     strnlen(reinterpret_cast<const char *>(&info[i]), 8));
    if (!fs::exists(kartotek / (name + ".NDX"))) continue; // not opened yet
    Bytes ndx = read_bytes(kartotek / (name + ".NDX")),
          fre = read_bytes(kartotek / (name + ".FRE"));
    int c = static_cast<std::int16_t>(word_at(ndx, 0));
    int f = fre.size() >= 2 ? static_cast<std::int16_t>(word_at(fre, 0)) : 0;
    // An index whose header could not be written (a full disk as it was made) is empty.
    if (c < 0 || (!ndx.empty() && ndx.size() != static_cast<std::size_t>(c + 1) * 33)) {
      wrong.push_back(name + ".NDX: count " + std::to_string(c) + ", " +
                      std::to_string(ndx.size()) + " bytes");
      continue;
    }
    bool fre_exists = fs::exists(kartotek / (name + ".FRE"));
    if (f < 0 || (fre_exists && fre.size() < 2 * static_cast<std::size_t>(f) + 2)) {
      wrong.push_back(name + ".FRE: count " + std::to_string(f) + ", " +
                      std::to_string(fre.size()) + " bytes");
      continue;
    }
    std::multiset<int> named, expected;
    for (int p = 1; p <= c; ++p)
      named.insert(word_at(ndx, static_cast<std::size_t>(p) * 33 + 31));
    for (int k = 1; k <= f; ++k)
      named.insert(word_at(fre, 2 * static_cast<std::size_t>(k)));
    for (int r = 0; r < c + f; ++r)
      expected.insert(r);
    if (named != expected)
      wrong.push_back(name + ": data records of " + std::to_string(c) + " cards and " +
                      std::to_string(f) + " free are not each named once");
  }
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(agendas, ec)) {
    std::string name = entry.path().filename().string();
    Bytes file = read_bytes(entry.path());
    if (name == "00000100") {
      if (file.size() != 80) wrong.push_back("settings file of " + std::to_string(file.size()));
      continue;
    }
    std::set<int> days;
    for (int e = 0; e < 32; ++e) {
      int day = word_at(file, static_cast<std::size_t>(2 * e));
      if (day == 0) continue;
      if (day > 31 || !days.insert(day).second)
        wrong.push_back(name + ": day " + std::to_string(day) + " in entry " + std::to_string(e));
    }
  }
  return wrong;
}

// [SECTION] Folders and sessions

inline void copy_folder(const fs::path &from, const fs::path &to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

// A saved drive folder (the ZODIREDE tree) that sessions start on.
class SavedDrive {
public:
  SavedDrive() {
    static int serial = 0;
    folder_ = fs::temp_directory_path() /
              ("mirvo-reliability-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
  }
  ~SavedDrive() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  SavedDrive(const SavedDrive &) = delete;
  SavedDrive &operator=(const SavedDrive &) = delete;

  void save_from(const harness::Session &s) { copy_folder(s.drive() / "ZODIREDE", folder_); }
  void load_into(const harness::Session &s) const { copy_folder(folder_, s.drive() / "ZODIREDE"); }
  const fs::path &folder() const { return folder_; }

private:
  fs::path folder_;
};

// The program started afresh on a saved drive; the user's data as it then finds them.
inline UserData data_after_fresh_start(const SavedDrive &drive, const harness::Options &o = {}) {
  harness::Session s(o);
  drive.load_into(s);
  s.auto_answer(1);
  s.start();
  UserData data = read_user_data(s);
  // A start after a stop says nothing: the program puts right what it finds by itself.
  for (const auto &alert : s.alerts())
    if (alert.text_utf8.find("Klokken er nu") == std::string::npos)
      data.broken.push_back("alert at the start: " + alert.text_utf8);
  return data;
}

// Runs `fn` in the program; a stop (dos::Crash) inside it ends the program there, as a
// crash would, instead of letting it run on. True when it stopped.
inline bool run_until_stop(harness::Session &s, const std::function<void()> &fn) {
  bool stopped = false;
  try {
    s.run([&] {
      try {
        fn();
      } catch (const dos::Crash &) {
        stopped = true;
        throw gem::Shutdown{};
      }
    });
  } catch (const dos::Crash &) {
    stopped = true;
  }
  return stopped;
}

// True when the program of `s` ended with dos::Crash.
inline bool ended_by_stop(const harness::Session &s) {
  if (!s.finished() || !s.last_exception()) return false;
  try {
    std::rethrow_exception(s.last_exception());
  } catch (const dos::Crash &) {
    return true;
  } catch (...) {
  }
  return false;
}

} // namespace reliability

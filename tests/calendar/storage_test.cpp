// Agenda files and the settings file against bytes written out by hand, and the storage's
// answers to damaged files and failing disks.
#include <cstring>

#include "calendar/objects.h"
#include "calendar/storage.h"
#include "calendar/window.h"
#include "platform/core/charset.h"
#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "tests/calendar/calendar_fixture.h"

using namespace shell;
using namespace calendar;

namespace {

using namespace caltest;

const std::string kNote59 = "Notat paa nioghalvtreds tegn, som fylder feltet helt ud. X!";
const std::string kTandlaege = "Tand\xB4ge";

Bytes directory_bytes(std::initializer_list<std::uint16_t> days) {
  Bytes b(64, 0);
  std::size_t e = 0;
  for (std::uint16_t d : days)
    put16(b, 2 * e++, d);
  return b;
}

Bytes agenda_file(const Bytes &directory, std::initializer_list<DayRecord> slots) {
  Bytes out = directory;
  for (const DayRecord &r : slots) {
    Bytes rec = r.bytes();
    out.insert(out.end(), rec.begin(), rec.end());
    out.push_back(0); // the slot's unused 810th byte
  }
  return out;
}

class AgendaFiles : public CalendarSession {
protected:
  void SetUp() override { start_at({1987, 5, 17, 10, 0, 0, 0}); }

  // Fills the day page: a 59-character note, a four-digit alarm, an appointment, a reminder.
  static void type_sample_page() {
    clear_day_page();
    set_page_text(calobj::kFirstNote, kNote59);
    set_page_text(calobj::kFirstAlarm, "0730");
    set_page_text(calobj::kFirstAppointment + 6, kTandlaege);
    set_page_text(calobj::kFirstReminder, "1200");
    g_storage.given_flags[0] = kGivenMark;
  }
  static DayRecord sample_record() {
    DayRecord r;
    r.given[0] = 'A';
    r.notes[0] = kNote59;
    r.alarms[0] = "0730";
    r.appointments[6] = kTandlaege;
    r.reminders[0] = "1200";
    return r;
  }
};

TEST_F(AgendaFiles, FileNamesFollowAgendaMonthAndYear) {
  struct Case {
    int year, month, day, agenda;
    const char *name;
  } cases[] = {
      {1987, 4, 17, 3, "03990587"}, {0, 0, 0, 0, "00000100"},      {2086, 2, 1, 1, "01990386"},
      {1986, 2, 9, 1, "01990386"},  {1999, 11, 31, 6, "06991299"},
  };
  session->run([&] {
    for (const Case &c : cases) {
      make_agenda_file_name(static_cast<WORD>(c.year), static_cast<WORD>(c.month),
                            static_cast<WORD>(c.day), static_cast<WORD>(c.agenda));
      EXPECT_EQ(std::string(g_calendar.agenda_path),
                std::string("C:\\ZODIREDE\\AGENDAS\\") + c.name);
    }
  });
}

TEST_F(AgendaFiles, StoredDayMatchesHandWrittenBytes) {
  WORD result = 0;
  session->run([&] {
    type_sample_page();
    result = access_day_page(1987, 4, 17, 3, 0);
  });
  EXPECT_EQ(result, 1);
  ASSERT_TRUE(exists("03990587"));
  Bytes file = read("03990587");
  Bytes want = directory_bytes({17});
  Bytes rec = sample_record().bytes();
  want.insert(want.end(), rec.begin(), rec.end());
  ASSERT_EQ(file.size(), 64u + 809u); // the slot's 810th byte is never written
  EXPECT_EQ(file, want);

  // A few bytes worked out by hand.
  EXPECT_EQ(file[0], 17);
  EXPECT_EQ(file[1], 0);
  EXPECT_EQ(file[64 + 0], 'A' ^ 0x94 ^ 14);       // given flag 0
  EXPECT_EQ(file[64 + 13], 0);                    // last flag: plain
  EXPECT_EQ(file[64 + 14 + 0], '0' ^ 0x94 ^ 4);   // alarm "0730"
  EXPECT_EQ(file[64 + 14 + 3], '0');              // its last byte plain, no NUL stored
  EXPECT_EQ(file[64 + 455 + 0], 'N' ^ 0x94 ^ 59); // the note
  EXPECT_EQ(file[64 + 455 + 58], '!');            // the 59th character plain, no NUL
  EXPECT_EQ(file[64 + 114 + 6 * 31 + 8], 0 ^ kKey[8] ^ (31 + 8)); // the NUL after Tandlæge

  // And back: the full note and the four-digit time come back intact.
  session->run([&] {
    clear_day_page();
    EXPECT_EQ(access_day_page(1987, 4, 17, 3, 1), 1);
    EXPECT_EQ(page_text_of(calobj::kFirstNote), kNote59);
    EXPECT_EQ(page_text_of(calobj::kFirstAlarm), "0730");
    EXPECT_EQ(page_text_of(calobj::kFirstAppointment + 6), kTandlaege);
    EXPECT_EQ(page_text_of(calobj::kFirstReminder), "1200");
    EXPECT_EQ(page_text_of(calobj::kFirstSlotTime), " 800");
    EXPECT_EQ(g_storage.given_flags[0], kGivenMark);
    EXPECT_EQ(g_storage.given_flags[1], 0);
  });
}

TEST_F(AgendaFiles, LoadsAFileWrittenByHand) {
  DayRecord r;
  r.slots[0] = "0815";
  r.appointments[0] = "Morgenmoede";
  r.alarms[0] = "0810";
  r.given[11] = 'A';
  write("02990587", agenda_file(directory_bytes({0, 4}), {DayRecord{}, r}));
  session->run([&] {
    EXPECT_EQ(access_day_page(1987, 4, 4, 2, 1), 1);
    EXPECT_EQ(page_text_of(calobj::kFirstSlotTime), "0815");
    EXPECT_EQ(page_text_of(calobj::kFirstAppointment), "Morgenmoede");
    EXPECT_EQ(page_text_of(calobj::kFirstAlarm), "0810");
    EXPECT_EQ(g_storage.given_flags[11], kGivenMark);
    // A day with no entry is an empty page with the default slot times.
    set_page_text(calobj::kFirstNote, "stale");
    EXPECT_EQ(access_day_page(1987, 4, 5, 2, 1), 1);
    EXPECT_EQ(page_text_of(calobj::kFirstNote), "");
    EXPECT_EQ(page_text_of(calobj::kFirstSlotTime), " 800");
    EXPECT_EQ(page_text_of(calobj::kFirstSlotTime + 10), "1800");
    EXPECT_TRUE(day_page_is_empty());
  });
}

TEST_F(AgendaFiles, SlotsAreReusedFreedAndTheLastEmptiedDayDeletesTheFile) {
  auto store = [&](int day, const char *appointment) {
    session->run([&] {
      clear_day_page();
      set_page_text(calobj::kFirstAppointment, appointment);
      access_day_page(1987, 4, static_cast<WORD>(day), 1, 0);
    });
  };
  auto directory = [&] {
    Bytes f = read("01990587");
    return Bytes(f.begin(), f.begin() + 8);
  };
  store(17, "a");
  store(3, "b");
  EXPECT_EQ(directory(), (Bytes{17, 0, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(read("01990587").size(), 64u + 810u + 809u);
  store(17, "c"); // same slot again
  EXPECT_EQ(directory(), (Bytes{17, 0, 3, 0, 0, 0, 0, 0}));
  store(17, ""); // emptied: its entry is freed, the file keeps its size
  EXPECT_EQ(directory(), (Bytes{0, 0, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(read("01990587").size(), 64u + 810u + 809u);
  store(20, "d"); // the first free slot
  EXPECT_EQ(directory(), (Bytes{20, 0, 3, 0, 0, 0, 0, 0}));
  store(3, "");
  store(20, "");
  EXPECT_FALSE(exists("01990587"));

  // Edited slot times alone do not make a page: nothing is created.
  session->run([&] {
    clear_day_page();
    set_page_text(calobj::kFirstSlotTime, "0745");
    EXPECT_TRUE(day_page_is_empty());
    access_day_page(1987, 4, 9, 1, 0);
  });
  EXPECT_FALSE(exists("01990587"));
}

TEST_F(AgendaFiles, ADayNamedTwiceReadsTheFirstEntryAndStoringClearsTheOther) {
  DayRecord first, second;
  first.appointments[0] = "first";
  second.appointments[0] = "second";
  write("01990587", agenda_file(directory_bytes({5, 7, 5}), {first, DayRecord{}, second}));
  session->run([&] {
    access_day_page(1987, 4, 5, 1, 1);
    EXPECT_EQ(page_text_of(calobj::kFirstAppointment), "first");
    set_page_text(calobj::kFirstAppointment, "edited");
    access_day_page(1987, 4, 5, 1, 0);
  });
  Bytes f = read("01990587");
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 6), (Bytes{5, 0, 7, 0, 0, 0}));
  session->run([&] {
    access_day_page(1987, 4, 5, 1, 1);
    EXPECT_EQ(page_text_of(calobj::kFirstAppointment), "edited");
  });
}

TEST_F(AgendaFiles, AFullDirectoryWithoutTheDayRefusesToStoreAndLosesNothing) {
  // 32 entries in use, none of them day 9: only a damaged file looks like this.
  Bytes dir(64, 0);
  std::uint16_t days[32];
  for (int e = 0; e < 32; ++e)
    days[e] = static_cast<std::uint16_t>(e < 8 ? e + 1 : e + 2);
  days[31] = 40;
  for (int e = 0; e < 32; ++e)
    put16(dir, static_cast<std::size_t>(2 * e), days[e]);
  DayRecord kept;
  kept.appointments[0] = "kept";
  Bytes file = agenda_file(dir, {kept});
  write("01990587", file);

  session->auto_answer(1);
  session->run([&] {
    clear_day_page();
    set_page_text(calobj::kFirstAppointment, "new");
    EXPECT_EQ(access_day_page(1987, 4, 9, 1, 0), 0);
  });
  ASSERT_EQ(session->alerts().size(), 1u);
  EXPECT_NE(session->alerts()[0].text_utf8.find("beskadiget"), std::string::npos);
  EXPECT_EQ(read("01990587"), file);
  session->run([&] {
    access_day_page(1987, 4, 1, 1, 1);
    EXPECT_EQ(page_text_of(calobj::kFirstAppointment), "kept");
  });
}

TEST_F(AgendaFiles, TextsFromADamagedRecordAreBoundedToTheirBuffers) {
  DayRecord r;
  r.appointments[0] = std::string(31, 'Z'); // no NUL in the 31-byte field
  r.notes[5] = std::string(59, 'Y');
  r.alarms[3] = "9999";
  write("01990587", agenda_file(directory_bytes({12}), {r}));
  session->run([&] {
    access_day_page(1987, 4, 12, 1, 1);
    EXPECT_EQ(page_text_of(calobj::kFirstAppointment), std::string(30, 'Z'));
    EXPECT_EQ(page_text_of(calobj::kFirstNote + 5), std::string(59, 'Y'));
    EXPECT_EQ(page_text_of(calobj::kFirstAlarm + 3), "9999");
  });
}

TEST_F(AgendaFiles, AFileCutShortReadsAsFreeSlotsAndAnEmptyOneIsRemoved) {
  write("01990587", Bytes{}); // the program stopped right after creating it
  session->run([&] {
    set_page_text(calobj::kFirstNote, "stale");
    access_day_page(1987, 4, 17, 1, 1);
    EXPECT_TRUE(day_page_is_empty());
  });
  EXPECT_FALSE(exists("01990587"));

  // A record cut short keeps what is there and reads the rest as empty.
  DayRecord r;
  r.appointments[0] = "whole";
  r.notes[0] = "lost";
  Bytes file = agenda_file(directory_bytes({2}), {r});
  file.resize(64 + 455); // up to the notes
  write("01990587", file);
  session->run([&] {
    access_day_page(1987, 4, 2, 1, 1);
    EXPECT_EQ(page_text_of(calobj::kFirstAppointment), "whole");
    EXPECT_EQ(page_text_of(calobj::kFirstNote), "");
  });
}

TEST_F(AgendaFiles, AFailedCreateOrShortWriteIsReportedAndNamesNothing) {
  session->auto_answer(1);
  session->run([&] {
    clear_day_page();
    set_page_text(calobj::kFirstAppointment, "x");
    dos::fail_call(0x3C, 1, dos::ERROR_ACCESS_DENIED);
    EXPECT_EQ(access_day_page(1987, 4, 17, 1, 0), 0);
    dos::clear_faults();
  });
  EXPECT_EQ(session->alerts().size(), 1u);
  EXPECT_FALSE(exists("01990587"));

  DayRecord kept;
  kept.appointments[0] = "kept";
  Bytes file = agenda_file(directory_bytes({3}), {kept});
  write("01990587", file);
  session->run([&] {
    clear_day_page();
    set_page_text(calobj::kFirstAppointment, "new day in a new slot");
    dos::short_write(1, 100); // the disk fills up during the record
    EXPECT_EQ(access_day_page(1987, 4, 18, 1, 0), 0);
    dos::clear_faults();
  });
  EXPECT_EQ(session->alerts().size(), 2u);
  Bytes after = read("01990587");
  EXPECT_EQ(Bytes(after.begin(), after.begin() + 64), directory_bytes({3}));
}

// A day whose load failed shows an empty page, never the day shown before; it is not
// stored over the day, and what was typed on it is said not to be stored.
TEST_F(AgendaFiles, APageWhoseLoadFailedIsEmptyAndNotStoredOverTheDay) {
  DayRecord kept;
  kept.appointments[0] = "kept";
  const Bytes file = agenda_file(directory_bytes({3}), {kept});
  struct Case {
    const char *what;
    std::function<void()> damage; // before the load
  } cases[] = {
      {"reading the directory fails", [] { dos::fail_call(0x3F, 1, dos::ERROR_ACCESS_DENIED); }},
      {"the month file is a folder",
       [&] {
         std::filesystem::remove(session->file(agenda_path("01990587")));
         std::filesystem::create_directory(session->file(agenda_path("01990587")));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(session->file(agenda_path("01990587")));
    write("01990587", file);
    session->auto_answer(1);
    std::size_t alerts = session->alerts().size();
    session->run([&] {
      clear_day_page();
      set_page_text(calobj::kFirstAppointment, "another day's text");
      c.damage();
      EXPECT_EQ(access_day_page(1987, 4, 3, 1, 1), 0);
      dos::clear_faults();
      EXPECT_TRUE(day_page_is_empty());
    });
    EXPECT_EQ(session->alerts().size(), alerts + 1); // the load's failure
    // Left as shown, it is not stored and nothing is said; typed on, it is said.
    session->run([] { EXPECT_EQ(access_day_page(1987, 4, 3, 1, 0), 0); });
    EXPECT_EQ(session->alerts().size(), alerts + 1);
    session->run([] {
      set_page_text(calobj::kFirstAppointment, "typed");
      EXPECT_EQ(access_day_page(1987, 4, 3, 1, 0), 0);
    });
    ASSERT_EQ(session->alerts().size(), alerts + 2);
    EXPECT_EQ(session->alerts().back().text_utf8,
              "[1][ Dagen kunne ikke l\u00e6ses: | siden er ikke gemt. ][ OK ]");
    if (std::filesystem::is_regular_file(session->file(agenda_path("01990587")))) {
      EXPECT_EQ(read("01990587"), file);
    }
  }
}

// [SECTION] The settings file

class SettingsFile : public CalendarSession {
protected:
  void SetUp() override { start_at({1990, 5, 17, 10, 15, 0, 0}); }

  static Bytes entry(const char *name, std::uint16_t in_use) {
    Bytes e(12, 0);
    std::memcpy(e.data(), name, std::strlen(name));
    put16(e, 9, in_use);
    return e;
  }
};

TEST_F(SettingsFile, WrittenByteForByte) {
  session->run([] {
    g_storage.settings.entries[2].in_use = 1;
    std::strcpy(g_storage.settings.entries[2].name, "ARBEJDE");
    set_alarm_hour(7);
    set_alarm_minute(30);
  });
  Bytes want = {0x1E, 0x07, 0x11, 0x05, 0x00, 0x00, 0x00, 0x00};
  for (const Bytes &e : {entry("STANDARD", 1), entry("AGENDA 2", 0), entry("ARBEJDE", 1),
                         entry("AGENDA 4", 0), entry("AGENDA 5", 0), entry("AGENDA 6", 0)})
    want.insert(want.end(), e.begin(), e.end());
  EXPECT_EQ(read("00000100"), want);
}

TEST_F(SettingsFile, ADamagedFileIsBoundedAndKeepsTheFirstAgenda) {
  Bytes file = {0x00, 0x08, 0x11, 0x05, 0x01, 0x00, 0x01, 0x00};
  Bytes overlong(12, 'X'); // a name of 9 characters without NUL, in use 0x5858
  for (const Bytes &e : {entry("STANDARD", 0), overlong, entry("AGENDA 3", 0), entry("AGENDA 4", 0),
                         entry("AGENDA 5", 0), entry("AGENDA 6", 0)})
    file.insert(file.end(), e.begin(), e.end());
  write("00000100", file);
  session->run([] {
    read_settings();
    EXPECT_EQ(std::string(g_storage.settings.entries[1].name), "XXXXXXXX");
    EXPECT_NE(g_storage.settings.entries[0].in_use, 0);
    EXPECT_EQ(g_storage.settings.alarm_time, 0x0800);
    EXPECT_EQ(g_storage.settings.enabled, 1);
  });

  // A file of the wrong length is not taken, and not overwritten by reading it.
  write("00000100", Bytes(10, 0x41));
  session->run([] {
    g_storage.settings = SettingsRecord{};
    read_settings();
    EXPECT_EQ(std::string(g_storage.settings.entries[0].name), "STANDARD");
  });
  EXPECT_EQ(read("00000100").size(), 10u);
}

TEST_F(SettingsFile, AMissingFileIsMadeFromTheRecordAndAFailedWriteIsReported) {
  EXPECT_FALSE(exists("00000100"));
  session->run([] { read_settings(); });
  EXPECT_EQ(read("00000100").size(), 80u);

  session->auto_answer(1);
  session->run([] {
    dos::short_write(1, 40);
    EXPECT_EQ(write_settings(), 0);
    dos::clear_faults();
  });
  EXPECT_EQ(session->alerts().size(), 1u);
}

} // namespace

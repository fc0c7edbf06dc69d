// The agenda menu (new, refused, deleted agendas, closing the calendar) and the purge of
// the month four months back at start-up.
#include "calendar/catalogue.h"
#include "calendar/objects.h"
#include "calendar/window.h"
#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "tests/calendar/calendar_fixture.h"

using namespace shell;
using namespace calendar;

namespace {

using namespace caltest;

// Drives the agenda menu by clicks and typing, and the start-up clean-up by files laid out
// beforehand, then compares what the program holds with what it left on the drive. The agenda
// tests run one session through a chain of steps, so each expectation rests on the agendas made or
// deleted before it. The purge test takes a fresh drive for each case, because the deletion
// happens inside start().
class Agendas : public CalendarSession {
protected:
  // The assertion returns from this helper alone; the calling test goes on after a failure.
  void new_agenda_named(const std::string &name) {
    session->menu("Filer", "Nyt");
    ASSERT_TRUE(session->dialog_up());
    session->type(name);
    session->click_object("new-file-name-dialog", calobj::kNameOk);
  }
  static std::string menu_entry(int i) {
    return ob_string(g_trees.calendar_menu_bar[calobj::kFirstAgendaEntry + i]);
  }
  static bool menu_disabled(int item) {
    return (g_trees.calendar_menu_bar[item].ob_state & DISABLED) != 0;
  }
};

// Entry 0 is STANDARD, so ARBEJDE takes entry 1 and the next new agenda entry 2.
TEST_F(Agendas, CreatedRefusedAsExistingAndDeletedWithTheirFiles) {
  start_at({1990, 5, 17, 10, 15, 0, 0});
  open_calendar();
  new_agenda_named("ARBEJDE");
  EXPECT_EQ(session->windows().back().title, " ARBEJDE ");
  EXPECT_EQ(g_calendar.current_agenda, 1);
  EXPECT_EQ(menu_entry(1), "  ARBEJDE");
  EXPECT_FALSE(menu_disabled(calobj::kFirstAgendaEntry + 1));
  EXPECT_FALSE(menu_disabled(calobj::kMenuDelete));
  Bytes settings = read("00000100");
  // Entries start at byte 8 and are 12 bytes apart, so entry 1 is at 20, with its in-use word 9
  // bytes on, at 29.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&settings[8 + 12])), "ARBEJDE");
  EXPECT_EQ(settings[8 + 12 + 9], 1);

  // "AGENDA 3" is the default name of a free entry: only entries in use are compared.
  new_agenda_named("AGENDA 3");
  EXPECT_EQ(g_calendar.current_agenda, 2);

  session->auto_answer(1);
  new_agenda_named("STANDARD");
  ASSERT_EQ(session->alerts().size(), 1u);
  EXPECT_EQ(session->alerts()[0].text_utf8, "[1][Agenda eksisterer][OK]");
  // A refused name still switches agenda: the existing one it names becomes current, here from 2
  // to 0.
  EXPECT_EQ(g_calendar.current_agenda, 0);
  EXPECT_EQ(session->windows().back().title, " STANDARD ");
  // Answering by hand again, so that the deletion alert below stays up to be read.
  session->auto_answer(0);

  // Pages of ARBEJDE in two months, and another agenda's file beside them.
  write("02990590", agenda_file_of({{17, DayRecord{}}}));
  // The leading 02 ties a file to entry 1, and 0690 is its month, June 1990.
  write("02990690", agenda_file_of({{1, DayRecord{}}}));
  write("01990590", agenda_file_of({{17, DayRecord{}}}));
  session->menu("Filer", "  ARBEJDE");
  EXPECT_EQ(g_calendar.current_agenda, 1);

  // "Fortryd" keeps everything.
  session->menu("Filer", "Slet");
  ASSERT_TRUE(session->alert_up());
  EXPECT_EQ(session->alert_text_utf8(),
            "[1][ A D V A R S E L ! ! ! | Agenda ARBEJDE | vil blive slettet ][ OK | Fortryd ]");
  session->answer_alert(2);
  EXPECT_TRUE(exists("02990590"));

  session->menu("Filer", "Slet");
  session->answer_alert(1);
  EXPECT_EQ(agenda_files(), (std::vector<std::string>{"00000100", "01990590"}));
  EXPECT_EQ(g_calendar.current_agenda, 0);
  EXPECT_EQ(session->windows().back().title, " STANDARD ");
  EXPECT_EQ(menu_entry(1), "  Agenda 2");
  EXPECT_TRUE(menu_disabled(calobj::kFirstAgendaEntry + 1));
  // "AGENDA 3" is still in use here, so Slet depends on which agenda is current, not on how many
  // exist.
  EXPECT_TRUE(menu_disabled(calobj::kMenuDelete));
  EXPECT_EQ(read("00000100")[8 + 12 + 9], 0);
}

TEST_F(Agendas, NewIsDisabledWhenAllSixAreInUse) {
  start_at({1990, 5, 17, 10, 15, 0, 0});
  open_calendar();
  // Five names beside STANDARD fill the six entries, and each new agenda becomes the current one.
  for (const char *name : {"B", "C", "D", "E", "F"})
    new_agenda_named(name);
  EXPECT_TRUE(menu_disabled(calobj::kMenuNew));
  session->menu("Filer", "Slet"); // the current agenda is F
  session->answer_alert(1);
  EXPECT_FALSE(menu_disabled(calobj::kMenuNew));
  // An empty name is a name: its menu entry is two blanks.
  new_agenda_named("");
  EXPECT_EQ(menu_entry(5), "  ");
}

TEST_F(Agendas, AfsluttClosesTheWindowAndPutsTheCardMenuBarUp) {
  start_at({1990, 5, 17, 10, 15, 0, 0});
  open_calendar();
  new_agenda_named("X");
  session->menu("Filer", "Afslut");
  EXPECT_TRUE(session->windows().empty());
  EXPECT_EQ(session->menu_bar_role(), "card-menu-bar");
  EXPECT_EQ(g_calendar.current_agenda, 0);
}

// [SECTION] The purge at start-up

class Purge : public CalendarSession {};

TEST_F(Purge, DeletesTheMonthFourMonthsBackOfEveryAgenda) {
  // May 1990 goes back to 0190, January 1990 across the year to 0989, and May 2000 to 0100. The
  // settings file 00000100 ends in 0100 too and must survive.
  struct Case {
    mclock::DateTime clock;
    std::vector<std::string> files, left;
  } cases[] = {
      {{1990, 5, 17, 9, 0, 0, 0},
       {"01990190", "03990190", "01990290", "01991289", "00000100"},
       {"00000100", "01990290", "01991289"}},
      {{1990, 1, 2, 9, 0, 0, 0}, {"01990989", "06990989", "01990889"}, {"01990889"}},
      {{2000, 5, 1, 9, 0, 0, 0}, {"00000100", "01990100", "02990100"}, {"00000100"}},
  };
  for (const Case &c : cases) {
    prepare(c.clock);
    for (const std::string &name : c.files) {
      if (name == "00000100")
        write(name, SettingsBytes{}.bytes());
      else
        write(name, agenda_file_of({{3, DayRecord{}}}));
    }
    session->start();
    EXPECT_EQ(agenda_files(), c.left) << c.clock.year << "-" << c.clock.month;
  }
}

// What the purge takes from AGENDAS goes whole into ZODIREDE\ARKIV, beside what is there
// already (never over it); the calendar shows exactly what it showed before, and stderr names
// the month once.
TEST_F(Purge, MovesTheMonthWholeIntoTheArchive) {
  prepare({1990, 5, 17, 9, 0, 0, 0});
  DayRecord page;
  page.appointments[3] = "Tandl\x91ge";
  const Bytes first = agenda_file_of({{3, page}});
  const Bytes third = agenda_file_of({{9, page}, {10, DayRecord{}}});
  const Bytes archived_before = agenda_file_of({{1, DayRecord{}}});
  write("01990190", first);
  write("03990190", third);
  write("01990290", first);
  const auto archive = session->file("ZODIREDE\\ARKIV");
  std::filesystem::create_directories(archive);
  auto put = [](const std::filesystem::path &file, const Bytes &bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  auto bytes_of = [](const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  };
  put(archive / "03990190", archived_before); // the same month, archived once before

  testing::internal::CaptureStderr();
  session->start();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "mirvo: moved the appointments of 1990-01 (2 agenda files) to ZODIREDE\\ARKIV; "
                  "mirvo-data agenda NAME --archive shows them\n");
  EXPECT_EQ(agenda_files(), std::vector<std::string>({"01990290"}));
  EXPECT_EQ(bytes_of(archive / "01990190"), first);
  EXPECT_EQ(bytes_of(archive / "03990190"), archived_before);
  EXPECT_EQ(bytes_of(archive / "03990190.001"), third);
  EXPECT_TRUE(session->alerts().empty());
}

// A month that cannot go into the archive (no room for the folder, a drive that refuses the
// move) stays where it is, whole, and is tried again at the next start.
TEST_F(Purge, AMonthThatCannotBeArchivedStaysInPlace) {
  prepare({1990, 5, 17, 9, 0, 0, 0});
  DayRecord page;
  page.appointments[0] = "Kontrol";
  const Bytes month = agenda_file_of({{3, page}});
  write("01990190", month);
  dos::fail_every_call(0x39, 1, dos::ERROR_ACCESS_DENIED); // mkdir
  dos::fail_every_call(0x56, 1, dos::ERROR_ACCESS_DENIED); // rename
  testing::internal::CaptureStderr();
  session->start();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "mirvo: could not move 1 agenda file of 1990-01 to ZODIREDE\\ARKIV; it stays in "
                  "ZODIREDE\\AGENDAS\n");
  EXPECT_EQ(agenda_files(), std::vector<std::string>({"01990190"}));
  EXPECT_EQ(read("01990190"), month);
  EXPECT_FALSE(std::filesystem::exists(session->file("ZODIREDE\\ARKIV")));
  dos::clear_faults();
  restart();
  EXPECT_EQ(agenda_files(), std::vector<std::string>{});
}

} // namespace

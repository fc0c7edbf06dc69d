// mirvo-data sync with real servers and clients: Debian's Radicale on 127.0.0.1 (a temporary
// storage and configuration, started and stopped here), vdirsyncer between it and the vdirs
// of two drives A and B, the real headless Mirvo typing on each drive, and khal and khard
// reading the vdirs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "mirvo_data/read_ical.h"
#include "tests/tools/tools_fixture.h"

namespace tools_test {
namespace {

// The exit status of the shell's own lookup decides: system() gives 0 only when "command -v" finds
// the program. The name goes into the command line as it stands, so callers pass plain program
// names.
bool on_path(const std::string &program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Asks the kernel for an unused loopback port and gives it in host byte order, or -1 when the bind
// or the lookup of the chosen address fails. The socket is closed before the return because the
// server has to bind that port itself.
int free_port() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  // The port in the address is still 0 from the initialisation, which tells the kernel to choose
  // one; getsockname then reads back which one it chose.
  if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) != 0) {
    ::close(s);
    return -1;
  }
  ::close(s);
  return ntohs(a.sin_port);
}

// A plain connect is the test of readiness: it succeeds once something listens on the port, and
// nothing is sent. start() polls with it and up() asks it again.
bool accepts(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// Radicale on a free port of 127.0.0.1, with its storage and configuration in `dir`; one
// collection of each kind for the user "mirvo".
class Radicale {
public:
  // Lays out Radicale's storage on disk by hand, so that the collections exist before the first
  // request and no client has to create them. The folder named after the user is what makes
  // "mirvo" their owner.
  explicit Radicale(const fs::path &dir) : dir_(dir) {
    port_ = free_port();
    const fs::path root = dir / "collections" / "collection-root" / "mirvo";
    fs::create_directories(root / "calendar");
    fs::create_directories(root / "contacts");
    // The tag in this properties file is what makes Radicale treat the folder as a calendar; the
    // next one makes an address book in the same way.
    write_text(root / "calendar" / ".Radicale.props", R"({"tag": "VCALENDAR"})");
    write_text(root / "contacts" / ".Radicale.props", R"({"tag": "VADDRESSBOOK"})");
    // With authentication off Radicale takes the user name as it is given, and owner_only then
    // lets that user at what lies under /mirvo/. The port is written down here, so a restart comes
    // back at the same address.
    write_text(dir / "config", "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) +
                                   "\n[auth]\ntype = none\n[rights]\ntype = owner_only\n"
                                   "[storage]\nfilesystem_folder = " +
                                   (dir / "collections").string() + "\n");
    // Last, since the child reads the configuration as soon as it runs.
    start();
  }
  ~Radicale() { stop(); }
  // Forks the server and returns when it accepts connections or when 30 seconds have gone by. It
  // reports no failure itself, so callers check up() afterwards. It can be called again after
  // stop(), with the same configuration and storage.
  void start() {
    const std::string config = (dir_ / "config").string(), log = (dir_ / "log").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Appending keeps the output of an earlier run when the server is started a second time. The
      // child leaves through _exit, so that it neither runs the test program's exit handlers nor
      // flushes buffers it inherited from it.
      if (std::freopen(log.c_str(), "a", stdout) == nullptr ||
          std::freopen(log.c_str(), "a", stderr) == nullptr)
        ::_exit(127);
      ::execlp("radicale", "radicale", "--config", config.c_str(), nullptr);
      ::_exit(127);
    }
    // The steady clock keeps the limit right if the system time is set meanwhile. A child that
    // could not start the program shows only by this limit running out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!accepts(port_) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Ends the server and waits until the process is gone, so that its port is closed when this
  // returns. Calling it again does nothing, which the destructor needs after a test has stopped
  // the server itself.
  void stop() {
    // Without this line a second call would reach kill() with -1, which signals every process the
    // user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // Both parts count: the process number stays set when a child has died by itself, and then the
  // connection fails.
  bool up() const { return pid_ > 0 && accepts(port_); }
  // The root of the server, for the set-up that has to find the collections by itself; url() names
  // one collection directly.
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // The user's folder on disk, through which a test plants collections and reads what arrived
  // without asking the server.
  fs::path storage() const { return dir_ / "collections" / "collection-root" / "mirvo"; }
  std::string url(const std::string &collection) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/mirvo/" + collection + "/";
  }
  std::string log() const { return read_text(dir_ / "log"); }

private:
  fs::path dir_;
  // Chosen once in the constructor and kept for the object's life, because the configuration file
  // and the machines' vdirsyncer configurations hold it too.
  int port_ = -1;
  // Above 0 while a started child has not been waited for; -1 before the first start and after
  // stop().
  pid_t pid_ = -1;
};

// One calendar day in the three forms the test needs: the clock Mirvo is started with, the cell to
// click in its calendar window, and, cut from the clock, the date khal is asked for.
struct Today {
  int year, month, day;
  std::string clock() const {
    char b[64];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d 09:00:00", year, month, day);
    return b;
  }
  // The calendar window's cell of this day: cells run down the weekdays of each week.
  int cell() const {
    // The day number counts from 1 January 1970, a Thursday, so adding 3 makes Monday 0. The
    // second remainder keeps the result within 0 to 6 for negative numbers too.
    const long first = mirvo_data::days_from_civil(year, month, 1);
    const int weekday = static_cast<int>(((first + 3) % 7 + 7) % 7);
    // Cell 11 is the 1st of a month that begins on a Monday. For 15 May 2024 the month begins on a
    // Wednesday, weekday 2, so the cell is 11 + 2 + 15 - 1 = 27.
    return 11 + weekday + day - 1;
  }
};

// The local date, with the offsets of struct tm undone: years count from 1900 and months from 0.
Today today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// One machine: a drive, its vdirs, vdirsyncer's configuration and state.
struct Machine {
  // Everything the machine owns lies below this folder, so two machines share nothing but the
  // server.
  fs::path root;
  // Not owned: the server must outlive the machine, and its port must be settled before set_up()
  // writes the addresses.
  const Radicale *server;
  fs::path drive() const { return root / "drive"; }
  fs::path cal() const { return root / "cal"; }
  fs::path book() const { return root / "book"; }

  // Makes the empty vdirs and the drive folder and writes a vdirsyncer configuration with one pair
  // for the calendar and one for the address book. Nothing is synced yet.
  void set_up() const {
    fs::create_directories(cal());
    fs::create_directories(book());
    fs::create_directories(drive());
    auto storage = [&](const std::string &name, const fs::path &local, const std::string &ext,
                       const std::string &kind, const std::string &collection) {
      // One pair with its two storages. With collections set to null the pair joins exactly this
      // folder and this address, without looking for collections below them. The password comes
      // from a command so that vdirsyncer does not stop to ask; what it prints is of no matter, as
      // the server checks none.
      return "[pair " + name + "]\na = \"" + name + "_local\"\nb = \"" + name +
             "_remote\"\ncollections = null\n\n[storage " + name +
             "_local]\ntype = \"filesystem\"\npath = \"" + local.string() + "\"\nfileext = \"" +
             ext + "\"\n\n[storage " + name + "_remote]\ntype = \"" + kind + "\"\nurl = \"" +
             server->url(collection) +
             "\"\nusername = \"mirvo\"\npassword.fetch = [\"command\", \"printf\", \"unused\"]\n\n";
    };
    // The status folder lies under the machine's own root: it is vdirsyncer's memory of the last
    // sync, and the two machines must not share it.
    write_text(root / "vdirsyncer.conf",
               "[general]\nstatus_path = \"" + (root / "status").string() + "/\"\n\n" +
                   storage("cal", cal(), ".ics", "caldav", "calendar") +
                   storage("book", book(), ".vcf", "carddav", "contacts"));
  }
  Ran vdirsyncer(const std::string &what) const {
    return run_program({"vdirsyncer", "-c", (root / "vdirsyncer.conf").string(), what}, root);
  }
  // Runs the headless program on this drive with its clock set to the given day at nine, so that
  // the calendar opens on the month the cell was reckoned for. An empty script is allowed and just
  // starts and ends the program.
  Ran mirvo(const std::string &script, const Today &day) const {
    write_text(root / "script.txt", script);
    return run_program({MIRVO_BINARY, "--headless", "--script", (root / "script.txt").string(),
                        "--drive", "C=" + drive().string(), "--clock", day.clock()},
                       root);
  }
  // Names no agenda or vdir, so it works on the pairs add_pairs() has recorded for the drive.
  Ran sync() const {
    return run_program({MIRVO_DATA_BINARY, "sync", "--drive", drive().string()}, root);
  }
  // Records both pairs, and each call syncs its pair at once. The first run that fails is
  // returned, so checking the one result covers both.
  Ran add_pairs() const {
    Ran a = run_program({MIRVO_DATA_BINARY, "sync", "agenda", "STANDARD", cal().string(), "--add",
                         "--drive", drive().string()},
                        root);
    if (a.status != 0) return a;
    return run_program({MIRVO_DATA_BINARY, "sync", "cards", "STANDARD", book().string(), "--add",
                        "--drive", drive().string()},
                       root);
  }
  // The agenda as the command-line tool prints it from the drive, which lets a test compare the
  // drive's content without the program's windows.
  std::string agenda() const {
    return run_tool({"agenda", "STANDARD", "--drive", drive().string()}).out;
  }
  std::string cards() const {
    return run_tool({"cards", "STANDARD", "--drive", drive().string()}).out;
  }
};

// An item travels drive, vdir, server, vdir, drive, and each arrow is a command of its own: the
// Mirvo sync between drive and vdir, vdirsyncer between vdir and server. The test walks that route
// from A to B, back again, and then through a lost download.
TEST(SyncServers, TwoDrivesSyncThroughARealRadicaleAndKhalAndKhardReadTheVdirs) {
  for (const char *program : {"radicale", "vdirsyncer", "khal", "khard"})
    if (!on_path(program))
      GTEST_SKIP() << program << " is not installed (package " << program << ")";
  TempDir scratch;
  // Declared after the scratch folder, so it is destroyed first and the server stops while its
  // files are still there.
  Radicale server(scratch.path() / "radicale");
  ASSERT_TRUE(server.up()) << server.log();
  Machine a{scratch.path() / "a", &server}, b{scratch.path() / "b", &server};
  a.set_up();
  b.set_up();
  // vdirsyncer refuses to sync a pair that has not been through discover, so this comes before the
  // first sync on each machine.
  for (const Machine *m : {&a, &b}) {
    Ran d = m->vdirsyncer("discover");
    ASSERT_EQ(d.status, 0) << d.out << d.err;
  }
  // Asked for once and used to the end, so that a run across midnight keeps clicking, typing and
  // listing on one and the same day.
  const Today day = today();
  const std::string cell = std::to_string(day.cell());

  // A: two cards and two appointments, typed in the program.
  Ran typed = a.mirvo("desk \"  Redozevu\"\n"
                      "menu \"  Kort  \" \"  Nyt      \"\ntype \"Anna Hansen\"\nkey Return\n"
                      "click-object card-window-form 29\ntype \"+45 11 22 33 44\"\nkey Return\n"
                      "menu \"  Kort  \" \"  Nyt      \"\ntype \"Bo Jensen\"\nkey Return\n"
                      "menu \"  Filer  \" \"  Afslut   \"\n"
                      "desk \"  Duzaveze\"\nclick-object calendar-window-form " +
                          cell +
                          "\nclick-object day-page-dialog 23\ntype \"Tandlæge\"\n"
                          "click-object day-page-dialog 37\ntype \"0945\"\n"
                          "click-object day-page-dialog 31\ntype \"Løb\"\n"
                          "click-object day-page-dialog 47\n",
                      day);
  ASSERT_EQ(typed.status, 0) << typed.out << typed.err;
  // Checked on the drive before any sync, so that a failure later on is one of the transport and
  // not of the typing.
  ASSERT_NE(a.agenda().find("Tandlæge"), std::string::npos) << a.agenda();
  // Fills A's vdirs as well, since pairing syncs at once; the vdirsyncer run below has something
  // to upload.
  ASSERT_EQ(a.add_pairs().status, 0);
  // A comes first and uploads, then B downloads. In the other order B would find the server empty.
  for (const Machine *m : {&a, &b}) {
    Ran s = m->vdirsyncer("sync");
    ASSERT_EQ(s.status, 0) << s.out << s.err;
  }
  ASSERT_EQ(b.mirvo("", day).status, 0); // Mirvo makes B's folders at its first start
  Ran bs = b.add_pairs();
  ASSERT_EQ(bs.status, 0) << bs.out << bs.err;

  // B's program shows them.
  Ran shown = b.mirvo("desk \"  Redozevu\"\nmenu \"  Kort  \" \"  Søg      \"\ntype \"Anna\"\n"
                      "key Return\nprint-object card-window-form 27\n"
                      "print-object card-window-form 29\nmenu \"  Filer  \" \"  Afslut   \"\n"
                      "desk \"  Duzaveze\"\nclick-object calendar-window-form " +
                          cell +
                          "\nprint-object day-page-dialog 23\nprint-object day-page-dialog 31\n"
                          "print-object day-page-dialog 37\nclick-object day-page-dialog 47\n",
                      day);
  ASSERT_EQ(shown.status, 0) << shown.out << shown.err;
  // The appointments and the phone number typed on A are read from B's own windows, so texts
  // outside ASCII have passed through every format on the way.
  for (const char *text : {"text=\"Anna Hansen\"", "text=\"+45 11 22 33 44\"", "text=\"Tandlæge\"",
                           "text=\"Løb\"", "text=\"0945\""})
    EXPECT_NE(shown.out.find(text), std::string::npos) << text << "\n" << shown.out;

  // B edits an appointment, deletes one card and adds an appointment; back to A.
  Ran edited = b.mirvo("desk \"  Redozevu\"\nmenu \"  Kort  \" \"  Søg      \"\ntype \"Bo\"\n"
                       "key Return\nmenu \"  Kort  \" \"  Slet     \"\n"
                       "click-object card-title-dialog 2\nmenu \"  Filer  \" \"  Afslut   \"\n"
                       "desk \"  Duzaveze\"\nclick-object calendar-window-form " +
                           cell +
                           "\nclick-object day-page-dialog 23\nkey Escape\n"
                           "type \"Tandlæge, Østerbro\"\nclick-object day-page-dialog 26\n"
                           "type \"Frokost med Åse\"\nclick-object day-page-dialog 47\n",
                       day);
  ASSERT_EQ(edited.status, 0) << edited.out << edited.err;
  // The four runs from here follow the route back: B's drive to its vdir, the vdir to the server,
  // the server to A's vdir, and that to A's drive. In another order a change would stop one stage
  // short.
  Ran b2 = b.sync();
  ASSERT_EQ(b2.status, 0) << b2.out << b2.err;
  ASSERT_EQ(b.vdirsyncer("sync").status, 0);
  ASSERT_EQ(a.vdirsyncer("sync").status, 0);
  Ran a2 = a.sync();
  ASSERT_EQ(a2.status, 0) << a2.out << a2.err;
  const std::string agenda = a.agenda(), cards = a.cards();
  // Only the text was edited on B, so the alarm typed on A must still be on the line.
  EXPECT_NE(agenda.find("10:00  Tandlæge, Østerbro  [alarm 09:45]"), std::string::npos) << agenda;
  EXPECT_NE(agenda.find("13:00  Frokost med Åse"), std::string::npos) << agenda;
  EXPECT_NE(agenda.find("18:00  Løb"), std::string::npos) << agenda;
  EXPECT_NE(cards.find("Anna Hansen"), std::string::npos) << cards;
  // The deletion has crossed all the stages too: the card is gone from A's drive, not just from
  // the server.
  EXPECT_EQ(cards.find("Bo Jensen"), std::string::npos) << cards;

  // A sync after that changes nothing on either machine, nor on the server.
  for (const Machine *m : {&a, &b}) {
    ASSERT_EQ(m->vdirsyncer("sync").status, 0);
    Ran again = m->sync();
    for (const char *pair : {"agenda STANDARD: 0 to the vdir", "card file STANDARD: 0 to the vdir"})
      EXPECT_NE(again.out.find(pair), std::string::npos) << again.out;
    EXPECT_NE(
        again.out.find("0 to the drive (0 new), 0 deleted in the vdir, 0 deleted on the drive"),
        std::string::npos)
        << again.out;
  }

  // The server stops while B's vdir is fetched anew (emptied, as a download begun afresh
  // leaves it): the sync deletes nothing on B's drive, vdirsyncer's own guard keeps the
  // server's items, and once the download is whole again the sync finds B as it was.
  const std::string b_agenda = b.agenda(), b_cards = b.cards();
  // With the server away vdirsyncer cannot refill the folders emptied next, so the Mirvo sync
  // meets them empty.
  server.stop();
  for (const fs::path &vdir : {b.cal(), b.book()}) {
    fs::remove_all(vdir);
    fs::create_directories(vdir);
  }
  EXPECT_NE(b.vdirsyncer("sync").status, 0);
  Ran lost = b.sync();
  // The refusal is an exit status of 1 with the reason on the error output, and the two
  // comparisons below show that the drive kept its items.
  EXPECT_EQ(lost.status, 1) << lost.out;
  EXPECT_NE(lost.err.find("failed or empty download"), std::string::npos) << lost.err;
  EXPECT_EQ(b.agenda(), b_agenda);
  EXPECT_EQ(b.cards(), b_cards);
  // The same port and storage as before, so B's configuration still points at the right place.
  server.start();
  ASSERT_TRUE(server.up()) << server.log();
  // vdirsyncer remembers the items from its last sync and finds the local side empty; it stops
  // instead of emptying the server.
  Ran guarded = b.vdirsyncer("sync");
  EXPECT_NE(guarded.status, 0) << guarded.out << guarded.err;
  // Forgetting the status makes the empty folders look new rather than emptied, so the next sync
  // downloads everything. The status also held the result of discover, which is why that runs
  // again first.
  fs::remove_all(b.root / "status");
  ASSERT_EQ(b.vdirsyncer("discover").status, 0);
  ASSERT_EQ(b.vdirsyncer("sync").status, 0);
  Ran whole = b.sync();
  EXPECT_EQ(whole.status, 0) << whole.out << whole.err;
  // The three are the dentist, the lunch and the run. They count as unchanged and not as paired:
  // the record of the last Mirvo sync still knew them when they came back.
  EXPECT_NE(whole.out.find("agenda STANDARD: 0 to the vdir (0 new), 0 to the drive (0 new), 0 "
                           "deleted in the vdir, 0 deleted on the drive, 0 paired, 3 unchanged"),
            std::string::npos)
      << whole.out;
  EXPECT_EQ(b.agenda(), b_agenda);
  EXPECT_EQ(b.cards(), b_cards);

  // khal and khard list the same items from A's vdirs.
  write_text(scratch.path() / "khal.conf",
             "[calendars]\n[[mirvo]]\npath = " + a.cal().string() +
                 "\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                 "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                 "longdatetimeformat = %Y-%m-%d %H:%M\n[default]\ndefault_calendar = mirvo\n");
  // khard is given the command "true" for its editors, which does nothing; listing opens none.
  write_text(scratch.path() / "khard.conf",
             "[addressbooks]\n[[mirvo]]\npath = " + a.book().string() +
                 "\n[general]\ndefault_action = list\neditor = true\nmerge_editor = true\n");
  // The first ten characters of the clock, such as 2024-05-15, which is the date format khal's
  // configuration above sets.
  const std::string date = day.clock().substr(0, 10);
  // The data directory is moved into the scratch folder, so that khal keeps its own files there
  // and not among the user's.
  Ran khal = run_program({"env", "XDG_DATA_HOME=" + (scratch.path() / "khal-data").string(), "khal",
                          "-c", (scratch.path() / "khal.conf").string(), "list", "--format",
                          "{start-time} {title}", date, date},
                         scratch.path());
  ASSERT_EQ(khal.status, 0) << khal.err;
  for (const char *line : {"10:00 Tandlæge, Østerbro", "13:00 Frokost med Åse", "18:00 Løb"})
    EXPECT_NE(khal.out.find(line), std::string::npos) << line << "\n" << khal.out;
  Ran khard =
      run_program({"khard", "-c", (scratch.path() / "khard.conf").string(), "list", "--parsable"},
                  scratch.path());
  ASSERT_EQ(khard.status, 0) << khard.err;
  EXPECT_NE(khard.out.find("Anna Hansen"), std::string::npos) << khard.out;
  EXPECT_EQ(khard.out.find("Bo Jensen"), std::string::npos) << khard.out;
}

// Here the tool writes the vdirsyncer configuration itself from what the server offers, and a sync
// without arguments then takes a card the whole way from the drive to the server's storage.
TEST(SyncServers, SetupDiscoversTheCollectionsAndAPlainSyncCarriesTheDriveToTheServer) {
  for (const char *program : {"radicale", "vdirsyncer"})
    if (!on_path(program))
      GTEST_SKIP() << program << " is not installed (package " << program << ")";
  TempDir scratch;
  Radicale server(scratch.path() / "radicale");
  ASSERT_TRUE(server.up()) << server.log();
  // The calendar named as the agenda is, and a second one that no agenda is named after.
  write_text(server.storage() / "calendar" / ".Radicale.props",
             R"({"tag": "VCALENDAR", "D:displayname": "Standard"})");
  // Written straight into the storage of the running server, which finds its collections on disk.
  fs::create_directories(server.storage() / "work");
  write_text(server.storage() / "work" / ".Radicale.props",
             R"({"tag": "VCALENDAR", "D:displayname": "Arbejde"})");
  DriveDir drive;
  write_bytes(drive.agendas() / "00000100", settings_file({"STANDARD"}));
  write_bytes(drive.kartotek() / "INFOFILE", infofile({"STANDARD"}));
  // The same card goes into the index and into the data file, since the two describe one card file
  // between them; the free file lists nothing.
  write_bytes(drive.kartotek() / "STANDARD.NDX", index_file({{"Karen Blixen", 0, {}}}));
  write_bytes(drive.kartotek() / "STANDARD.DTA", data_file({{"Karen Blixen", 0, {"Rungsted"}}}, 1));
  write_bytes(drive.kartotek() / "STANDARD.FRE", free_file({}));
  // Goes in front of each command, so that the configuration and the data directory are the test's
  // own.
  const std::vector<std::string> env = {"env",
                                        "XDG_CONFIG_HOME=" + (scratch.path() / "config").string(),
                                        "XDG_DATA_HOME=" + (scratch.path() / "data").string()};
  // Puts the environment first and the drive last around the arguments given, so each call below
  // reads as the user's command would.
  auto tool = [&](std::vector<std::string> args) {
    std::vector<std::string> all = env;
    all.push_back(MIRVO_DATA_BINARY);
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--drive", drive.path().string()});
    return run_program(all, scratch.path());
  };
  const fs::path config = scratch.path() / "config" / "mirvo" / "vdirsyncer.conf";

  // Without a command of its own the password comes from the keyring, and a keyring that
  // lacks it (here: none at all) is told with the line that stores it.
  if (on_path("secret-tool")) {
    // The set-up fails for want of a password but has already written its configuration, as the
    // second check shows. It can be run again, which the next call does.
    Ran keyring = tool({"sync", "--setup", server.base(), "--user", "mirvo"});
    EXPECT_EQ(keyring.status, 1) << keyring.out << keyring.err;
    EXPECT_NE(keyring.err.find("secret-tool store --label=\"Mirvo sync\" service mirvo-sync user "
                               "mirvo"),
              std::string::npos)
        << keyring.err;
    EXPECT_NE(read_text(config).find(R"(password.fetch = ["command", "secret-tool", "lookup", )"
                                     R"("service", "mirvo-sync", "user", "mirvo"])"),
              std::string::npos)
        << read_text(config);
  }

  Ran setup = tool(
      {"sync", "--setup", server.base(), "--user", "mirvo", "--password-command", "printf unused"});
  ASSERT_EQ(setup.status, 0) << setup.out << setup.err;
  EXPECT_NE(setup.out.find("calendar \"Standard\" <-> agenda STANDARD"), std::string::npos)
      << setup.out;
  // The one address book goes with the one card file, whatever their names.
  EXPECT_NE(setup.out.find("address book \"mirvo/contacts\" <-> card file STANDARD"),
            std::string::npos)
      << setup.out;
  // The second calendar is reported with the reason it was left out, and the set-up still
  // succeeds.
  EXPECT_NE(setup.out.find("calendar \"Arbejde\""), std::string::npos) << setup.out;
  EXPECT_NE(setup.out.find("no agenda of that name"), std::string::npos) << setup.out;
  struct stat st {};
  ASSERT_EQ(::stat(config.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A password kept in the file would stand after "password ="; the line with "password.fetch"
  // does not match that text.
  EXPECT_EQ(read_text(config).find("password ="), std::string::npos) << read_text(config);

  // One command does both stages, drive to vdir and vdir to server, for the pairs found by the
  // set-up.
  Ran synced = tool({"sync"});
  ASSERT_EQ(synced.status, 0) << synced.out << synced.err;
  // The file's name on the server is not known here, so all contacts are joined and searched; the
  // extension passes over the server's own files in the folder.
  std::string on_server;
  for (const auto &e : fs::directory_iterator(server.storage() / "contacts"))
    if (e.path().extension() == ".vcf") on_server += read_text(e.path());
  EXPECT_NE(on_server.find("FN:Karen Blixen"), std::string::npos) << synced.out;
  // A line of the card that is no phone number, mail or address arrives as the contact's note.
  EXPECT_NE(on_server.find("NOTE:Rungsted"), std::string::npos) << on_server;
}

} // namespace
} // namespace tools_test

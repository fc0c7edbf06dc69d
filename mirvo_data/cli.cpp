// mirvo-data: the command line, finding the files of a drive, and the four commands.
//
// [SECTION] index: Help / Options / The drive's files / list / cards / agenda / check /
// main
#include "mirvo_data/cli.h"

#include <stdlib.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "mirvo_data/check.h"
#include "mirvo_data/drive.h"
#include "mirvo_data/exports.h"
#include "mirvo_data/import.h"
#include "mirvo_data/model.h"
#include "mirvo_data/reader.h"
#include "mirvo_data/sync/setup.h"
#include "mirvo_data/sync/sync.h"
#include "platform/core/charset.h"
#include "platform/core/terminal_text.h"
#include "platform/dos/names.h"

#ifndef MIRVO_VERSION
// Stands in when the build defines no version; --version then prints "mirvo-data unknown".
#define MIRVO_VERSION "unknown"
#endif

namespace mirvo_data {
namespace {

// [SECTION] Help

const char kHelp[] =
    "usage: mirvo-data list [--drive DIR]\n"
    "       mirvo-data cards NAME [--format text|csv|json|vcard] [--drive DIR]\n"
    "       mirvo-data agenda NAME [--from YYYY-MM] [--to YYYY-MM] [--archive]\n"
    "                  [--format text|json|ics] [--drive DIR] [--scramble-key FILE]\n"
    "       mirvo-data check [--drive DIR] [--scramble-key FILE]\n"
    "       mirvo-data import cards NAME FILE [--format vcard|csv] [--columns LIST]\n"
    "                  [--drive DIR] [--dry-run]\n"
    "       mirvo-data import agenda NAME FILE.ics [--from DAY] [--to DAY]\n"
    "                  [--drive DIR] [--scramble-key FILE] [--dry-run]\n"
    "       mirvo-data sync [agenda|cards NAME VDIR [--add]] [--force] [--dry-run]\n"
    "                  [--drive DIR] [--scramble-key FILE]\n"
    "       mirvo-data sync --setup URL --user USER [--password-command COMMAND]\n"
    "                  [--drive DIR]\n"
    "\n"
    "Reads Mirvo's card files and agendas: lists them, exports them and checks them,\n"
    "without changing anything on the drive. Only import changes it: it adds cards\n"
    "and appointments, while no Mirvo runs on the drive.\n"
    "\n"
    "Commands:\n"
    "  list                 the card files (slot, name, in use, cards) and the agendas\n"
    "                       (number, name, in use, months with files), and the daily alarm\n"
    "  cards NAME           the cards of card file NAME in title order\n"
    "  agenda NAME          the day pages of agenda NAME in date order\n"
    "                       (with --archive those of the months that Mirvo's start\n"
    "                       moved to ZODIREDE\\ARKIV four months after they ended)\n"
    "  check                checks every file of the drive against its layout and reports\n"
    "                       each problem with the file and the offset\n"
    "  import cards NAME FILE\n"
    "                       adds the contacts of a vCard or CSV file to card file NAME\n"
    "                       (made in a free slot when there is none of that name)\n"
    "  import agenda NAME FILE.ics\n"
    "                       adds the events of an iCalendar file to agenda NAME (made\n"
    "                       in a free entry when there is none of that name)\n"
    "  sync                 syncs every pair recorded with the drive both ways: what\n"
    "                       changed on one side since the last sync goes to the other;\n"
    "                       after --setup with vdirsyncer before and after\n"
    "  sync agenda NAME VDIR, sync cards NAME VDIR\n"
    "                       syncs agenda or card file NAME with the calendar or\n"
    "                       address-book vdir VDIR (one .ics or .vcf file per item)\n"
    "\n"
    "Options:\n"
    "  --drive DIR          the folder of drive C: (default: $XDG_DATA_HOME/mirvo/C,\n"
    "                       else ~/.local/share/mirvo/C); also C=DIR, as mirvo takes it\n"
    "  --format FORMAT      cards: text, csv, json or vcard; agenda: text, json or ics\n"
    "                       (text by default)\n"
    "                       import cards: vcard or csv (by the file's content otherwise)\n"
    "  --from YYYY-MM       agenda: the first month to show; import agenda: the first\n"
    "                       day (YYYY-MM or YYYY-MM-DD) to take events of\n"
    "  --to YYYY-MM         agenda: the last month to show; import agenda: the last day\n"
    "                       (default: recurring events over the next 12 months, single\n"
    "                       events all; with --from or --to all events in the range)\n"
    "  --columns LIST       import cards from CSV: the columns of the title and lines 1..7\n"
    "                       by header name or number, a+b joined (\"Name,Phone,E-mail\")\n"
    "  --archive            agenda: the archived months instead of the current ones\n"
    "  --dry-run            import: tells what would be added, cut or replaced and\n"
    "                       changes nothing\n"
    "  --add                sync: records the pair for later syncs\n"
    "  --setup URL          sync: writes a vdirsyncer configuration for the CalDAV and\n"
    "                       CardDAV server at URL, discovers its calendars and address\n"
    "                       books and pairs each with the agenda or card file of its name\n"
    "  --user USER          sync --setup: the user name on the server\n"
    "  --password-command COMMAND\n"
    "                       sync --setup: the command that prints the password (by\n"
    "                       default secret-tool's lookup in the keyring, else a prompt);\n"
    "                       the password itself is never stored\n"
    "  --force              sync: deletes on one side what is gone from the other, even\n"
    "                       when that side lost most of its items (a failed download?)\n"
    "  --scramble-key FILE  the 58-byte field scramble key the agenda files were written\n"
    "                       with (Mirvo's own by default)\n"
    "  --help               this text\n"
    "  --version            the program's version\n"
    "\n"
    "Agenda files carry two digits of the year: 85..99 stand for 1985..1999 and\n"
    "00..84 for 2000..2084.\n"
    "Exit status: 0 when all went well, 1 when damaged data were found (check, or an\n"
    "export that shows what could be read) or an import was refused (the drive is\n"
    "then unchanged), 2 when the drive or a file could not be read or the command\n"
    "line is wrong.\n";

// [SECTION] Options

struct Options {
  // The first word that is not an option. It stays empty when --help or --version ends the parsing
  // early.
  std::string command;
  // Filled for cards and agenda alone; import and sync carry their names in their own requests
  // below.
  std::string name;
  std::optional<std::string> drive;
  std::string format = "text";
  // Tells a typed "--format text" from the default, so that a command without formats can refuse
  // the option.
  bool format_given = false;
  // Months as one running number, so that a range is two comparisons: 2024-03 is 2024 * 12 + 2 =
  // 24290. The defaults leave the range open at both ends.
  int from = 0, to = 1 << 30; // year * 12 + month - 1
  // Kept as typed, because the meaning depends on the command, which is known only after all
  // arguments are read.
  std::optional<std::string> from_text, to_text;
  std::optional<std::string> scramble_key;
  // Empty stands for not given, so "--columns=" counts as no option at all.
  std::string columns;
  bool dry_run = false;
  bool force = false, add = false;
  // Any one of these selects the setup form of sync, which then insists on both the URL and the
  // user.
  std::optional<std::string> setup, user, password_command;
  bool archive = false;
  bool help = false, version = false;
  ImportRequest import; // the import command's words
  sync::SyncRequest sync;
};

// Takes exactly "YYYY-MM" and leaves `value` alone when it returns false. "2024-03" gives year
// 2024 and month 3, stored as 24290; "2024-3" fails on its length and "2024-13" on the month's
// range.
bool parse_month(const std::string &s, int &value) {
  if (s.size() != 7 || s[4] != '-') return false;
  // The digits are tested before std::stoi sees them: stoi skips leading blanks and accepts a
  // sign, so " 024" would pass as a year, and it throws when it finds no number.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u})
    if (s[i] < '0' || s[i] > '9') return false;
  const int year = std::stoi(s.substr(0, 4)), month = std::stoi(s.substr(5, 2));
  if (month < 1 || month > 12) return false;
  value = year * 12 + month - 1;
  return true;
}

// Works in two passes. The loop sorts the arguments into options and plain words, which may be
// mixed in any order, and a repeated option keeps its last value. After it the first word names
// the command, and each command's block refuses the options that do not fit it. The first fault
// ends the parsing with `error` set; `o` may then be half filled and must not be used.
bool parse_options(int argc, char **argv, Options &o, std::string &error) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i] != nullptr ? argv[i] : "";
    // The flags compare the whole argument, so "--dry-run=1" is no match here and ends below as an
    // unknown option.
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a == "--version") {
      o.version = true;
      continue;
    }
    if (a == "--dry-run") {
      o.dry_run = true;
      continue;
    }
    if (a == "--force" || a == "--add") {
      (a == "--force" ? o.force : o.add) = true;
      continue;
    }
    if (a == "--archive") {
      o.archive = true;
      continue;
    }
    // Apart from -h, only two dashes make an option: "-x" is taken as a plain word.
    if (a.rfind("--", 0) == 0) {
      std::string value;
      const auto eq = a.find('=');
      // Both "--from 2024-03" and "--from=2024-03" end up as a key and a value. Without an equals
      // sign `eq` is npos and the key is the whole argument. Only the first one splits, so
      // "--drive=C=/data" gives the key "--drive" and the value "C=/data".
      std::string key = a.substr(0, eq);
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
      } else if (key == "--drive" || key == "--format" || key == "--from" || key == "--to" ||
                 key == "--scramble-key" || key == "--columns" || key == "--setup" ||
                 key == "--user" || key == "--password-command") {
        // The list above names the options that take their value from the next argument; a new
        // option with a value must be added there as well as to the chain below, or its separate
        // value would be read as a word.
        if (i + 1 >= argc || argv[i + 1] == nullptr) {
          error = key + " needs a value";
          return false;
        }
        // Steps over the value, so that the loop does not take it for a word. It is accepted
        // whatever it looks like, leading dashes included.
        value = argv[++i];
      }
      if (key == "--drive") {
        // Also as mirvo takes it: "C=DIR".
        if (value.size() >= 2 && value[1] == '=' &&
            ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'))) {
          // One letter before an equals sign is read as a drive letter: "C=/data" and "c=/data"
          // both become "/data". A folder really called "a=b" has to be given as "./a=b".
          if (value[0] != 'C' && value[0] != 'c') {
            error = "--drive " + value + ": Mirvo's data are on drive C:; give --drive C=DIR";
            return false;
          }
          value.erase(0, 2);
        }
        // Tested after the drive letter is cut off, so that "C=" is refused as well as an empty
        // value.
        if (value.empty()) {
          error = "--drive needs a folder";
          return false;
        }
        o.drive = value;
      } else if (key == "--format") {
        o.format = value;
        o.format_given = true;
      } else if (key == "--from") {
        o.from_text = value;
      } else if (key == "--to") {
        o.to_text = value;
      } else if (key == "--columns") {
        o.columns = value;
      } else if (key == "--scramble-key") {
        o.scramble_key = value;
      } else if (key == "--setup") {
        o.setup = value;
      } else if (key == "--user") {
        o.user = value;
      } else if (key == "--password-command") {
        o.password_command = value;
      } else {
        error = "unknown option " + key;
        return false;
      }
      continue;
    }
    words.push_back(a);
  }
  // Help and version win over a missing or unknown command, but not over a faulty option, which
  // has already returned from the loop.
  if (o.help || o.version) return true;
  if (words.empty()) {
    error = "no command given (list, cards, agenda, check, import or sync)";
    return false;
  }
  o.command = words[0];
  // These belong to sync alone; refusing them elsewhere keeps an option from being ignored without
  // a word.
  if ((o.force || o.add || o.setup || o.user || o.password_command) && o.command != "sync") {
    error = std::string(o.force ? "--force" : o.add ? "--add" : "--setup") + " is for sync";
    return false;
  }
  // The setup form comes before the other sync checks because it takes no words beyond the command
  // and none of the flags that steer a sync.
  if (o.command == "sync" && (o.setup || o.user || o.password_command)) {
    if (!o.setup || !o.user || words.size() != 1 || o.force || o.add || o.dry_run) {
      error = "sync --setup URL --user USER [--password-command COMMAND]";
      return false;
    }
    // A password command that was not given is passed on as an empty text.
    o.sync.setup = sync::SetupRequest{*o.setup, *o.user, o.password_command.value_or("")};
    return true;
  }
  if (o.command == "sync") {
    sync::SyncRequest &q = o.sync;
    // "sync" alone is one word and leaves `what`, `name` and `vdir` as they are, for the recorded
    // pairs; "sync agenda NAME VDIR" is four words and names a single pair.
    if (words.size() != 1 && words.size() != 4) {
      error = "sync takes nothing, or agenda NAME VDIR, or cards NAME VDIR";
      return false;
    }
    if (words.size() == 4) {
      if (words[1] != "agenda" && words[1] != "cards") {
        error = "sync agenda NAME VDIR or sync cards NAME VDIR";
        return false;
      }
      q.what = words[1];
      q.name = words[2];
      q.vdir = words[3];
    } else if (o.add) {
      error = "--add needs the pair: sync agenda NAME VDIR --add";
      return false;
    }
    if (o.format_given || !o.columns.empty() || o.from_text || o.to_text) {
      error = "sync takes --drive, --force, --add, --dry-run and --scramble-key";
      return false;
    }
    q.add = o.add;
    q.force = o.force;
    q.dry_run = o.dry_run;
    // Sync is settled here, and import returns from its own block too, so the checks further down
    // see only the reading commands and unknown ones.
    return true;
  }
  if (o.command == "import") {
    if (words.size() < 2 || (words[1] != "cards" && words[1] != "agenda")) {
      error = "import needs what to import: cards or agenda";
      return false;
    }
    // The command, the kind, the name and the file make four words. A name with blanks must
    // therefore be quoted in the shell to count as one.
    if (words.size() != 4) {
      error = "import " + words[1] + " needs the name of the " +
              (words[1] == "cards" ? "card file" : "agenda") + " and the file to read";
      return false;
    }
    ImportRequest &q = o.import;
    q.what = words[1];
    q.name = words[2];
    q.file = words[3];
    q.columns = o.columns;
    q.dry_run = o.dry_run;
    // Handed on unparsed: import takes days as well as months, and parse_month would refuse
    // "2024-03-15".
    q.from = o.from_text;
    q.to = o.to_text;
    if (o.format_given) {
      // The check runs only for a typed --format, since the default "text" is no import format.
      // Left out, q.format is not touched and the format is not settled here.
      const bool ok =
          q.what == "cards" ? (o.format == "vcard" || o.format == "csv") : o.format == "ics";
      if (!ok) {
        error = "--format " + o.format + " is not a format of import " + q.what;
        return false;
      }
      q.format = o.format;
    }
    if (!o.columns.empty() && (q.what != "cards" || q.format == "vcard")) {
      error = "--columns is for import cards from CSV";
      return false;
    }
    if ((o.from_text || o.to_text) && q.what != "agenda") {
      error = "--from and --to are for agenda and import agenda";
      return false;
    }
    return true;
  }
  // Only import and sync know a dry run, and only import takes columns; both have returned by now,
  // so either option is a mistake here.
  if (o.dry_run || !o.columns.empty()) {
    error = std::string(o.dry_run ? "--dry-run" : "--columns") + " is for import";
    return false;
  }
  if (o.archive && o.command != "agenda") {
    error = "--archive is for agenda";
    return false;
  }
  // The reading commands take whole months only, so a day such as "2024-03-15" fails on its
  // length. Without the option `from` keeps its open default.
  if (o.from_text && !parse_month(*o.from_text, o.from)) {
    error = "--from " + *o.from_text + ": give the month as YYYY-MM";
    return false;
  }
  if (o.to_text && !parse_month(*o.to_text, o.to)) {
    error = "--to " + *o.to_text + ": give the month as YYYY-MM";
    return false;
  }
  // The commands that take a name have two words at most, the others one.
  const bool named = o.command == "cards" || o.command == "agenda";
  if (!named && o.command != "list" && o.command != "check") {
    error = "unknown command " + o.command;
    return false;
  }
  if (named && words.size() < 2) {
    error = o.command + " needs the name of a " + (o.command == "cards" ? "card file" : "agenda");
    return false;
  }
  if (words.size() > (named ? 2u : 1u)) {
    error = "too many arguments for " + o.command;
    return false;
  }
  if (named) o.name = words[1];
  // Commands missing from this table have no formats: that is how --format is refused for list and
  // check. A new format needs an entry here and a branch in the command that writes it.
  static const std::map<std::string, std::set<std::string>> formats = {
      {"cards", {"text", "csv", "json", "vcard"}}, {"agenda", {"text", "json", "ics"}}};
  if (o.format_given) {
    auto it = formats.find(o.command);
    if (it == formats.end()) {
      error = "--format is for cards and agenda";
      return false;
    }
    if (!it->second.count(o.format)) {
      error = "--format " + o.format + " is not a format of " + o.command;
      return false;
    }
  }
  // Equal months are allowed: --from 2024-03 --to 2024-03 shows that one month.
  if (o.from > o.to) {
    error = "--from is after --to";
    return false;
  }
  return true;
}

// Goes to the error stream, so that an export sent to a file or a pipe holds nothing but data.
// Notes lack the word "warning", as they report no damage.
void report_warnings(const Problems &problems, std::ostream &err) {
  for (const Problem &p : problems)
    err << "mirvo-data: " << (p.note ? "" : "warning: ") << describe(p) << "\n";
}

// [SECTION] list

// A UTF-8 text padded with blanks to a width in characters.
std::string padded(const std::string &text, std::size_t width) {
  // Counts characters, not bytes: UTF-8 continuation bytes have the bits 10xxxxxx and are passed
  // over. "BÅD" is four bytes but three characters, so a width of 10 adds seven blanks.
  std::size_t shown = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++shown;
  // A text as wide as the column or wider still gets one blank, so that it does not run into the
  // next column.
  return text + std::string(shown < width ? width - shown : 1, ' ');
}

// Prints the tables while reading, and reports last the problems those reads have gathered. A
// missing INFOFILE or settings file does not stop it: the reader then supplies built-in values,
// and the heading says so. Months are listed without a call to r.month.
int run_list(Reader &r, std::ostream &out, std::ostream &err) {
  CardCatalogue catalogue = r.catalogue();
  out << "Drive " << r.drive.root().string() << "\n\nCard files (" << kKartotek << "\\INFOFILE"
      << (catalogue.from_file ? "" : ", missing: the built-in table") << "):\n";
  out << "  slot  name      in use  cards\n";
  for (const CardSlot &slot : catalogue.slots) {
    std::string cards = "-";
    // The whole card file is read just to count its cards, so its problems also show up in the
    // warnings at the end. A slot not in use, or a drive without the card folder, keeps the "-".
    if (slot.in_use != 0 && r.kartotek) cards = std::to_string(r.card_file(slot.name).cards.size());
    out << "  " << slot.slot << "     " << padded(utf8(slot.name), 10)
        << (slot.in_use != 0 ? "yes     " : "no      ") << cards << "\n";
  }
  Settings settings = r.settings();
  std::map<int, std::vector<std::string>> months;
  // Grouped by agenda number, which counts from 1. The month gets a leading zero, as in "2024-03",
  // the form that --from and --to take.
  for (const auto &m : r.month_files())
    months[m.agenda].push_back(std::to_string(m.year) + "-" + (m.month < 10 ? "0" : "") +
                               std::to_string(m.month));
  out << "\nAgendas (" << kAgendas << "\\" << kSettingsName
      << (settings.from_file ? "" : ", missing: the defaults") << "):\n";
  out << "  no.  name      in use  months with files\n";
  for (int i = 0; i < calfile::kCatalogueEntries; ++i) {
    const AgendaEntry &e = settings.entries[static_cast<std::size_t>(i)];
    std::string list;
    // An agenda without files has no entry in the map yet; the lookup makes an empty one and the
    // row shows "-".
    for (const std::string &m : months[i + 1])
      list += (list.empty() ? "" : " ") + m;
    out << "  " << i + 1 << "    " << padded(utf8(e.name), 10)
        << (e.in_use != 0 ? "yes     " : "no      ") << (list.empty() ? "-" : list) << "\n";
  }
  // The archive, only when it holds something: the months the start-up purge moved there.
  std::map<int, std::set<std::string>> archived;
  // A set sorts the months and drops repeats. Sorting as text gives date order because the month
  // has two digits and the years have four.
  for (const auto &m : r.archived_month_files())
    archived[m.agenda].insert(std::to_string(m.year) + "-" + (m.month < 10 ? "0" : "") +
                              std::to_string(m.month));
  if (!archived.empty()) {
    out << "\nArchived months (" << kArchive << ", mirvo-data agenda NAME --archive):\n";
    for (const auto &[number, list] : archived) {
      std::string text;
      for (const std::string &m : list)
        text += (text.empty() ? "" : " ") + m;
      // The names come from the settings, whose entries count from 0 while agenda numbers count
      // from 1.
      out << "  " << number << "    "
          << padded(utf8(settings.entries[static_cast<std::size_t>(number - 1)].name), 10) << text
          << "\n";
    }
  }
  // The time is packed with the hour in the high byte and the minute in the low one: 0x071E is
  // hour 7 and minute 30, printed as 07:30.
  const int h = settings.alarm_time >> 8, m = settings.alarm_time & 0xFF;
  out << "\nDaily alarm: " << (h < 10 ? "0" : "") << h << ":" << (m < 10 ? "0" : "") << m << ", "
      << (settings.enabled != 0 ? "on" : "off");
  static const char *const months_of_year[12] = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
  // The date is packed the same way, month above day: 0x0C18 is month 12 and day 24, "24
  // December".
  const int stamp_month = settings.date_stamp >> 8, stamp_day = settings.date_stamp & 0xFF;
  // Guards the index into the month names. A stamp with month 0 or above 12 prints no date, and
  // the line ends after "on" or "off".
  if (stamp_month >= 1 && stamp_month <= 12) {
    const std::string day = std::to_string(stamp_day) + " " + months_of_year[stamp_month - 1];
    out << (settings.given != 0 ? ", announced on " + day
                                : ", not announced (settings written on " + day + ")");
  }
  out << "\n";
  // Must come after every read above, since each of them can add to the list.
  report_warnings(r.problems, err);
  if (has_damage(r.problems)) err << "mirvo-data: run mirvo-data check for the details\n";
  return finish(r);
}

// [SECTION] cards

int run_cards(Reader &r, const Options &o, std::ostream &out, std::ostream &err) {
  CardCatalogue catalogue = r.catalogue();
  // The catalogue's names are in the program's 8-bit character set, so the name from the command
  // line is converted before the comparison.
  const std::string wanted = to_8bit(o.name);
  const CardSlot *slot = nullptr;
  // The first match is kept unless it is not in use and a later match is. With the name in slot 2
  // (not in use) and slot 5 (in use), slot 5 is taken; between two slots in use the first one
  // stays.
  for (const CardSlot &s : catalogue.slots)
    if (matches_name(s.name, wanted) && (slot == nullptr || (slot->in_use == 0 && s.in_use != 0)))
      slot = &s;
  if (slot == nullptr) {
    std::string names;
    for (const CardSlot &s : catalogue.slots)
      if (s.in_use != 0) names += (names.empty() ? "" : ", ") + utf8(s.name);
    // Shown before the error, because a damaged INFOFILE may be the reason that the name is not
    // found.
    report_warnings(r.problems, err);
    err << "mirvo-data: no card file " << o.name << " in " << kKartotek
        << "\\INFOFILE (card files: " << (names.empty() ? "none" : names) << ")\n";
    return kExitFailed;
  }
  // A card file out of use is still exported, and the remark goes to the error stream so that the
  // export stays parsable.
  if (slot->in_use == 0)
    err << "mirvo-data: card file " << utf8(slot->name) << " (slot " << slot->slot
        << ") is not in use; showing its files all the same\n";
  // Damage does not stop the export: the cards that could be read are written, and finish turns
  // the problems into the exit status.
  CardFile file = r.card_file(slot->name);
  // The last branch is the text format; parse_options has let no other value through.
  if (o.format == "csv")
    write_cards_csv(out, file);
  else if (o.format == "json")
    write_cards_json(out, slot->slot, slot->name, file);
  else if (o.format == "vcard")
    write_cards_vcard(out, file);
  else
    write_cards_text(out, slot->name, file);
  report_warnings(r.problems, err);
  return finish(r);
}

// [SECTION] agenda

int run_agenda(Reader &r, const Options &o, std::ostream &out, std::ostream &err) {
  Settings settings = r.settings();
  const std::string wanted = to_8bit(o.name);
  // Agenda numbers count from 1, so 0 can stand for "not found"; indexing the entries takes one
  // off.
  int number = 0;
  for (int i = 0; i < calfile::kCatalogueEntries; ++i) {
    const AgendaEntry &e = settings.entries[static_cast<std::size_t>(i)];
    // The same choice as for card files: the first match stands, unless it is not in use and a
    // later one is.
    if (matches_name(e.name, wanted) &&
        (number == 0 ||
         (settings.entries[static_cast<std::size_t>(number - 1)].in_use == 0 && e.in_use != 0)))
      number = i + 1;
  }
  if (number == 0) {
    std::string names;
    for (const AgendaEntry &e : settings.entries)
      if (e.in_use != 0) names += (names.empty() ? "" : ", ") + utf8(e.name);
    report_warnings(r.problems, err);
    err << "mirvo-data: no agenda " << o.name << " in " << kAgendas << "\\" << kSettingsName
        << " (agendas: " << (names.empty() ? "none" : names) << ")\n";
    return kExitFailed;
  }
  AgendaExport agenda;
  agenda.number = number;
  agenda.name8 = settings.entries[static_cast<std::size_t>(number - 1)].name;
  if (settings.entries[static_cast<std::size_t>(number - 1)].in_use == 0)
    err << "mirvo-data: agenda " << utf8(agenda.name8)
        << " is not in use; showing its files all the same\n";
  for (const auto &m : o.archive ? r.archived_month_files() : r.month_files()) {
    // Counted as parse_month does, and both ends belong to the range. From 2023-11 to 2024-01 is
    // 24286 to 24288, three months across the new year.
    const int when = m.year * 12 + m.month - 1;
    if (m.agenda != number || when < o.from || when > o.to) continue;
    std::int64_t mtime = 0;
    // A month that yields no value is left out, and its problem is reported after the export. The
    // two vectors grow together, so that each time in `mtimes` has the same index as its month.
    if (auto month = r.month(m, &mtime)) {
      agenda.months.push_back(std::move(*month));
      agenda.mtimes.push_back(mtime);
    }
  }
  // Filled by the iCalendar writer alone; the other formats leave it empty.
  std::vector<std::string> warnings;
  if (o.format == "json")
    write_agenda_json(out, agenda);
  else if (o.format == "ics")
    write_agenda_ics(out, agenda, warnings);
  else
    write_agenda_text(out, agenda);
  report_warnings(r.problems, err);
  for (const std::string &w : warnings)
    err << "mirvo-data: " << w << "\n";
  return finish(r);
}

// [SECTION] check: mirvo_data/check.cpp

bool load_key(const std::string &path, ScrambleKey &key, std::string &error) {
  FileBytes f;
  std::string why;
  // On success every byte of the key is replaced; on failure the reader's key stays as it was and
  // the run ends.
  if (!Drive::read(path, kSmallFileLimit, f, why)) {
    error = "--scramble-key " + path + ": " + why;
    return false;
  }
  // The size must match exactly, because the copy below has no bound of its own: a longer file
  // would write past the key, and a shorter one would leave the end of the old key in place.
  if (f.size != key.size()) {
    error = "--scramble-key " + path + ": a key has exactly " + std::to_string(key.size()) +
            " bytes, this file " + std::to_string(f.size);
    return false;
  }
  std::copy(f.bytes.begin(), f.bytes.end(), key.begin());
  return true;
}

// The order matters: the options are settled first, the key is loaded before any agenda file is
// read with it, the drive is opened, its folders are found, and only then does a command run. Each
// early return gives kExitFailed, except help and version, which need no drive.
int run(int argc, char **argv, std::ostream &data_out, std::ostream &err) {
  Options o;
  std::string error;
  // The exports are the drive's data, byte for byte; everything else on the standard output
  // is a message, escaped.
  terminal_text::EscapingStream messages(data_out);
  if (!parse_options(argc, argv, o, error)) {
    err << "mirvo-data: " << error << "\n"
        << "Try mirvo-data --help.\n";
    return kExitFailed;
  }
  // Only cards and agenda write raw data. The other commands get the escaping stream as their
  // output, and `err` already escapes when it arrives here.
  const bool exports = !o.help && !o.version && (o.command == "cards" || o.command == "agenda");
  std::ostream &out = exports ? data_out : messages;
  if (o.help) {
    out << kHelp;
    return kExitOk;
  }
  if (o.version) {
    out << "mirvo-data " << MIRVO_VERSION << "\n";
    return kExitOk;
  }
  Reader r;
  // Without the option the reader keeps the key it was made with.
  if (o.scramble_key && !load_key(*o.scramble_key, r.key, error)) {
    err << "mirvo-data: " << error << "\n";
    return kExitFailed;
  }
  const std::filesystem::path folder =
      o.drive ? std::filesystem::path(*o.drive) : default_drive_folder();
  std::error_code ec;
  // Only the default folder is made. A folder named with --drive is not, so a mistyped path ends
  // in an error instead of an empty new drive. A failure to make it is not tested here.
  if (!o.drive && o.command == "import" && !o.import.dry_run) {
    // The default folder is made on first use, as the program makes it.
    std::filesystem::create_directories(folder, ec);
  }
  // A dry run on a default folder not made yet reads an empty drive.
  struct EmptyDrive {
    // Empty unless a temporary folder was made, which is how the destructor knows whether it has
    // anything to remove.
    std::filesystem::path path;
    // Runs on every way out of `run`, exceptions included. It removes the folder only while it is
    // empty, and the error code keeps the destructor from throwing.
    ~EmptyDrive() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove(path, ignored);
    }
  } empty;
  if (!o.drive && o.command == "import" && !std::filesystem::exists(folder, ec)) {
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "mirvo-data-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so it needs a writable buffer, and `pattern`
    // holds the real path afterwards. If it fails, `path` stays empty and the default folder is
    // opened instead.
    if (::mkdtemp(pattern.data()) != nullptr) empty.path = pattern;
  }
  if (!r.drive.open(empty.path.empty() ? folder : empty.path, error)) {
    err << "mirvo-data: the drive folder " << error << "\n";
    return kExitFailed;
  }
  // A folder that is not found leaves its value empty, which the tests below and run_check rely
  // on.
  r.kartotek = r.drive.find_dir({"ZODIREDE", "KARTOTEK"});
  r.agendas = r.drive.find_dir({"ZODIREDE", "AGENDAS"});
  r.archive = r.drive.find_dir({"ZODIREDE", "ARKIV"});
  // Import and sync leave before the tests for missing folders, so a drive without them is not
  // refused at this point.
  if (o.command == "import") return run_import(r, o.import, out, err);
  if (o.command == "sync" && o.sync.setup) return sync::run_setup(r, *o.sync.setup, out, err);
  if (o.command == "sync") return sync::run_sync(r, o.sync, out, err);
  // cards needs the card folder alone and agenda the agenda folder alone; list and check need
  // both. agenda --archive needs the agenda folder too, because its settings file holds the names.
  const bool needs_cards = o.command != "agenda", needs_agendas = o.command != "cards";
  if (needs_cards && !r.kartotek) {
    err << "mirvo-data: " << folder.string() << " has no folder " << kKartotek << "\n";
    // Does not stop list or check: they go through what is there, and finish then returns
    // kExitFailed. A missing archive folder is not reported, as not every drive has archived
    // months.
    r.unreadable = true;
  }
  if (needs_agendas && !r.agendas) {
    err << "mirvo-data: " << folder.string() << " has no folder " << kAgendas << "\n";
    r.unreadable = true;
  }
  if (o.command == "list") return run_list(r, out, err);
  // Without its folder the command has nothing to read; the message has already gone out above.
  if (o.command == "cards") return r.kartotek ? run_cards(r, o, out, err) : kExitFailed;
  if (o.command == "agenda") return r.agendas ? run_agenda(r, o, out, err) : kExitFailed;
  return run_check(r, out);
}

} // namespace

std::string help_text() {
  return kHelp;
}

// The outer shell around `run`: it wraps the error stream once for everything below it, and turns
// any exception into a message and kExitFailed, so that none reaches the caller.
int mirvo_data_main(int argc, char **argv, std::ostream &out, std::ostream &err_raw) {
  // Messages name files and quote what they hold: every one goes out escaped.
  terminal_text::EscapingStream err(err_raw);
  try {
    // Held back until the output has been flushed: a failed write replaces even a status of 0.
    const int status = run(argc, argv, out, err);
    // An export that did not reach its file (a full disk) is no success.
    if (!out.flush()) {
      err << "mirvo-data: the output could not be written\n";
      return kExitFailed;
    }
    return status;
  } catch (const std::exception &e) {
    err << "mirvo-data: " << e.what() << "\n";
  } catch (...) {
    err << "mirvo-data: an unexpected error\n";
  }
  return kExitFailed;
}

} // namespace mirvo_data

/*
 * Turns argv into a LaunchOptions in two stages: a single left-to-right pass that checks each
 * option by itself, then tests between options that can only run once all of them are known. Help
 * and Version end the pass at once, so whatever follows them is not looked at. A failure leaves
 * its text in error and returns Error with options filled only up to that point, so options is
 * meant to be used after Run alone. The small parsers at the top report failure by returning
 * false, and the wording of the message is chosen where they are called.
 */
#include "platform/host/launch/command_line.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>

namespace host {

const char kVersion[] = "mirvo 2.0.0";

// The option names, ranges and defaults are written out by hand here, so a change in
// parse_command_line or in the defaults of LaunchOptions has to be repeated in this text.
const char kUsage[] =
    "usage: mirvo [options]\n"
    "       mirvo --headless --script FILE [options]\n"
    "\n"
    "Opens the GEM desktop in a window; the Desk menu holds the card index and the\n"
    "calendar.\n"
    "\n"
    "  --drive X=DIR          maps DOS drive X: to the folder DIR (repeatable); without it\n"
    "                         C: is the data folder $XDG_DATA_HOME/mirvo/C\n"
    "                         (~/.local/share/mirvo/C)\n"
    "  --current-drive X      the current drive at start (C by default)\n"
    "  --planes 1|4           colour planes: 4 is VGA with 16 colours, 1 monochrome\n"
    "  --clock \"YYYY-MM-DD HH:MM:SS\"\n"
    "                         the DOS date and time at start (the host's clock is not set)\n"
    "  --max-windows N        windows the desktop can open at once (7)\n"
    "  --scale N              window pixels per screen pixel (default: the largest that\n"
    "                         fits the display)\n"
    "  --wav FILE             also writes everything played into FILE as a WAV file\n"
    "  --render-trees DIR     writes each resource tree as a PNG into DIR and ends\n"
    "  --scramble-key FILE    the 58-byte field scramble key of the agenda files\n"
    "  --headless             no window: runs the script given with --script on a virtual\n"
    "                         clock and prints the alerts, notes and screenshots\n"
    "  --script FILE          the script for --headless\n"
    "  --help                 this text\n"
    "  --version              the program's version\n"
    "\n"
    "Script lines: wait 61s | wait 2m; click X Y; press X Y; release X Y;\n"
    "drag X1 Y1 X2 Y2; key NAME (Return Enter Tab Backspace Delete Escape Up Down Left\n"
    "Right Home End PageUp PageDown Insert F1..F10, or a hex code such as 0x1C0D);\n"
    "type \"text\"; desk \"ENTRY\"; menu \"TITLE\" \"ITEM\"; click-object TREE N;\n"
    "answer-alert N; auto-answer N | auto-answer off; expect-alert \"TEXT\";\n"
    "shot FILE.png; print-object TREE N; print-screen; # comments.\n"
    "Exit status: 0 when the program or the script ended normally, 1 when a script line\n"
    "could not be carried out or the program could not start, 2 for a bad command line.\n";

namespace {

// Takes plain digits only: a sign, a space or an empty text is refused. The limit of six
// characters keeps v at 999999 or less, so the sum cannot overflow an int. value is written only
// on success, which lets callers pass an option field directly and keep its default on failure.
bool parse_int(const std::string &text, int low, int high, int &value) {
  if (text.empty() || text.size() > 6) return false;
  int v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  value = v;
  return true;
}

// Accepts "c", "C" and "C:" alike and gives 'C', so drive letters can be compared directly
// afterwards. The casts to unsigned char are needed because isalpha and toupper are undefined for
// negative char values.
bool parse_drive_letter(const std::string &text, char &letter) {
  std::string t = text;
  if (t.size() == 2 && t[1] == ':') t.pop_back();
  if (t.size() != 1 || !std::isalpha(static_cast<unsigned char>(t[0]))) return false;
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  return true;
}

// Unlike parse_int, this writes value as it goes, so after a failure it may hold a partial number.
bool digits(const std::string &s, std::size_t at, std::size_t n, int &value) {
  if (at + n > s.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

} // namespace

std::optional<mclock::DateTime> parse_clock(const std::string &text) {
  // YYYY-MM-DD HH:MM:SS
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  mclock::DateTime t;
  // The length of 19 tested above keeps these fixed offsets inside the text. A failure halfway
  // leaves t partly filled, but t is then dropped.
  if (!digits(text, 0, 4, t.year) || !digits(text, 5, 2, t.month) || !digits(text, 8, 2, t.day) ||
      !digits(text, 11, 2, t.hour) || !digits(text, 14, 2, t.minute) ||
      !digits(text, 17, 2, t.second))
    return std::nullopt;
  // The time fields need no lower limit, since digits() accepts no minus sign. "1985-06-01
  // 24:00:00" gets this far with hour 24 and is refused here.
  if (t.year < 1980 || t.year > 2099 || !mclock::valid_date(t.year, t.month, t.day) ||
      t.hour > 23 || t.minute > 59 || t.second > 59)
    return std::nullopt;
  return t;
}

CommandLine parse_command_line(int argc, const char *const *argv, LaunchOptions &options,
                               std::string &error) {
  // Starts from the defaults, so nothing from an earlier call survives. error is not cleared: it
  // must come in empty, because the loop takes a non-empty error as a failed flag.
  options = LaunchOptions{};
  // Only shapes the message at the end: the hint about --current-drive is left out for someone who
  // has already used it.
  bool current_given = false;
  bool script_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> inline_value;
    if (arg.rfind("--", 0) == 0) {
      // Splits at the first '=' only, so "--drive=C=/dos" becomes the option "--drive" with the
      // value "C=/dos".
      if (auto eq = arg.find('='); eq != std::string::npos) {
        inline_value = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    // Matches an option that takes no value. For "--help=1" it sets error and returns false; the
    // later flag tests do not match either, and the check of error after them ends the parse.
    auto flag = [&](const char *name) {
      if (arg != name) return false;
      if (inline_value) {
        error = arg + " takes no value";
        return false;
      }
      return true;
    };
    if (flag("--help")) return CommandLine::Help;
    if (flag("--version")) return CommandLine::Version;
    if (flag("--headless")) {
      options.headless = true;
      continue;
    }
    if (!error.empty()) return CommandLine::Error;

    // Every other option takes a value.
    static const char *const kValued[] = {
        "--drive", "--current-drive", "--planes",       "--clock",        "--max-windows",
        "--scale", "--wav",           "--render-trees", "--scramble-key", "--script"};
    // An option with a value needs both an entry in this list and a branch in the chain below.
    // With the entry alone, its value would be consumed and then dropped.
    bool known = false;
    for (const char *name : kValued)
      known = known || arg == name;
    if (!known) {
      error = "unknown option " + std::string(argv[i]);
      return CommandLine::Error;
    }
    std::string value;
    if (inline_value) {
      value = *inline_value;
    } else if (i + 1 < argc) {
      // Advancing i consumes the next argument as the value whatever it looks like, even if it
      // begins with dashes.
      value = argv[++i];
    } else {
      error = arg + " needs a value";
      return CommandLine::Error;
    }
    // Returns Error itself, so that a branch can set the message and leave in one statement.
    auto bad = [&](const std::string &why) {
      error = arg + " " + value + ": " + why;
      return CommandLine::Error;
    };

    if (arg == "--drive") {
      auto eq = value.find('=');
      DriveOption d;
      // The test for a missing '=' comes first, so the later parts can rely on eq being a real
      // position. "C=" is refused because nothing follows the sign. A folder name may itself
      // contain '='.
      if (eq == std::string::npos || !parse_drive_letter(value.substr(0, eq), d.letter) ||
          eq + 1 == value.size())
        return bad("give a drive letter and a folder, as in --drive C=/home/me/dos");
      std::error_code ec;
      // An absolute path keeps its meaning if the working directory changes later. The error_code
      // overloads report a failure through bad() instead of throwing.
      d.folder = std::filesystem::absolute(value.substr(eq + 1), ec);
      if (ec || !std::filesystem::is_directory(d.folder, ec))
        return bad("no such folder: " + value.substr(eq + 1));
      // Letters are already upper case here, so "c=/a" and "C=/b" count as the same drive.
      for (const DriveOption &other : options.drives)
        if (other.letter == d.letter)
          return bad(std::string("drive ") + d.letter + ": is given twice");
      options.drives.push_back(d);
    } else if (arg == "--current-drive") {
      if (!parse_drive_letter(value, options.current_drive))
        return bad("give a drive letter A to Z");
      current_given = true;
    } else if (arg == "--planes") {
      // Compares the text and not a number, so "04" is refused and the single character can be
      // turned into 1 or 4 by subtracting '0'.
      if (value != "1" && value != "4") return bad("the screen has 1 or 4 planes");
      options.planes = value[0] - '0';
    } else if (arg == "--clock") {
      options.clock = parse_clock(value);
      if (!options.clock)
        return bad("give a date and time as \"YYYY-MM-DD HH:MM:SS\", years 1980 to 2099");
    } else if (arg == "--max-windows") {
      // No window at all would refuse every open with "Alle vinduer er brugt!".
      if (!parse_int(value, 1, 64, options.max_windows)) return bad("give a number from 1 to 64");
    } else if (arg == "--scale") {
      // 0 cannot be asked for: it is the default that stands for the largest fitting scale.
      if (!parse_int(value, 1, 16, options.scale)) return bad("give a number from 1 to 16");
    } else if (value.empty()) {
      // Stands ahead of the four file and folder options, so "--wav=" is an error and an empty
      // string in those fields means the option was not given.
      return bad("the file or folder name is empty");
    } else if (arg == "--wav") {
      options.wav = value;
    } else if (arg == "--render-trees") {
      options.render_trees = value;
    } else if (arg == "--scramble-key") {
      options.scramble_key = value;
    } else if (arg == "--script") {
      options.script = value;
      script_given = true;
    }
  }

  // Tested after the loop because --headless and --script may come in either order.
  if (options.headless && !script_given) {
    error = "--headless needs --script FILE";
    return CommandLine::Error;
  }
  if (script_given && !options.headless) {
    error = "--script runs only with --headless";
    return CommandLine::Error;
  }
  // Once any drive is mapped, C: gets no default folder. "--drive D=/x" alone leaves the current
  // drive at C and fails here, with the hint to map C: or choose another drive.
  if (!options.drives.empty()) {
    bool mapped = false;
    for (const DriveOption &d : options.drives)
      mapped = mapped || d.letter == options.current_drive;
    if (!mapped) {
      error = std::string("the current drive ") + options.current_drive +
              ": is not given with --drive" +
              (current_given ? "" : " (add --drive C=DIR or choose one with --current-drive)");
      return CommandLine::Error;
    }
  } else if (options.current_drive != 'C') {
    // With no drive mapped, only C: has a folder to fall back on.
    error = std::string("drive ") + options.current_drive +
            ": has no folder; give it with --drive " + options.current_drive + "=DIR";
    return CommandLine::Error;
  }
  return CommandLine::Run;
}

} // namespace host

/*
 * Turns the folders of a data drive into the card catalogue, card files, settings and agenda
 * months that the commands work on. The methods share one path: an entry is looked up or listed on
 * the drive, read() fetches its bytes up to a limit, and a parser makes a model of them. What goes
 * wrong gathers in `problems`, and a failed read also sets `unreadable`, so a caller looks at both
 * after its calls. A missing folder or file gives defaults or an empty result. The functions at
 * the end compare names in the program's 8-bit set.
 */
#include "mirvo_data/reader.h"

#include <algorithm>

#include "mirvo_data/exports.h"
#include "platform/core/charset.h"
#include "platform/dos/names.h"

namespace mirvo_data {

// Each failure leaves a problem under the DOS path and sets `unreadable`, so an empty result is
// never silent. A file longer than the limit still succeeds: `size` keeps its full length while
// the bytes stop at the limit.
std::optional<FileBytes> Reader::read(const DirEntry &e, const std::string &dos_path,
                                      std::uint64_t limit, bool report_excess) {
  FileBytes f;
  std::string error;
  if (e.is_dir) {
    add_problem(problems, dos_path, std::nullopt, "is a folder, not a file");
    unreadable = true;
    return std::nullopt;
  }
  if (!Drive::read(e.host_path, limit, f, error)) {
    add_problem(problems, dos_path, std::nullopt, "cannot be read: " + error);
    unreadable = true;
    return std::nullopt;
  }
  if (f.size > limit && report_excess)
    add_problem(problems, dos_path, limit,
                "is " + std::to_string(f.size) +
                    " bytes long, more than such a file can hold; "
                    "the rest was not read");
  return f;
}

std::string Reader::kartotek_path(const std::string &name) const {
  return std::string(kKartotek) + "\\" + name;
}

std::string Reader::agendas_path(const std::string &name) const {
  return std::string(kAgendas) + "\\" + name;
}

CardCatalogue Reader::catalogue() {
  if (!kartotek) return builtin_card_catalogue();
  const std::string path = kartotek_path(card_files::kInfofileName);
  auto e = drive.find(*kartotek, card_files::kInfofileName);
  if (!e) return builtin_card_catalogue(); // a new drive: the program's own table applies
  auto f = read(*e, path, kSmallFileLimit);
  // A file that is there but cannot be read falls back too; unlike a new drive, it has left a
  // problem and set `unreadable` in read().
  if (!f) return builtin_card_catalogue();
  return parse_infofile(f->bytes, path, problems);
}

CardFile Reader::card_file(const std::string &name8, CardFileBytes *bytes_out) {
  CardFileBytes files;
  // Fills in `path` before looking for the file, so that messages can name it even when it is
  // absent; `bytes` then stays empty.
  auto one = [&](const char *ext, std::uint64_t limit, std::string &path,
                 std::optional<std::vector<std::uint8_t>> &bytes, std::uint64_t &size) {
    auto dos_name = dos::names::canonical(name8 + "." + ext);
    path = kartotek_path(dos_name ? *dos_name : utf8(name8) + "." + ext);
    if (!dos_name || !kartotek) return;
    auto e = drive.find(*kartotek, *dos_name);
    if (!e) return;
    if (auto f = read(*e, path, limit)) {
      bytes = std::move(f->bytes);
      size = f->size;
    }
  };
  // A dot in the name would put a second one before the extension, so it is refused apart from
  // canonical(). The refusal names INFOFILE, gives an empty card file and leaves `bytes_out`
  // untouched.
  if (!dos::names::canonical(name8 + ".DTA") || name8.find('.') != std::string::npos) {
    add_problem(problems, std::string(kKartotek) + "\\INFOFILE", std::nullopt,
                "the card-file name \"" + utf8(name8) + "\" cannot name a file");
    return {};
  }
  one("DTA", kDataLimit, files.dta_file, files.dta, files.dta_size);
  one("NDX", kIndexLimit, files.ndx_file, files.ndx, files.ndx_size);
  one("FRE", kFreeLimit, files.fre_file, files.fre, files.fre_size);
  if (kartotek) {
    std::optional<std::vector<std::uint8_t>> tmp;
    std::string tmp_path;
    std::uint64_t tmp_size = 0;
    one("TMP", kIndexLimit, tmp_path, tmp, tmp_size);
    if (tmp) {
      // A stop between deleting the index and renaming its replacement leaves the whole new
      // index in N.TMP, and the program takes it as the index when it next opens the card
      // file; so does this reader.
      bool complete = false;
      // The header is decoded only when a whole first record is there. The length must then fit
      // the count exactly: a count of 3 asks for a file that ends where record 4 would begin. A
      // negative count is never complete.
      if (tmp->size() >= static_cast<std::size_t>(card_files::kIndexRecordBytes)) {
        const auto count = static_cast<std::int16_t>(card_files::decode_index_header(*tmp));
        complete = count >= 0 && tmp_size == card_files::index_record_offset(
                                                 static_cast<std::uint32_t>(count) + 1);
      }
      if (!files.ndx && complete) {
        add_note(problems, tmp_path,
                 "holds the index (an add or delete stopped before its end); the program "
                 "takes it as the index when it next opens the card file");
        // `ndx_file` keeps the path of the NDX, though the bytes now come from the TMP.
        files.ndx = std::move(tmp);
        files.ndx_size = tmp_size;
      } else {
        add_note(problems, tmp_path,
                 "a temporary index left by an add or delete that did not end; the program "
                 "replaces it at the next add or delete");
      }
    }
  }
  CardFile file = read_card_file(files, problems);
  // Handed over last, because the parse above still needs the bytes.
  if (bytes_out) *bytes_out = std::move(files);
  return file;
}

Settings Reader::settings(std::optional<FileBytes> *file) {
  if (!agendas) return default_settings();
  const std::string path = agendas_path(kSettingsName);
  auto e = drive.find(*agendas, kSettingsName);
  if (!e) return default_settings(); // a new drive: the defaults apply until a setting changes
  auto f = read(*e, path, kSmallFileLimit);
  if (!f) return default_settings();
  // Parsed before the bytes are moved out. `file` is set on this path alone; with defaults it
  // stays as the caller left it.
  Settings s = parse_settings(f->bytes, path, problems);
  if (file) *file = std::move(f);
  return s;
}

namespace {

// "AA99MMYY", or in the archive also "AA99MMYY.NNN" (three digits).
bool parse_archived_name(const std::string &name, int &agenda, int &month, int &yy) {
  // Twelve characters are the eight of the name, a dot and three digits. The copy number is
  // checked but not returned; it counts again only when archived_month_files sorts by name.
  if (name.size() == 12) {
    if (name[8] != '.') return false;
    for (std::size_t i = 9; i < 12; ++i)
      if (name[i] < '0' || name[i] > '9') return false;
  } else if (name.size() != 8) {
    return false;
  }
  return parse_agenda_file_name(name.substr(0, 8), agenda, month, yy);
}

} // namespace

std::vector<Reader::MonthFile> Reader::month_files(std::vector<std::string> *others) {
  std::vector<MonthFile> out;
  if (!agendas) return out;
  for (DirEntry &e : drive.list(*agendas)) {
    MonthFile m;
    if (parse_agenda_file_name(e.dos_name, m.agenda, m.month, m.yy)) {
      m.year = year_of_two_digits(m.yy);
      m.entry = std::move(e);
      out.push_back(std::move(m));
    } else if (others && e.dos_name != kSettingsName) {
      others->push_back(e.dos_name);
    }
  }
  std::sort(out.begin(), out.end(), [](const MonthFile &a, const MonthFile &b) {
    if (a.agenda != b.agenda) return a.agenda < b.agenda;
    // Months counted through: December 2023 is 2023 * 12 + 12 = 24288 and January 2024 is 24289,
    // so the order holds over a new year.
    return a.year * 12 + a.month < b.year * 12 + b.month;
  });
  return out;
}

std::vector<Reader::MonthFile> Reader::archived_month_files(std::vector<std::string> *others) {
  std::vector<MonthFile> out;
  if (!archive) return out;
  for (DirEntry &e : drive.list(*archive)) {
    MonthFile m;
    m.archived = true;
    if (parse_archived_name(e.dos_name, m.agenda, m.month, m.yy)) {
      m.year = year_of_two_digits(m.yy);
      m.entry = std::move(e);
      out.push_back(std::move(m));
    } else if (others) {
      others->push_back(e.dos_name);
    }
  }
  // "AA99MMYY" sorts before its copies "AA99MMYY.001", ...
  std::sort(out.begin(), out.end(), [](const MonthFile &a, const MonthFile &b) {
    if (a.agenda != b.agenda) return a.agenda < b.agenda;
    if (a.year * 12 + a.month != b.year * 12 + b.month)
      return a.year * 12 + a.month < b.year * 12 + b.month;
    return a.entry.dos_name < b.entry.dos_name;
  });
  return out;
}

std::string Reader::month_path(const MonthFile &m) const {
  return m.archived ? std::string(kArchive) + "\\" + m.entry.dos_name
                    : agendas_path(m.entry.dos_name);
}

std::optional<AgendaMonth> Reader::month(const MonthFile &m, std::int64_t *mtime,
                                         std::vector<std::uint8_t> *bytes) {
  const std::string path = month_path(m);
  auto f = read(m.entry, path, kAgendaLimit, false); // its check names the size
  if (!f) return std::nullopt;
  if (mtime) *mtime = f->mtime;
  AgendaMonth month =
      read_agenda_file(f->bytes, f->size, path, m.agenda, m.month, m.yy, key, problems);
  if (bytes) *bytes = std::move(f->bytes);
  return month;
}

bool same_name(const std::string &a8, const std::string &b8) {
  if (a8.size() != b8.size()) return false;
  for (std::size_t i = 0; i < a8.size(); ++i)
    if (dos::names::upper(static_cast<unsigned char>(a8[i])) !=
        dos::names::upper(static_cast<unsigned char>(b8[i])))
      return false;
  return true;
}

std::string to_8bit(const std::string &utf8_text) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8_text.size()) {
    // decode_utf8 moves `i` on past the character it reads, which is what ends the loop.
    char32_t cp = charset::decode_utf8(utf8_text, i);
    int b = charset::typed_byte(cp);
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

bool matches_name(const std::string &stored8, const std::string &typed8) {
  if (same_name(stored8, typed8)) return true;
  // Folds only the stored name: a stored 0xB4 becomes 0x91, the byte a typed æ has, and the names
  // are compared again without regard to case.
  std::string a = stored8; // 0xB4 is the program's own æ
  for (char &c : a)
    if (static_cast<unsigned char>(c) == 0xB4) c = static_cast<char>(0x91);
  return same_name(a, typed8);
}

} // namespace mirvo_data

// Helpers of the mirvo-data tests: temporary drive folders, files built byte by byte,
// running the programs, and snapshots of a folder to prove that nothing changed.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "layouts/agenda_files.h"
#include "layouts/card_files.h"
#include "mirvo_data/cli.h"

namespace tools_test {

namespace fs = std::filesystem;

// Builds test inputs as byte vectors, writes them under a temporary folder, runs the programs on
// them and records what the folder holds before and after. The file builders share put_text and
// put16, which grow the buffer on demand, so a builder states only offsets and values. Their
// results go to disk through write_bytes, usually below a DriveDir. run_tool and run_program both
// return a Ran, so a test can check either way of running alike. Two snapshot maps compare equal
// only if names, contents, modes and times all agree.
inline std::string read_text(const fs::path &p) {
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path &p, const std::vector<std::uint8_t> &bytes) {
  // An ofstream does not create missing folders, so the parents must exist before it opens the
  // file.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const fs::path &p, const std::string &text) {
  write_bytes(p, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
  TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs this writable string rather than
    // a temporary or a literal.
    std::string pattern = (fs::temp_directory_path() / "mirvo-data-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    // A test may have taken write permission from the folder, which would stop the removal of its
    // entries. The error_code overloads keep a failed cleanup from throwing out of the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  // A copy would hold the same path, and the first destructor to run would delete the folder under
  // the other.
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const fs::path &path() const { return path_; }

private:
  fs::path path_;
};

// A drive folder with the two folders of the accessory.
struct DriveDir : TempDir {
  // The TempDir base is constructed first, so path() is already valid here; its destructor also
  // removes these folders.
  DriveDir() {
    fs::create_directories(kartotek());
    fs::create_directories(agendas());
  }
  fs::path kartotek() const { return path() / "ZODIREDE" / "KARTOTEK"; }
  fs::path agendas() const { return path() / "ZODIREDE" / "AGENDAS"; }
};

// [SECTION] Byte builders

// A 8-bit text in a field of n bytes, NUL-padded (no NUL when it fills the field).
inline void put_text(std::vector<std::uint8_t> &bytes, std::size_t at, const std::string &text8,
                     std::size_t n) {
  // Only ever grows the buffer, so fields may be written in any order. Text longer than n is cut:
  // "ABCDE" in a field of 3 is stored as "ABC", and "A" as one letter and two NULs.
  if (bytes.size() < at + n) bytes.resize(at + n, 0);
  for (std::size_t i = 0; i < n; ++i)
    bytes[at + i] = i < text8.size() ? static_cast<std::uint8_t>(text8[i]) : 0;
}

inline void put16(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint16_t v) {
  if (bytes.size() < at + 2) bytes.resize(at + 2, 0);
  card_files::put_le16(bytes, at, v);
}

struct CardSpec {
  std::string title;
  std::uint16_t record;
  std::vector<std::string> lines;
};

// INFOFILE with the given slots in use (others free, named as the built-in table).
inline std::vector<std::uint8_t> infofile(const std::vector<std::string> &names_in_use) {
  const char *builtin[6] = {"STANDARD", "Kartote2", "Kartote3", "Kartote4", "Kartote5", "Kartote6"};
  std::vector<std::uint8_t> b(card_files::kInfofileBytes, 0);
  // Names fill the slots from 0 upward, so a used slot cannot follow a free one; names past the
  // sixth are ignored.
  for (std::size_t s = 0; s < 6; ++s) {
    const bool used = s < names_in_use.size();
    put_text(b, s * card_files::kSlotEntryBytes, used ? names_in_use[s] : builtin[s],
             card_files::kSlotNameBytes);
    put16(b, s * card_files::kSlotEntryBytes + card_files::kSlotInUseOffset, used ? 1 : 0);
  }
  return b;
}

inline std::vector<std::uint8_t> index_file(const std::vector<CardSpec> &cards) {
  std::vector<std::uint8_t> b(card_files::kIndexRecordBytes, 0);
  put16(b, 0, static_cast<std::uint16_t>(cards.size()));
  for (std::size_t p = 0; p < cards.size(); ++p) {
    // Record 0 holds only the card count, so card p lies in record p + 1. Cards keep the order
    // given; nothing is sorted here.
    const std::size_t at = (p + 1) * card_files::kIndexRecordBytes;
    put_text(b, at, cards[p].title, card_files::kEntryTitleBytes);
    put16(b, at + card_files::kEntryRecordOffset, cards[p].record);
  }
  return b;
}

inline std::vector<std::uint8_t> data_file(const std::vector<CardSpec> &cards,
                                           std::size_t records) {
  std::vector<std::uint8_t> b(records * card_files::kDataRecordBytes, 0);
  for (const CardSpec &c : cards)
    for (std::size_t k = 0; k < c.lines.size(); ++k)
      put_text(b, c.record * card_files::kDataRecordBytes + k * card_files::kLineBytes, c.lines[k],
               card_files::kLineBytes);
  return b;
}

inline std::vector<std::uint8_t> free_file(const std::vector<std::uint16_t> &free_records) {
  // A count followed by the numbers: {7, 9} gives the words 2, 7, 9 in six bytes, and an empty
  // list gives a single zero word.
  std::vector<std::uint8_t> b;
  put16(b, 0, static_cast<std::uint16_t>(free_records.size()));
  for (std::size_t k = 0; k < free_records.size(); ++k)
    put16(b, 2 * (k + 1), free_records[k]);
  return b;
}

// One day of an agenda file, plain; scrambled when written.
struct DaySpec {
  int day = 1;
  int slot = 0;
  // Parentheses matter: braces would make a vector of the two values 14 and 0 instead of fourteen
  // zeros.
  std::vector<std::uint8_t> given = std::vector<std::uint8_t>(14, 0);
  std::vector<std::string> alarms = std::vector<std::string>(11);
  std::vector<std::string> reminders = std::vector<std::string>(3);
  // Times are four characters wide, with a leading space for hours below ten.
  std::vector<std::string> slot_times = {" 800", " 900", "1000", "1100", "1200", "1300",
                                         "1400", "1500", "1600", "1700", "1800"};
  std::vector<std::string> appointments = std::vector<std::string>(11);
  std::vector<std::string> notes = std::vector<std::string>(6);
};

inline std::vector<std::uint8_t>
agenda_file(const std::vector<DaySpec> &days,
            const std::uint8_t *key = calfile::kStandardScrambleKey.data()) {
  using namespace calfile;
  std::vector<std::uint8_t> b(kDirectoryBytes, 0);
  for (const DaySpec &d : days) {
    // The directory has one 16-bit word per slot, holding the day number and left unscrambled, so
    // slot 3 is at byte 6.
    put16(b, static_cast<std::size_t>(2 * d.slot), static_cast<std::uint16_t>(d.day));
    std::size_t at = slot_offset(d.slot);
    if (b.size() < at + kRecordBytes) b.resize(at + kRecordBytes, 0);
    // Writes one field at the running offset, scrambles it with its NUL padding, then moves on.
    // The order of the calls below is therefore the record layout, and a DaySpec vector with an
    // entry more or less shifts every later field.
    auto field = [&](const std::string &text, int n) {
      put_text(b, at, text, static_cast<std::size_t>(n));
      scramble_field_with_key(std::span<std::uint8_t>(b.data() + at, static_cast<std::size_t>(n)),
                              key);
      at += static_cast<std::size_t>(n);
    };
    field(std::string(d.given.begin(), d.given.end()), kGivenFlagsBytes);
    for (const auto &t : d.alarms)
      field(t, kTimeFieldBytes);
    for (const auto &t : d.reminders)
      field(t, kTimeFieldBytes);
    for (const auto &t : d.slot_times)
      field(t, kTimeFieldBytes);
    for (const auto &t : d.appointments)
      field(t, kAppointmentFieldBytes);
    for (const auto &t : d.notes)
      field(t, kNoteFieldBytes);
  }
  return b;
}

inline std::vector<std::uint8_t> settings_file(const std::vector<std::string> &names_in_use,
                                               std::uint16_t alarm_time = 0,
                                               std::uint16_t enabled = 0) {
  using namespace calfile;
  const char *defaults[6] = {"STANDARD", "AGENDA 2", "AGENDA 3",
                             "AGENDA 4", "AGENDA 5", "AGENDA 6"};
  std::vector<std::uint8_t> b(kSettingsBytes, 0);
  put16(b, kAlarmTimeOffset, alarm_time);
  // A fixed stamp, 1297, with 5 in the high byte and 17 in the low one, keeps the built file the
  // same on every run.
  put16(b, kDateStampOffset, 5 * 256 + 17);
  put16(b, kEnabledOffset, enabled);
  for (int i = 0; i < kCatalogueEntries; ++i) {
    const bool used = static_cast<std::size_t>(i) < names_in_use.size();
    put_text(b, entry_offset(i), used ? names_in_use[static_cast<std::size_t>(i)] : defaults[i],
             kEntryNameBytes);
    put16(b, entry_offset(i) + kEntryInUseOffset, used ? 1 : 0);
  }
  return b;
}

// [SECTION] Running

struct Ran {
  int status = -1;
  std::string out, err;
};

// mirvo-data in this process.
inline Ran run_tool(std::vector<std::string> args) {
  args.insert(args.begin(), "mirvo-data");
  std::vector<char *> argv;
  // The pointers refer into the strings of args, so args must not change after this loop. The
  // closing null is not counted in the argc passed below.
  for (std::string &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  Ran r;
  r.status = mirvo_data::mirvo_data_main(static_cast<int>(args.size()), argv.data(), out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Inside single quotes the shell treats only the quote itself specially, so each one closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
inline std::string shell_quote(const std::string &s) {
  std::string q = "'";
  for (char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A program as a separate process; its output in files of `scratch`.
inline Ran run_program(const std::vector<std::string> &args, const fs::path &scratch) {
  std::string cmd;
  for (const std::string &a : args)
    cmd += shell_quote(a) + " ";
  const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  // Input comes from /dev/null, so a program that reads it meets end of file instead of waiting.
  // Both output files are overwritten by the next run with the same scratch folder.
  cmd += "> " + shell_quote(out.string()) + " 2> " + shell_quote(err.string()) + " < /dev/null";
  Ran r;
  const int status = std::system(cmd.c_str());
  // This is the shell's exit status, so a program that is not found shows as 127; -1 means there
  // was no normal exit.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_text(out);
  r.err = read_text(err);
  return r;
}

// [SECTION] Snapshots: every entry of a folder with its kind, bytes and times.
struct EntryState {
  std::string kind;
  std::string bytes;
  // The change time matters as well: a program can set the modification time back after writing,
  // but doing so moves the change time.
  std::int64_t mtime_ns = 0, ctime_ns = 0;
  unsigned mode = 0;
  friend bool operator==(const EntryState &, const EntryState &) = default;
};

// The root itself gets no entry, only what lies below it. Reading the files may alter their access
// times, which are not recorded for that reason.
inline std::map<std::string, EntryState> snapshot(const fs::path &root) {
  std::map<std::string, EntryState> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    EntryState e;
    e.kind = S_ISDIR(st.st_mode) ? "dir" : S_ISLNK(st.st_mode) ? "link" : "file";
    if (e.kind == "file") e.bytes = read_text(it->path());
    // The seconds are widened to 64 bits before multiplying, so the product cannot overflow a
    // narrower time type: 2 s and 5 ns give 2000000005.
    e.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    e.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    e.mode = st.st_mode;
    out[fs::relative(it->path(), root).string()] = e;
  }
  return out;
}

} // namespace tools_test

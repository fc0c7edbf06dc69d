// Finding and reading the files of a data drive for the commands: the card-file catalogue,
// a card file's files, the settings file and the agenda files, every problem collected on
// the way. Names typed on the command line are matched as the program matches them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "layouts/agenda_files.h"
#include "mirvo_data/drive.h"
#include "mirvo_data/model.h"

namespace mirvo_data {

inline constexpr char kKartotek[] = "ZODIREDE\\KARTOTEK";
inline constexpr char kAgendas[] = "ZODIREDE\\AGENDAS";
// The month files the program's start-up purge moved out of AGENDAS.
inline constexpr char kArchive[] = "ZODIREDE\\ARKIV";
inline constexpr char kSettingsName[] = "00000100";

// Enough of each file to hold everything that it can mean.
inline constexpr std::uint64_t kSmallFileLimit = 4096;
inline constexpr std::uint64_t kIndexLimit =
    static_cast<std::uint64_t>(card_files::kMaxCards + 1) * card_files::kIndexRecordBytes;
inline constexpr std::uint64_t kDataLimit = 65536ull * card_files::kDataRecordBytes;
inline constexpr std::uint64_t kFreeLimit = 65537ull * card_files::kFreeWordBytes;
inline constexpr std::uint64_t kAgendaLimit = calfile::slot_offset(calfile::kDirectoryEntries);

struct Reader {
  Drive drive;
  Problems problems;
  bool unreadable = false;
  std::optional<std::filesystem::path> kartotek, agendas, archive;
  ScrambleKey key = calfile::kStandardScrambleKey;

  std::optional<FileBytes> read(const DirEntry &e, const std::string &dos_path, std::uint64_t limit,
                                bool report_excess = true);
  std::string kartotek_path(const std::string &name) const;
  std::string agendas_path(const std::string &name) const;

  CardCatalogue catalogue();
  // The card file's files as read, when `bytes` is given, and what they hold.
  CardFile card_file(const std::string &name8, CardFileBytes *bytes = nullptr);
  Settings settings(std::optional<FileBytes> *file = nullptr);

  struct MonthFile {
    int agenda = 0, month = 0, yy = 0, year = 0;
    DirEntry entry;
    bool archived = false; // in ARKIV rather than AGENDAS
  };
  // Every agenda file of the folder in date order; `others` gets the rest of the names.
  std::vector<MonthFile> month_files(std::vector<std::string> *others = nullptr);
  // The same of the archive: names as in AGENDAS, and a month archived more than once
  // also as AA99MMYY.001 and so on, each copy after the one before.
  std::vector<MonthFile> archived_month_files(std::vector<std::string> *others = nullptr);
  std::string month_path(const MonthFile &m) const;
  std::optional<AgendaMonth> month(const MonthFile &m, std::int64_t *mtime = nullptr,
                                   std::vector<std::uint8_t> *bytes = nullptr);
};

bool same_name(const std::string &a8, const std::string &b8);
// A name typed on the command line (UTF-8) in the program's 8-bit set; typed letters
// first (æ 0x91, å 0x86); characters the set lacks become "?".
std::string to_8bit(const std::string &utf8_text);
// A catalogue name matches either form of æ.
bool matches_name(const std::string &stored8, const std::string &typed8);

} // namespace mirvo_data

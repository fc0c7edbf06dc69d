/*
 * Reads the files of a drive through the Reader, which gathers problems as it goes, then prints
 * them with a one-line verdict and turns them into an exit status. The walk takes the card files,
 * the current agenda months and the archive in turn, and adds notes for files that belong to none
 * of them. What the reads return is mostly dropped: the check lives on what they leave in
 * r.problems, so printing waits until the last read. The caller sets the reader's three folders
 * first; one left empty skips its part.
 */
#include "mirvo_data/check.h"

#include <set>
#include <vector>

#include "mirvo_data/cli.h"
#include "platform/dos/names.h"

namespace mirvo_data {

std::string describe(const Problem &p) {
  std::string s = p.file + ": ";
  if (p.note) s += "note: ";
  if (p.offset) s += "offset " + std::to_string(*p.offset) + ": ";
  return s + p.message;
}

int finish(const Reader &r) {
  // Unreadable outranks damaged: a drive with both gives kExitFailed, because the check did not
  // see everything.
  if (r.unreadable) return kExitFailed;
  return has_damage(r.problems) ? kExitProblems : kExitOk;
}

int run_check(Reader &r, std::ostream &out) {
  int files = 0;
  std::set<std::string> known; // KARTOTEK names that belong to a card file in use
  if (r.kartotek) {
    CardCatalogue catalogue = r.catalogue();
    known.insert(card_files::kInfofileName);
    for (const CardSlot &slot : catalogue.slots) {
      if (slot.in_use == 0) continue;
      r.card_file(slot.name);
      for (const char *ext : {"DTA", "NDX", "FRE", "TMP"})
        if (auto n = dos::names::canonical(slot.name + "." + ext)) known.insert(*n);
    }
    // Counting goes by the listing, so a name in `known` that has no file on the drive adds
    // nothing to the total.
    for (const DirEntry &e : r.drive.list(*r.kartotek)) {
      if (known.count(e.dos_name)) {
        ++files;
        continue;
      }
      add_note(r.problems, r.kartotek_path(e.dos_name),
               "belongs to no card file in use in INFOFILE");
    }
  }
  if (r.agendas) {
    Settings settings = r.settings();
    if (settings.from_file || r.drive.find(*r.agendas, kSettingsName)) ++files;
    std::vector<std::string> others;
    for (const auto &m : r.month_files(&others)) {
      ++files;
      if (settings.entries[static_cast<std::size_t>(m.agenda - 1)].in_use == 0)
        add_note(r.problems, r.agendas_path(m.entry.dos_name),
                 "belongs to agenda " + std::to_string(m.agenda) + ", which is not in use");
      r.month(m);
    }
    for (const std::string &name : others)
      add_note(r.problems, r.agendas_path(name), "is not a file of the calendar");
  }
  if (r.archive) {
    std::vector<std::string> others;
    for (const auto &m : r.archived_month_files(&others)) {
      ++files;
      r.month(m);
    }
    for (const std::string &name : others)
      add_note(r.problems, std::string(kArchive) + "\\" + name,
               "is not an archived month of the calendar");
  }
  if (r.drive.refused_links > 0)
    add_note(r.problems, "",
             std::to_string(r.drive.refused_links) +
                 " links in the drive folder were not followed (Mirvo follows none)");
  for (const std::string &twin : r.drive.twins)
    add_note(r.problems, "",
             twin + " is the same DOS name in another letter case: Mirvo never reads it, and "
                    "deleting or replacing the file it shows removes it");
  for (const std::string &folder : r.drive.unlisted) {
    add_problem(r.problems, folder, std::nullopt, "the folder cannot be read");
    r.unreadable = true;
  }
  int damage = 0;
  // A set, because one file can have several problems: three problems spread over two files end as
  // "3 problems in 2 files." Notes are printed but stay out of both counts, so a drive with notes
  // alone is still reported as sound.
  std::set<std::string> damaged_files;
  for (const Problem &p : r.problems) {
    out << describe(p) << "\n";
    if (!p.note) {
      ++damage;
      damaged_files.insert(p.file);
    }
  }
  if (r.unreadable)
    out << "Some files could not be read.\n";
  else if (damage == 0)
    out << "All " << files << " files are sound.\n";
  else
    out << damage << (damage == 1 ? " problem" : " problems") << " in " << damaged_files.size()
        << (damaged_files.size() == 1 ? " file" : " files") << ".\n";
  return finish(r);
}

} // namespace mirvo_data

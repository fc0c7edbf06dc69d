// [SECTION] index: Items / The vCard's lines / Writing the card file / sync_cards
//
// A card file's items are its cards; in the vdir each .vcf file is one contact. What Mirvo
// shows of a contact is what import makes of it: the title from FN and the seven lines in
// import's order. A card changed in Mirvo changes in the contact only the properties its
// changed lines came from; a line typed where the contact had nothing goes to its NOTE.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "mirvo_data/cli.h"
#include "mirvo_data/content_lines.h"
#include "mirvo_data/drive_writer.h"
#include "mirvo_data/exports.h"
#include "mirvo_data/import.h"
#include "mirvo_data/import_text.h"
#include "mirvo_data/read_cards.h"
#include "mirvo_data/sync/item_text.h"
#include "mirvo_data/sync/pair_files.h"
#include "mirvo_data/sync/pairs.h"
#include "platform/dos/names.h"

namespace mirvo_data::sync {
namespace {

namespace cf = card_files;
constexpr char kSep = '\x1f';

// [SECTION] Items

struct CardText {
  std::string title;
  std::array<std::string, cf::kLinesPerCard> lines{};
};

std::string encode(const CardText &c) {
  std::string s = "C" + c.title;
  for (const std::string &l : c.lines)
    s += kSep + l;
  return s;
}

std::optional<CardText> decode(const std::string &s) {
  if (s.empty() || s[0] != 'C') return std::nullopt;
  CardText c;
  std::size_t start = 1;
  std::size_t bar = s.find(kSep, start);
  if (bar == std::string::npos) return std::nullopt;
  c.title = s.substr(start, bar - start);
  for (std::size_t k = 0; k < c.lines.size(); ++k) {
    start = bar + 1;
    bar = s.find(kSep, start);
    const bool last = k + 1 == c.lines.size();
    if (last != (bar == std::string::npos)) return std::nullopt;
    c.lines[k] = s.substr(start, last ? std::string::npos : bar - start);
  }
  return c;
}

std::string place_of(std::uint16_t record, const std::string &title8) {
  return "R" + std::to_string(record) + ":" + hex(title8);
}

std::optional<std::uint16_t> record_of(const std::string &place) {
  const std::size_t colon = place.find(':');
  if (place.empty() || place[0] != 'R' || colon == std::string::npos) return std::nullopt;
  try {
    const long r = std::stol(place.substr(1, colon - 1));
    if (r < 0 || r > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(r);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

std::string normal(const std::string &text8) {
  return to_program_text(utf8(text8), cf::kTextChars).text8;
}

CardText card_text(const NewCard &c) {
  CardText t;
  t.title = c.title;
  t.lines = c.lines;
  return t;
}

// [SECTION] The vCard's lines

// ADR's parts that stand on a line of their own: street, extended address, post office box.
constexpr std::size_t kAdrParts[] = {2, 1, 0};

// The text a property's value gives a card's line, as import reads it.
std::vector<std::string> shown_values(const ContentLine &c) {
  if (c.name == "TEL") {
    std::string number = unescape_text(c.value);
    while (!number.empty() && number.front() == ' ')
      number.erase(0, 1);
    while (!number.empty() && number.back() == ' ')
      number.pop_back();
    if (upper_ascii(number.substr(0, 4)) == "TEL:") number = number.substr(4);
    if (c.has_type("CELL")) return {"Mobil " + number};
    if (c.has_type("FAX")) return {"Fax " + number};
    return {number};
  }
  if (c.name == "EMAIL" || c.name == "TITLE") return {unescape_text(c.value)};
  if (c.name == "ADR") {
    // The street (when it is one line), the extended address and the post office box, each
    // a line of its own; the lines joined of two parts are no single part to change.
    const std::vector<std::string> parts = split_unescaped(c.value, ';');
    auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    const std::string street = part(kAdrParts[0]);
    return {street.find('\n') == std::string::npos ? street : std::string(), part(kAdrParts[1]),
            part(kAdrParts[2])};
  }
  if (c.name == "URL") return {c.value};
  if (c.name == "NOTE") return split_lines(unescape_text(c.value));
  return {};
}

std::optional<ContentLine> parse_line(const std::string &logical) {
  try {
    auto lines = read_content_lines(logical + "\r\n");
    if (lines.size() == 1) return lines.front();
  } catch (const InputError &) {
  }
  return std::nullopt;
}

std::string note_value(const std::vector<std::string> &lines) {
  std::string v;
  for (std::size_t i = 0; i < lines.size(); ++i)
    v += (i ? "\n" : "") + lines[i];
  return ical_text(v);
}

// The contact's text with the card's changed lines put where they came from.
std::string patched_vcard(const std::string &text, const CardText &was, const CardText &now) {
  ItemText doc(text);
  auto cards = doc.blocks("VCARD");
  if (cards.empty()) return text;
  std::vector<std::string> to_note;
  for (std::size_t k = 0; k < now.lines.size(); ++k) {
    const std::string &old8 = was.lines[k], &new8 = now.lines[k];
    if (old8 == new8) continue;
    const ItemText::Block card = doc.blocks("VCARD").front();
    bool done = false;
    for (std::size_t i = card.begin + 1; i < doc.size() && i < card.end && !done && !old8.empty();
         ++i) {
      auto c = parse_line(doc.logical(i));
      if (!c) continue;
      const std::vector<std::string> shown = shown_values(*c);
      for (std::size_t s = 0; s < shown.size() && !done; ++s) {
        std::string seen = shown[s];
        while (!seen.empty() && (seen.back() == ' ' || seen.back() == '\t'))
          seen.pop_back();
        seen.erase(0, std::min(seen.find_first_not_of(" \t"), seen.size()));
        if (seen.empty() || to_program_text(seen, cf::kTextChars).text8 != old8) continue;
        done = true;
        if (c->name == "ADR") {
          std::vector<std::string> parts = split_unescaped(c->value, ';');
          const std::size_t at = kAdrParts[s];
          if (parts.size() <= at) parts.resize(at + 1);
          parts[at] = utf8(new8);
          std::string value;
          for (std::size_t k2 = 0; k2 < parts.size(); ++k2)
            value += (k2 ? ";" : "") + ical_text(parts[k2]);
          doc.set_value(i, value);
        } else if (c->name == "NOTE") {
          std::vector<std::string> lines = split_lines(unescape_text(c->value));
          if (new8.empty())
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(s));
          else
            lines[s] = utf8(new8);
          if (lines.empty())
            doc.erase(i, 1);
          else
            doc.set_value(i, note_value(lines));
        } else if (new8.empty()) {
          doc.erase(i, 1);
        } else {
          std::string value = utf8(new8);
          for (const char *prefix : {"Mobil ", "Fax "})
            if (shown[s].rfind(prefix, 0) == 0 && value.rfind(prefix, 0) == 0)
              value = value.substr(std::strlen(prefix));
          doc.set_value(i, c->name == "URL" ? value : ical_text(value));
        }
      }
    }
    if (!done && !new8.empty()) to_note.push_back(utf8(new8));
  }
  if (!to_note.empty()) {
    cards = doc.blocks("VCARD");
    const ItemText::Block b = cards.front();
    auto notes = doc.find_all(b, "NOTE");
    if (!notes.empty()) {
      auto c = parse_line(doc.logical(notes.back()));
      std::vector<std::string> lines =
          c ? split_lines(unescape_text(c->value)) : std::vector<std::string>{};
      lines.insert(lines.end(), to_note.begin(), to_note.end());
      doc.set_value(notes.back(), note_value(lines));
    } else {
      doc.insert(b.end, {"NOTE:" + note_value(to_note)});
    }
  }
  cards = doc.blocks("VCARD");
  if (auto rev = doc.find(cards.front(), "REV")) doc.set_line(*rev, "REV:" + utc_stamp_now());
  return doc.text();
}

std::string new_vcard(const std::string &uid, const CardText &c) {
  std::string out;
  auto line = [&](const std::string &l) { out += fold_line(l); };
  line("BEGIN:VCARD");
  line("VERSION:3.0");
  line("UID:" + uid);
  line("FN:" + ical_text(utf8(c.title)));
  line("N:" + ical_text(utf8(c.title)) + ";;;;");
  std::size_t last = c.lines.size();
  while (last > 0 && c.lines[last - 1].empty())
    --last;
  if (last > 0) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < last; ++k)
      lines.push_back(utf8(c.lines[k]));
    line("NOTE:" + note_value(lines));
  }
  line("END:VCARD");
  return out;
}

// [SECTION] Writing the card file

std::string host_name_for(const FolderWriter &folder, const std::string &canonical) {
  std::vector<std::string> all, found;
  folder.names(all);
  for (const std::string &n : all)
    if (auto dos = dos::names::from_host(n); dos && *dos == canonical) found.push_back(n);
  const std::string exact = dos::names::to_host(canonical);
  if (found.empty() || std::find(found.begin(), found.end(), exact) != found.end()) return exact;
  std::sort(found.begin(), found.end());
  return found.front();
}

} // namespace

// [SECTION] sync_cards

int sync_cards(Reader &r, const PairRun &p, std::ostream &out, std::ostream &err) {
  const std::string label = "card file " + p.name;
  if (!r.kartotek) {
    err << "mirvo-data: " << r.drive.root().string() << " has no folder " << kKartotek << "\n";
    return kExitProblems;
  }
  const CardCatalogue catalogue = r.catalogue();
  const std::string wanted = to_8bit(p.name);
  const CardSlot *slot = nullptr;
  for (const CardSlot &s : catalogue.slots)
    if (!slot && s.in_use != 0 && matches_name(s.name, wanted)) slot = &s;
  if (!slot) {
    err << "mirvo-data: " << label
        << ": no card file of that name on the drive; make it in Mirvo first\n";
    return kExitProblems;
  }
  const std::string name8 = slot->name;
  CardFileBytes bytes;
  const CardFile file = r.card_file(name8, &bytes);
  // The free list is the sync's to write anew: what it says, and the records it leaves out,
  // are no damage to the sync (a sync stopped between the index and the free list leaves
  // that). The index must name each record once, and records the data file holds.
  Problems problems;
  for (const Problem &pr : r.problems)
    if (pr.file != bytes.fre_file &&
        pr.message.find("that cards and free list account for") == std::string::npos &&
        pr.message.find("named neither by a card nor by the free list") == std::string::npos)
      problems.push_back(pr);
  {
    std::set<std::uint16_t> seen;
    for (const Card &c : file.cards)
      if (!seen.insert(c.record).second ||
          static_cast<std::uint64_t>(c.record + 1u) * cf::kDataRecordBytes > bytes.dta_size)
        add_problem(problems, bytes.ndx_file, std::nullopt,
                    "card " + std::to_string(c.position) + " names data record " +
                        std::to_string(c.record) + ", which is no record of its own");
  }
  if (has_damage(problems) || r.unreadable || !r.drive.unlisted.empty()) {
    for (const Problem &pr : problems)
      if (!pr.note) err << "mirvo-data: " << pr.file << ": " << pr.message << "\n";
    err << "mirvo-data: " << label << ": the drive has damage (mirvo-data check lists it); "
        << "nothing synced\n";
    return kExitProblems;
  }

  std::vector<DriveItem> ditems;
  std::map<std::string, const Card *> card_at;
  for (const Card &c : file.cards) {
    CardText t;
    t.title = normal(c.title);
    for (std::size_t k = 0; k < t.lines.size(); ++k)
      t.lines[k] = normal(c.lines[k]);
    const std::string place = place_of(c.record, c.title);
    if (card_at.count(place)) continue;
    card_at[place] = &c;
    ditems.push_back(DriveItem{place, encode(t)});
  }

  std::vector<std::string> files;
  std::string error;
  if (!vdir_items(p.vdir, ".vcf", files, error)) {
    err << "mirvo-data: " << label << ": the vdir " << error << "; nothing synced\n";
    return kExitProblems;
  }
  std::vector<VdirItem> vitems;
  std::map<std::string, std::string> texts;
  std::set<std::string> unreadable;
  for (const std::string &f : files) {
    std::string text;
    if (!read_item(p.vdir, f, text, error)) {
      err << "mirvo-data: " << (p.vdir / f).string() << ": " << error << "; left as it is\n";
      unreadable.insert(f);
      continue;
    }
    try {
      std::vector<ReadCard> read = read_vcards(text);
      if (read.size() != 1) throw InputError(0, "holds more than one contact");
      std::vector<Notice> notices;
      const std::vector<NewCard> cards = convert_cards(read, notices);
      vitems.push_back(VdirItem{f, encode(card_text(cards.front()))});
      texts[f] = std::move(text);
    } catch (const InputError &e) {
      err << "mirvo-data: " << (p.vdir / f).string()
          << (e.line > 0 ? ":" + std::to_string(e.line) : "") << ": " << e.what()
          << "; left as it is\n";
      unreadable.insert(f);
    }
  }

  PairState stored;
  if (!read_pair_state(p, "cards", name8, label, stored, out, err)) return kExitProblems;
  std::vector<StateEntry> &state = stored.entries;
  std::vector<StateEntry> current;
  std::vector<std::string> unknown;
  for (const StateEntry &e : state) {
    if (!decode(e.content) || !record_of(e.place)) continue;
    current.push_back(e);
    if (unreadable.count(e.key)) unknown.push_back(e.key);
  }
  const Plan plan = reconcile(ditems, vitems, current, unknown);
  tell_plan(plan, label, p.dry_run, out);
  for (const auto &[mine, theirs] : plan.conflicting)
    if (auto m = decode(mine))
      out << "  changed on both sides: the card \"" << utf8(m->title)
          << "\"; each side gets the other's as a card of its own\n";
  if (!guard_deletions(plan, current.size(), ditems.size(), vitems.size(), p, label, err))
    return kExitProblems;
  if (p.dry_run) return kExitOk;

  // The drive: the cards that go or change leave the index; changed and new cards get new
  // records after the last one, so that the new index puts every change in place at once.
  std::vector<StateEntry> next = plan.keep;
  next.insert(next.end(), plan.paired.begin(), plan.paired.end());
  next.insert(next.end(), plan.to_vdir.begin(), plan.to_vdir.end());
  std::set<std::string> leaving;
  for (const StateEntry &e : plan.delete_drive)
    leaving.insert(e.place);
  std::vector<std::pair<std::string, CardText>> adding; // key, card
  for (const StateEntry &e : plan.to_drive) {
    leaving.insert(e.place);
    adding.emplace_back(e.key, *decode(e.content));
  }
  for (const VdirItem &v : plan.new_on_drive)
    adding.emplace_back(v.key, *decode(v.content));
  // The free list as it should be: every record below the end that no card names. A sync
  // stopped between the new index and the new free list left records out of it; they go
  // back now.
  std::set<std::uint16_t> listed_free;
  if (bytes.fre && bytes.fre->size() >= cf::kFreeWordBytes) {
    const std::span<const std::uint8_t> fre(*bytes.fre);
    const std::uint16_t count = cf::decode_free_word(fre.first<cf::kFreeWordBytes>());
    for (std::uint32_t k = 1; k <= count && cf::free_word_offset(k) + 2 <= bytes.fre->size(); ++k)
      listed_free.insert(
          cf::decode_free_word(fre.subspan(cf::free_word_offset(k)).first<cf::kFreeWordBytes>()));
  }
  std::uint32_t end_of_records = static_cast<std::uint32_t>(bytes.dta_size / cf::kDataRecordBytes);
  for (const Card &c : file.cards)
    end_of_records = std::max<std::uint32_t>(end_of_records, c.record + 1u);
  bool free_list_short = false;
  {
    std::set<std::uint16_t> named;
    for (const Card &c : file.cards)
      named.insert(c.record);
    for (std::uint32_t rec = 0; rec < end_of_records && !free_list_short; ++rec)
      free_list_short = !named.count(static_cast<std::uint16_t>(rec)) &&
                        !listed_free.count(static_cast<std::uint16_t>(rec));
  }
  if (!leaving.empty() || !adding.empty() || free_list_short) {
    std::vector<Card> staying;
    std::set<std::uint16_t> named;
    for (const Card &c : file.cards)
      if (!leaving.count(place_of(c.record, c.title))) {
        staying.push_back(c);
        named.insert(c.record);
      }
    if (staying.size() + adding.size() > static_cast<std::size_t>(cf::kMaxCards)) {
      err << "mirvo-data: " << label << ": more than " << cf::kMaxCards
          << " cards; nothing synced\n";
      return kExitProblems;
    }
    const std::uint32_t first_record = end_of_records;
    if (first_record + adding.size() > 65536) {
      err << "mirvo-data: " << label << ": the data file has no record numbers left; "
          << "nothing synced\n";
      return kExitProblems;
    }
    std::vector<NewCard> news;
    for (std::size_t i = 0; i < adding.size(); ++i) {
      NewCard n;
      n.title = adding[i].second.title;
      n.lines = adding[i].second.lines;
      news.push_back(n);
      const auto record = static_cast<std::uint16_t>(first_record + i);
      named.insert(record);
      next.push_back(
          StateEntry{adding[i].first, place_of(record, n.title), encode(adding[i].second)});
    }
    const std::vector<std::uint8_t> records = data_records(news);
    const std::vector<std::uint8_t> index =
        index_image(merged_index(staying, news, static_cast<std::uint16_t>(first_record)));
    // The free list: every record below the end that no card names.
    const std::uint32_t end = first_record + static_cast<std::uint32_t>(news.size());
    std::vector<std::uint8_t> free_list(cf::kFreeWordBytes, 0);
    std::uint16_t free_count = 0;
    for (std::uint32_t rec = end; rec-- > 0;)
      if (!named.count(static_cast<std::uint16_t>(rec))) {
        free_list.resize(free_list.size() + cf::kFreeWordBytes);
        cf::encode_free_word(static_cast<std::uint16_t>(rec),
                             std::span<std::uint8_t>(free_list).last<cf::kFreeWordBytes>());
        ++free_count;
      }
    cf::encode_free_word(free_count,
                         std::span<std::uint8_t>(free_list).first<cf::kFreeWordBytes>());

    FolderWriter folder;
    if (!folder.open(*r.kartotek, error)) {
      err << "mirvo-data: " << label << ": " << error << "; nothing synced\n";
      return kExitProblems;
    }
    const std::string dta = host_name_for(folder, *dos::names::canonical(name8 + ".DTA"));
    const std::string ndx = host_name_for(folder, *dos::names::canonical(name8 + ".NDX"));
    const std::string tmp = host_name_for(folder, *dos::names::canonical(name8 + ".TMP"));
    const std::string fre = host_name_for(folder, *dos::names::canonical(name8 + ".FRE"));
    const std::string fre_temp = std::string(kVdirTemp) + fre;
    std::vector<std::string> all;
    folder.names(all);
    for (const std::string &n : all) // what a stopped sync left half-written
      if (n.rfind(kVdirTemp, 0) == 0) folder.remove(n);
    std::optional<std::uint64_t> size;
    bool ok = folder.plain_file_size(dta, size, error) &&
              folder.plain_file_size(ndx, size, error) && folder.plain_file_size(fre, size, error);
    // Records past the end first, unseen by the old index; then the new index through
    // N.TMP, as Mirvo puts its own in place; the free list last. A stop before the free
    // list leaves records that no card and no free list names, which no card can lose and
    // the next sync gives back to the free list.
    ok =
        ok && (records.empty() ||
               folder.write_at(dta, static_cast<std::uint64_t>(first_record) * cf::kDataRecordBytes,
                               records, error));
    if (!leaving.empty() || !adding.empty())
      ok = ok && folder.write_new(tmp, index, error) && folder.sync(error) &&
           folder.rename(tmp, ndx, error) && folder.sync(error);
    ok = ok && folder.write_new(fre_temp, free_list, error) &&
         folder.rename(fre_temp, fre, error) && folder.sync(error);
    if (!ok) {
      folder.remove(fre_temp);
      err << "mirvo-data: " << label << ": " << kKartotek << "\\" << error
          << "; the card file is as it was or as it is to be; the same sync again finishes "
          << "the work\n";
      return kExitProblems;
    }
  }

  // The vdir.
  VdirWriter vdir;
  if (!vdir.open(p.vdir, error)) {
    err << "mirvo-data: " << label << ": the vdir " << error << "\n";
    return kExitProblems;
  }
  bool ok = true;
  for (const StateEntry &e : plan.delete_vdir)
    ok = vdir.remove(e.key, error) && ok;
  std::map<std::string, std::string> last_sync;
  for (const StateEntry &e : current)
    last_sync[e.key] = e.content;
  for (const StateEntry &e : plan.to_vdir) {
    const CardText now = *decode(e.content);
    // What the contact showed until now: the lines that differ from it are the edits.
    auto it = std::find_if(vitems.begin(), vitems.end(),
                           [&](const VdirItem &v) { return v.key == e.key; });
    const CardText was = *decode(it->content);
    ok = vdir.put(e.key, patched_vcard(texts[e.key], was, now), error) && ok;
  }
  for (const DriveItem &d : plan.new_in_vdir) {
    const std::string uid = new_uid();
    const std::string name = uid + ".vcf";
    if (!vdir.put(name, new_vcard(uid, *decode(d.content)), error)) {
      ok = false;
      continue;
    }
    next.push_back(StateEntry{name, d.place, d.content});
  }
  ok = ok && vdir.finish(error);
  if (!ok) {
    err << "mirvo-data: " << label << ": the vdir: " << error
        << "; the same sync again finishes the work\n";
    return kExitProblems;
  }
  if (!write_pair_state(p, stored, next, label, err)) return kExitProblems;
  return kExitOk;
}

} // namespace mirvo_data::sync

// The export formats of mirvo-data: card files as text, CSV (RFC 4180), JSON and vCard 4.0
// (RFC 6350); agendas as text, JSON and iCalendar (RFC 5545). Texts are turned from the
// program's 8-bit character set into UTF-8 here; bytes that are no text come out escaped.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "mirvo_data/model.h"

namespace mirvo_data {

// UTF-8 of an 8-bit text as a person reads it (control bytes as \xNN).
std::string utf8(const std::string &text8);

// [SECTION] Card files
void write_cards_text(std::ostream &out, const std::string &name8, const CardFile &file);
void write_cards_csv(std::ostream &out, const CardFile &file);
void write_cards_json(std::ostream &out, int slot, const std::string &name8, const CardFile &file);
void write_cards_vcard(std::ostream &out, const CardFile &file);

// [SECTION] Agendas
struct AgendaExport {
  int number = 0;                   // 1..6
  std::string name8;                // the catalogue name
  std::vector<AgendaMonth> months;  // in date order
  std::vector<std::int64_t> mtimes; // each month file's modification time (DTSTAMP)
};

void write_agenda_text(std::ostream &out, const AgendaExport &agenda);
void write_agenda_json(std::ostream &out, const AgendaExport &agenda);
// Times that do not read as a time of day cannot be placed; each such case is told in
// `warnings` and the item is kept as well as it can be (an all-day item, no alarm).
void write_agenda_ics(std::ostream &out, const AgendaExport &agenda,
                      std::vector<std::string> &warnings);

// [SECTION] Building blocks, exposed for tests
std::string json_string(const std::string &utf8_text);
std::string csv_field(const std::string &utf8_text);
std::string ical_text(const std::string &utf8_text); // TEXT escaping of RFC 5545 and 6350
std::string fold_line(const std::string &line);      // 75-octet folding, CRLF at the end
std::string ical_duration(int minutes);              // -PT1H15M, PT0S, PT9H30M

} // namespace mirvo_data

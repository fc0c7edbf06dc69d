// Reading cards from the files address books write: vCard (2.1, 3.0 and 4.0) and CSV
// (RFC 4180). The readers give UTF-8 texts; making cards of them (the character set, the
// 30-character cut, the seven lines) is the import's business.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvo_data {

// One card as read: its title and the lines it would fill, in order (more than seven
// when the contact holds more).
struct ReadCard {
  int line = 0; // where it starts in the file
  std::string title;
  std::vector<std::string> lines;
};

// vCard: the title is FN; without one, N as "prefix given additional family suffix"; without
// that, ORG. The lines are filled in this order: ORG (unless it is the title), TITLE, every
// TEL (a mobile number after "Mobil ", a fax number after "Fax "), every EMAIL, every ADR
// (street; postal code and town; region and country), every URL, and the lines of NOTE.
// Values may be folded, quoted-printable, UTF-8 or (CHARSET=) ISO 8859-1 / Windows-1252.
// Throws InputError for a file that is no vCard or has a broken line.
std::vector<ReadCard> read_vcards(std::string_view text);

// CSV as RFC 4180 describes it (a header row, then one row per card; fields in double
// quotes may hold commas, quotes as "" and line ends); a header with more semicolons (or
// tabs) than commas makes that the separator, as spreadsheets in many languages write. Without
// `columns` the header must name the export's columns: title, line1 .. line7 (in any order, any
// letter case). With `columns` ("Name,Phone,E-mail": the title's column, then line 1's, ...) each
// item is a column of the header by name or by number from 1, several joined with "+" ("First
// name+Last name") stand together with a blank between, and an empty item leaves its
// line empty. Throws InputError for a broken row.
std::vector<ReadCard> read_csv_cards(std::string_view text, const std::string &columns);

} // namespace mirvo_data

// Reading cards from the files address books write: vCard (2.1, 3.0 and 4.0) and CSV
// (RFC 4180). The readers give UTF-8 texts; making cards of them (the character set, the
// 30-character cut, the seven lines) is the import's business.
//
// Both read leniently: a property or a row that can be read only in part is read as far as
// it goes, and one that the cards do not use is passed over, each with a notice naming its
// line; only a file that is no vCard or CSV at all, or whose structure is broken (a card
// without its end, a quote without its close), is refused with an InputError.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo_data/import_text.h"

namespace mirvo_data {

// One card as read: its title and the lines it would fill, in order (more than seven
// when the contact holds more).
struct ReadCard {
  int line = 0;         // where it starts in the file
  std::size_t read = 0; // how far the file has been read when the card is given (bytes)
  std::string title;
  std::vector<std::string> lines;
};

using EachCard = std::function<void(ReadCard &)>;

// vCard: the title is FN as written; without one, N as "prefix given additional family
// suffix"; without that, ORG; without any of them the first of the lines (told). The lines
// are filled in this order: every ORG (unless it is the title), TITLE, every TEL (a mobile
// number after "Mobil ", a fax number after "Fax "), every EMAIL, every ADR (street; postal
// code and town; region and country), every URL, and the lines of NOTE. Values may be
// folded, quoted-printable, UTF-8 or (CHARSET=) ISO 8859-1 / Windows-1252. `each` gets the
// cards in file order, as they are read.
void read_vcards(std::string_view text, const EachCard &each, std::vector<Notice> &notices);
std::vector<ReadCard> read_vcards(std::string_view text, std::vector<Notice> *notices = nullptr);

// CSV as RFC 4180 describes it (a header row, then one row per card; fields in double
// quotes may hold commas, quotes as "" and line ends); a header with more semicolons (or
// tabs) than commas makes that the separator, as spreadsheets in many languages write.
// Without `columns` the header names either the export's columns (title, line1 .. line7, in
// any order and letter case) or those of a common address book (Google's "Name", "Given
// Name", "Phone 1 - Value", "E-mail 1 - Value", ...; Outlook's "First Name", "Last Name",
// "Business Phone", "E-mail Address", ...; Thunderbird's "Display Name", "Primary Email",
// "Work Phone", ...), which fill the card as a vCard's properties do (a notice names the
// columns taken); any other header is refused with the --columns line to give. With
// `columns` ("Name,Phone,E-mail": the title's column, then line 1's, ...) each item is a
// column of the header by name or by number from 1, several joined with "+" ("First
// name+Last name") stand together with a blank between, and an empty item leaves its line
// empty. A row with fewer fields than the header has the missing ones empty, one with more
// has the extra ones left out (told either way).
void read_csv_cards(std::string_view text, const std::string &columns, const EachCard &each,
                    std::vector<Notice> &notices);
std::vector<ReadCard> read_csv_cards(std::string_view text, const std::string &columns,
                                     std::vector<Notice> *notices = nullptr);

} // namespace mirvo_data

// Card-file names as they become part of DOS file names: which characters a catalogue name
// may hold. Shared by the card-file catalogue and mirvo-data, which both create card files.
#pragma once

// 1 when a catalogue name can stand in a DOS file name: 1 to 8 letters, digits or the few
// signs DOS allows, and nothing that could name another folder or several files. A name
// read from INFOFILE may also hold blanks after its first character (`inner_blanks`): DOS
// names may, and the name field admits them. Whether the name is a DOS device is the
// DOS name rules' business.
int card_file_name_chars_ok(const char *name, bool inner_blanks);

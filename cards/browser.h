// The card browser window: the stack of titles, the pulled-out card and its lines.
#pragma once

#include "platform/gem/aes.h"

namespace cards {

// Makes current the first card whose title key is not smaller than the text's, or the
// last card; with report set, an inexact result asks for the warning box.
void position_by_title(const char *text, WORD report);

} // namespace cards

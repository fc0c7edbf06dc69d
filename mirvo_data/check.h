// mirvo-data check, apart from the rest of the command line so that the browser page's check
// of a loaded drive links it alone: every file of a drive against its layout, and the files
// beside the card files and agendas.
#pragma once

#include <ostream>
#include <string>

#include "mirvo_data/model.h"
#include "mirvo_data/reader.h"

namespace mirvo_data {

// A problem as the commands print it: "FILE: [note: ][offset N: ]MESSAGE".
std::string describe(const Problem &p);

// The exit status for what was read: failed when something could not be read, problems
// when damage was found, else ok.
int finish(const Reader &r);

// Checks the drive whose folders `r` has found, reports every problem and note and the
// verdict on `out`; the exit status.
int run_check(Reader &r, std::ostream &out);

} // namespace mirvo_data

// mirvo-data's command line: list, cards, agenda and check on a data drive.
#pragma once

#include <ostream>
#include <string>

namespace mirvo_data {

inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1; // check found problems, or an export met damage
inline constexpr int kExitFailed = 2;   // could not read, or a bad command line

// The whole program with its streams; never throws, whatever the drive holds.
int mirvo_data_main(int argc, char **argv, std::ostream &out, std::ostream &err);

// The text of --help.
std::string help_text();

} // namespace mirvo_data

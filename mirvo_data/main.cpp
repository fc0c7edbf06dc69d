// mirvo-data: reads, checks and exports the card files and agendas of a Mirvo data drive.
#include <iostream>

#include "mirvo_data/cli.h"

int main(int argc, char **argv) {
  return mirvo_data::mirvo_data_main(argc, argv, std::cout, std::cerr);
}

// The DOS stand-in's set-up: drives mapped to host folders, the handle table, fault
// injection for tests. Used by the launcher and tests, never by the accessory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace dos {

// A fresh DOS: no drives, no open handles, no faults, the DTA unset.
void reset();
// Maps drive letter ('A'..'Z') to a host folder. The folder must exist.
void map_drive(char letter, const std::filesystem::path &folder);
void set_current_drive(char letter);
// The default data folder ($XDG_DATA_HOME/mirvo/C, else ~/.local/share/mirvo/C); created
// with ZODIREDE\KARTOTEK and ZODIREDE\AGENDAS when it does not exist yet.
std::filesystem::path default_data_folder();

// Fault injection. `function` is the AH value (0x3D, 0x40, ...); `nth` counts calls of
// that function from 1 after the fault was armed.
void fail_call(std::uint8_t function, int nth, std::uint16_t code);
void short_write(int nth, std::uint16_t bytes_written); // the nth write (40h) writes less
// The nth DOS call of any function stops the program before it runs (a crash): the
// call throws dos::Crash and every open handle is dropped without further writes.
void crash_at_call(int nth);
void clear_faults();
int calls_made(); // DOS calls since reset (for stepping a crash through an operation)

struct Crash {};

} // namespace dos

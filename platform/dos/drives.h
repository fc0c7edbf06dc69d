// The DOS stand-in's set-up: drives mapped to host folders, the handle table, fault
// injection for tests. Used by the launcher and tests, never by the accessory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dos {

// A fresh DOS: no drives, no open handles, no faults, the DTA unset. Files still open are
// closed as at the end of a program: what was written to them is kept.
void reset();
// Maps drive letter ('A'..'Z') to a host folder. The folder must exist.
void map_drive(char letter, const std::filesystem::path &folder);
void set_current_drive(char letter);
// The default data folder ($XDG_DATA_HOME/mirvo/C, else ~/.local/share/mirvo/C); created
// with ZODIREDE\KARTOTEK and ZODIREDE\AGENDAS when it does not exist yet.
std::filesystem::path default_data_folder();
// Where that folder is, without making anything.
std::filesystem::path default_data_folder_path();
// Makes the folders \ZODIREDE\KARTOTEK and \ZODIREDE\AGENDAS in `folder` where they are
// missing (names found without regard to case, as DOS finds them; new ones in capitals).
// Returns the DOS paths of the folders it made; `error` says why one could not be made.
std::vector<std::string> make_data_directories(const std::filesystem::path &folder,
                                               std::string &error);

// Puts what DOS holds back of the bytes written on the host. The screen manager calls it
// before every wait for the user, so that nothing written sits in memory while the program
// stands still (a kill or a power cut then loses nothing already written).
void flush_before_wait();

// Files of ZODIREDE\KARTOTEK and ZODIREDE\AGENDAS in `folder` whose host names are one DOS
// name in another letter case (standard.ndx beside STANDARD.NDX), as notes for the person:
// each names the spelling DOS never reads and the one it uses.
std::vector<std::string> case_twins(const std::filesystem::path &folder);

// The hidden file in a data folder that carries its lock (flock), with the process id of
// the holder in it. Not a valid 8.3 name, so that DOS never lists, opens or deletes it.
inline constexpr char kLockFileName[] = ".mirvo-lock";

// One program per data folder: takes an advisory lock on a hidden file in `folder` (a name
// DOS cannot see). The lock lasts until unlock_drives or the end of the process, however it
// ends. False, with `message` saying why, when another program holds it; never waits.
// A folder that cannot be written at all needs no lock (nothing there can change).
bool lock_drive(const std::filesystem::path &folder, std::string &message);
// Puts every byte written on the host first, so that the next program finds it.
void unlock_drives();

// The alarm service's short hold of a data folder's lock, for one write: the descriptor
// that holds it, or kLockBusy at once when a Mirvo holds it, kLockUnavailable when the
// folder cannot take a lock. The lock file names the service meanwhile, and a Mirvo that
// starts then waits for release_drive_lock instead of refusing.
inline constexpr char kAlarmServiceName[] = "mirvo-alarms";
inline constexpr int kLockBusy = -1;
inline constexpr int kLockUnavailable = -2;
int hold_drive_lock(const std::filesystem::path &folder);
void release_drive_lock(int fd); // what was written through DOS is on the host first

// Fault injection. `function` is the AH value (0x3D, 0x40, ...); `nth` counts calls of
// that function from 1 after the fault was armed.
void fail_call(std::uint8_t function, int nth, std::uint16_t code);
void short_write(int nth, std::uint16_t bytes_written); // the nth write (40h) writes less
// The nth DOS call of any function (counted from 1 after arming) stops the program before it runs
// (a crash): the call throws dos::Crash and every open handle is dropped without further writes.
// Bytes written since the last call other than a read, write or seek are lost with the handles,
// as they are when a real program is killed: the files are then as that call found them.
void crash_at_call(int nth);
// Every call of `function` from the nth on fails with `code` (a drive that refuses all
// creates, say), until clear_faults.
void fail_every_call(std::uint8_t function, int nth, std::uint16_t code);
// A drive that can be read but not changed: create, delete, rename and opening for writing
// fail with 5 (access denied); handles already open are not affected.
void set_drive_read_only(char letter, bool read_only);
// A disk with this many bytes free (-1: as much as the host has): writes that make files
// grow use it up, and a write that does not fit is cut short with no error, as DOS reports a
// full disk. Overwriting within a file needs no space. The space is taken when a write is
// accepted, before its bytes reach the host.
void set_free_space(std::int64_t bytes);
void clear_faults(); // everything armed above, including read-only drives
int calls_made();    // DOS calls since reset (for stepping a crash through an operation)

struct Crash {};

} // namespace dos

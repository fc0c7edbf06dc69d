// MS-DOS INT 21h, as the accessory calls it: one register image, one generic call, and
// the operations built on it, each handing back a small result (value and error) taken
// from the registers. Far addresses are host pointers beside the 16-bit words.
#pragma once

#include <cstdint>

namespace dos {

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, ds = 0, es = 0, si = 0, di = 0;
  int error = 0;               // the DOS error flag: 1 when DOS returned with carry set
  const void *ds_dx = nullptr; // far address DS:DX (names, buffers)
  const void *es_di = nullptr; // far address ES:DI (the new name of rename)
};

// The register image of INT 21h: the generic call and the DOS layer's own tests use it;
// everything above the layer learns what a call did from the operation's result.
extern Registers g_regs;

// What an operation hands back: its value (a handle, a byte count, a position; 0 for a
// call that has none) or, when DOS failed the call (carry set), the DOS error code in its
// place. Taken from the registers inside the DOS layer as the call returns.
template <typename Value> struct BasicResult {
  Value value = 0;
  bool failed = false;
  // The DOS error code of a failed call; 0 after one that succeeded.
  std::uint16_t error() const { return failed ? static_cast<std::uint16_t>(value) : 0; }
  friend bool operator==(const BasicResult &, const BasicResult &) = default;
};
using Result = BasicResult<std::uint16_t>;
using SeekResult = BasicResult<std::uint32_t>; // the new 32-bit position

// Loads the registers from the image, issues INT 21h, stores all eight back and sets
// the error flag from the carry.
void int21(Registers &regs);

// [SECTION] The operations (each through g_regs, its result taken from the registers).
// Those whose value the caller needs are [[nodiscard]]; a close, a delete, a rename or a
// clock setting may be made for its effect alone.
[[nodiscard]] Result dos_open(const char *name, int mode);        // 3Dh: the handle
[[nodiscard]] Result dos_create(const char *name, int attribute); // 3Ch: the handle
Result dos_close(std::uint16_t handle);                           // 3Eh
// 3Fh and 40h: the byte count; inline (fast_calls.h), as the card index makes them by the
// thousand.
[[nodiscard]] inline Result dos_read(std::uint16_t handle, std::uint16_t count, void *buffer);
[[nodiscard]] inline Result dos_write(std::uint16_t handle, std::uint16_t count,
                                      const void *buffer);
// 42h method 0: the new position; inline (fast_calls.h) as well.
[[nodiscard]] inline SeekResult dos_seek(std::uint16_t handle, std::uint32_t offset);
Result dos_delete(const char *name);                           // 41h
Result dos_rename(const char *old_name, const char *new_name); // 56h
Result dos_mkdir(const char *name);                            // 39h
// Handle 2, the standard error device: writes go to the host's stderr.
inline constexpr std::uint16_t kStderrHandle = 2;
void dos_set_dta(void *dta); // 1Ah
// 4Eh and 4Fh: the entry found is in the DTA; failed with ERROR_NO_MORE_FILES (or the
// path's error) when there is none.
[[nodiscard]] Result dos_find_first(const char *pattern, int attribute);
[[nodiscard]] Result dos_find_next();
int dos_current_drive();                                                      // 19h: 0 = A:
void dos_get_date(std::uint16_t &cx_year, std::uint16_t &dx_month_day);       // 2Ah
void dos_get_time(std::uint16_t &cx_hour_minute, std::uint16_t &dx_sec_hund); // 2Ch
// 2Bh and 2Dh leave the carry alone: a date or time DOS refuses fails with the value
// 0xFF (AL), one it takes has the value 0.
Result dos_set_year(int year);     // 2Bh, month and day as read just before
Result dos_set_month(int month);   // 2Bh
Result dos_set_day(int day);       // 2Bh
Result dos_set_hour(int hour);     // 2Dh, minute, seconds, hundredths as read just before
Result dos_set_minute(int minute); // 2Dh
void dos_beep();                   // 02h with DL = 7

// DOS error codes.
enum : std::uint16_t {
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN = 4,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_DRIVE = 15,
  ERROR_NO_MORE_FILES = 18,
  // Bytes a write had accepted could not be put on the disk (a failing or full host disk):
  // every later read, write, seek and the close of each handle then open on that file.
  ERROR_WRITE_FAULT = 29,
};

} // namespace dos

#include "platform/dos/fast_calls.h"

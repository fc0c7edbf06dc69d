// MS-DOS INT 21h, as the accessory calls it: one register image, one generic call, and
// the operations built on it. Far addresses are host pointers beside the 16-bit words.
#pragma once

#include <cstdint>

namespace dos {

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, ds = 0, es = 0, si = 0, di = 0;
  int error = 0;               // the DOS error flag: 1 when DOS returned with carry set
  const void *ds_dx = nullptr; // far address DS:DX (names, buffers)
  const void *es_di = nullptr; // far address ES:DI (the new name of rename)
};

// The one register image that every DOS call of the accessory goes through.
extern Registers g_regs;

// What the last call left for its caller: AX (a handle, a byte count, or the DOS error code
// when the call failed) and the error flag. Callers above the DOS layer read this, never
// the register image.
struct Result {
  std::uint16_t value = 0;
  bool failed = false;
};
inline Result last_result() {
  return Result{g_regs.ax, g_regs.error != 0};
}

// Loads the registers from the image, issues INT 21h, stores all eight back and sets
// the error flag from the carry.
void int21(Registers &regs);

// [SECTION] The operations (each through g_regs; the result as the callers use it)
std::uint16_t dos_open(const char *name, int mode);        // 3Dh: handle or error code
std::uint16_t dos_create(const char *name, int attribute); // 3Ch: handle or error code
int dos_close(std::uint16_t handle);                       // 3Eh: 1 ok, 0 error
// 3Fh and 40h: inline (fast_calls.h), as the card index makes them by the thousand.
inline std::uint16_t dos_read(std::uint16_t handle, std::uint16_t count, void *buffer);
inline std::uint16_t dos_write(std::uint16_t handle, std::uint16_t count, const void *buffer);
std::uint32_t dos_seek(std::uint16_t handle, std::uint32_t offset);   // 42h method 0
std::uint16_t dos_delete(const char *name);                           // 41h
std::uint16_t dos_rename(const char *old_name, const char *new_name); // 56h
std::uint16_t dos_mkdir(const char *name);                            // 39h
// Handle 2, the standard error device: writes go to the host's stderr.
inline constexpr std::uint16_t kStderrHandle = 2;
void dos_set_dta(void *dta);                                            // 1Ah
int dos_find_first(const char *pattern, int attribute);                 // 4Eh: 1 found, 0 none
int dos_find_next();                                                    // 4Fh: 1 found, 0 none
int dos_current_drive();                                                // 19h: 0 = A:
void dos_get_date(std::uint16_t &cx_year, std::uint16_t &dx_month_day); // 2Ah
void dos_get_time(std::uint16_t &cx_hour_minute, std::uint16_t &dx_sec_hund); // 2Ch
int dos_set_year(int year);     // 2Bh, month and day as read just before: 1 accepted
int dos_set_month(int month);   // 2Bh
int dos_set_day(int day);       // 2Bh
int dos_set_hour(int hour);     // 2Dh, minute, seconds, hundredths as read just before
int dos_set_minute(int minute); // 2Dh
void dos_beep();                // 02h with DL = 7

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

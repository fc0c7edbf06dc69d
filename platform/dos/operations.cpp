// The operations the accessory calls: each loads g_regs, issues int21 and hands back what
// the registers then hold as its result.
#include "platform/dos/dos.h"

namespace dos {
namespace {

// The function number goes in the high byte: 0x42 with 0 gives 0x4200.
std::uint16_t function(std::uint8_t ah, std::uint8_t al = 0) {
  return static_cast<std::uint16_t>((ah << 8) | al);
}

// A value for one byte of a register pair; out-of-range values become 0xFF, which no date or
// time field accepts, instead of wrapping into a valid one.
std::uint16_t byte_or_invalid(int v) {
  return static_cast<std::uint16_t>(v >= 0 && v <= 255 ? v : 0xFF);
}

// AX and the error flag as the call left them.
Result result() {
  return Result{g_regs.ax, g_regs.error != 0};
}

// For a call that has no value (AX is not defined after it): 0, or the error code.
Result status() {
  return g_regs.error ? Result{g_regs.ax, true} : Result{};
}

} // namespace

Result dos_open(const char *name, int mode) {
  g_regs.ax = function(0x3D, static_cast<std::uint8_t>(mode));
  g_regs.ds_dx = name;
  int21(g_regs);
  return result();
}

Result dos_create(const char *name, int attribute) {
  g_regs.ax = function(0x3C);
  g_regs.cx = static_cast<std::uint16_t>(attribute);
  g_regs.ds_dx = name;
  int21(g_regs);
  return result();
}

Result dos_close(std::uint16_t handle) {
  g_regs.ax = function(0x3E);
  g_regs.bx = handle;
  int21(g_regs);
  return status();
}

Result dos_read_via_int21(std::uint16_t handle, std::uint16_t count, void *buffer) {
  g_regs.ax = function(0x3F);
  g_regs.bx = handle;
  g_regs.cx = count;
  g_regs.ds_dx = buffer;
  int21(g_regs);
  return result();
}

Result dos_write_via_int21(std::uint16_t handle, std::uint16_t count, const void *buffer) {
  g_regs.ax = function(0x40);
  g_regs.bx = handle;
  g_regs.cx = count;
  g_regs.ds_dx = buffer;
  int21(g_regs);
  return result();
}

void dos_seek_via_int21(std::uint16_t handle, std::uint32_t offset) {
  g_regs.ax = function(0x42, 0);
  g_regs.bx = handle;
  g_regs.cx = static_cast<std::uint16_t>(offset >> 16);
  g_regs.dx = static_cast<std::uint16_t>(offset);
  int21(g_regs);
}

Result dos_delete(const char *name) {
  g_regs.ax = function(0x41);
  g_regs.ds_dx = name;
  int21(g_regs);
  return status();
}

Result dos_rename(const char *old_name, const char *new_name) {
  g_regs.ax = function(0x56);
  g_regs.ds_dx = old_name;
  g_regs.es_di = new_name;
  int21(g_regs);
  return status();
}

Result dos_mkdir(const char *name) {
  g_regs.ax = function(0x39);
  g_regs.ds_dx = name;
  int21(g_regs);
  return status();
}

// The buffer must stay valid for as long as searches use it, and needs room for the 43-byte
// record.
void dos_set_dta(void *dta) {
  g_regs.ax = function(0x1A);
  g_regs.ds_dx = dta;
  int21(g_regs);
}

Result dos_find_first(const char *pattern, int attribute) {
  g_regs.ax = function(0x4E);
  g_regs.cx = static_cast<std::uint16_t>(attribute);
  g_regs.ds_dx = pattern;
  int21(g_regs);
  return status();
}

Result dos_find_next() {
  g_regs.ax = function(0x4F);
  int21(g_regs);
  return status();
}

// Drives count from 0 for A:, so C: is 2.
int dos_current_drive() {
  g_regs.ax = function(0x19);
  int21(g_regs);
  return g_regs.ax & 0xFF;
}

// The month is in the high byte of dx and the day in the low one: 3 December is 0x0C03.
void dos_get_date(std::uint16_t &cx_year, std::uint16_t &dx_month_day) {
  g_regs.ax = function(0x2A);
  int21(g_regs);
  cx_year = g_regs.cx;
  dx_month_day = g_regs.dx;
}

// Packed likewise: hour above minute, second above hundredths.
void dos_get_time(std::uint16_t &cx_hour_minute, std::uint16_t &dx_sec_hund) {
  g_regs.ax = function(0x2C);
  int21(g_regs);
  cx_hour_minute = g_regs.cx;
  dx_sec_hund = g_regs.dx;
}

namespace {

// 2Bh and 2Dh answer in AL alone: 0 taken, 0xFF refused.
Result clock_result() {
  const auto al = static_cast<std::uint16_t>(g_regs.ax & 0xFF);
  return Result{al, al != 0};
}

Result set_date(std::uint16_t year, std::uint16_t month_day) {
  g_regs.ax = function(0x2B);
  g_regs.cx = year;
  g_regs.dx = month_day;
  int21(g_regs);
  return clock_result();
}

Result set_time(std::uint16_t hour_minute, std::uint16_t sec_hund) {
  g_regs.ax = function(0x2D);
  g_regs.cx = hour_minute;
  g_regs.dx = sec_hund;
  int21(g_regs);
  return clock_result();
}

} // namespace

Result dos_set_year(int year) {
  std::uint16_t cx = 0, dx = 0;
  dos_get_date(cx, dx);
  return set_date(static_cast<std::uint16_t>(year >= 0 && year <= 0xFFFF ? year : 0), dx);
}

Result dos_set_month(int month) {
  std::uint16_t cx = 0, dx = 0;
  dos_get_date(cx, dx);
  return set_date(cx, static_cast<std::uint16_t>((byte_or_invalid(month) << 8) | (dx & 0xFF)));
}

Result dos_set_day(int day) {
  std::uint16_t cx = 0, dx = 0;
  dos_get_date(cx, dx);
  return set_date(cx, static_cast<std::uint16_t>((dx & 0xFF00) | byte_or_invalid(day)));
}

Result dos_set_hour(int hour) {
  std::uint16_t cx = 0, dx = 0;
  dos_get_time(cx, dx);
  return set_time(static_cast<std::uint16_t>((byte_or_invalid(hour) << 8) | (cx & 0xFF)), dx);
}

Result dos_set_minute(int minute) {
  std::uint16_t cx = 0, dx = 0;
  dos_get_time(cx, dx);
  return set_time(static_cast<std::uint16_t>((cx & 0xFF00) | byte_or_invalid(minute)), dx);
}

// Function 02h writes the character in DL, here BEL.
void dos_beep() {
  g_regs.ax = function(0x02);
  g_regs.dx = 7;
  int21(g_regs);
}

} // namespace dos

// graf_movebox's moving outline as an animation over the picture a window shows: the
// program goes on at once, and the front end draws the outline's places at their times.
#include <algorithm>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/gem/aes/manager.h"
#include "platform/gem/vdi/raster.h"

namespace gem::detail {
namespace {

constexpr int kSteps = MoveBoxes::kSteps;
constexpr int kTotalMs = MoveBoxes::kTotalMs;

std::int64_t end_of(const MoveBox &b) {
  return b.start_ms + kTotalMs;
}

// Boxes that have played to their end leave the queue.
void drop_played(MoveBoxes &m, std::int64_t now) {
  int played = 0;
  while (played < m.count && end_of(m.queue[static_cast<std::size_t>(played)]) <= now)
    ++played;
  if (played == 0) return;
  std::copy(m.queue.begin() + played, m.queue.begin() + m.count, m.queue.begin());
  m.count -= played;
}

// The step (0 .. kSteps-1) of the box playing at `now`, -1 when none plays.
int step_at(const MoveBoxes &m, std::int64_t now) {
  if (m.count == 0 || now < m.queue[0].start_ms || now >= end_of(m.queue[0])) return -1;
  return static_cast<int>((now - m.queue[0].start_ms) * kSteps / kTotalMs);
}

GRECT wanted_outline(const MoveBoxes &m, std::int64_t now) {
  const int step = step_at(m, now);
  return step < 0 ? GRECT{} : move_box_place(m.queue[0], step);
}

bool same(const GRECT &a, const GRECT &b) {
  return a.g_x == b.g_x && a.g_y == b.g_y && a.g_w == b.g_w && a.g_h == b.g_h;
}

// The dotted outline in XOR, as vdi::xor_outline draws it on the screen (the pixels with
// x + y even on each edge), into a picture of the screen's size, clipped to it.
void xor_dotted(std::vector<std::uint8_t> &picture, const GRECT &r, int planes) {
  if (r.g_w <= 0 || r.g_h <= 0) return;
  auto dot = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= vdi::kScreenW || y >= vdi::kScreenH || ((x + y) & 1)) return;
    std::uint8_t &px = picture[static_cast<std::size_t>(y * vdi::kScreenW + x)];
    px = static_cast<std::uint8_t>(vdi::xor_colour(px, planes));
  };
  const int x0 = r.g_x, y0 = r.g_y, x1 = r.g_x + r.g_w - 1, y1 = r.g_y + r.g_h - 1;
  for (int x = std::max(x0, 0); x <= std::min(x1, vdi::kScreenW - 1); ++x) {
    dot(x, y0);
    if (y1 != y0) dot(x, y1);
  }
  for (int y = std::max(y0 + 1, 0); y <= std::min(y1 - 1, vdi::kScreenH - 1); ++y) {
    dot(x0, y);
    if (x1 != x0) dot(x1, y);
  }
}

} // namespace

GRECT move_box_place(const MoveBox &b, int step) {
  const int i = step + 1;
  return GRECT{static_cast<std::int16_t>(b.sx + (b.dx - b.sx) * i / kSteps),
               static_cast<std::int16_t>(b.sy + (b.dy - b.sy) * i / kSteps), b.w, b.h};
}

void queue_move_box(WORD w, WORD h, WORD sx, WORD sy, WORD dx, WORD dy) {
  MoveBoxes &m = state().move_boxes;
  const std::int64_t now = mclock::now_ms();
  drop_played(m, now);
  if (m.count == MoveBoxes::kMaxQueued || w <= 0 || h <= 0) return;
  const std::int64_t start = m.count ? end_of(m.queue[static_cast<std::size_t>(m.count - 1)]) : now;
  m.queue[static_cast<std::size_t>(m.count++)] = MoveBox{w, h, sx, sy, dx, dy, start};
}

} // namespace gem::detail

namespace gem {

using namespace gem::detail;

ShownPicture picture_at(std::int64_t now_ms) {
  MoveBoxes &m = state().move_boxes;
  vdi::Screen &screen = vdi::screen();
  drop_played(m, now_ms);
  const GRECT outline = wanted_outline(m, now_ms);
  GRECT changed{};
  intersect(bounding({screen.dirty, m.shown, outline}), kScreen, changed);
  screen.dirty = GRECT{};
  m.shown = outline;
  if (empty(outline)) return ShownPicture{screen.pixels.data(), changed};
  // Only the changed area is read from the picture, so only that area is brought up to date.
  m.picture.resize(screen.pixels.size());
  for (int y = changed.g_y; y < changed.g_y + changed.g_h; ++y) {
    const std::size_t at = static_cast<std::size_t>(y * vdi::kScreenW + changed.g_x);
    std::memcpy(&m.picture[at], &screen.pixels[at], static_cast<std::size_t>(changed.g_w));
  }
  xor_dotted(m.picture, outline, screen.planes);
  return ShownPicture{m.picture.data(), changed};
}

std::int64_t next_picture_ms(std::int64_t now_ms) {
  MoveBoxes &m = state().move_boxes;
  drop_played(m, now_ms);
  if (!same(wanted_outline(m, now_ms), m.shown)) return now_ms;
  if (m.count == 0) return -1;
  const MoveBox &b = m.queue[0];
  if (now_ms < b.start_ms) return b.start_ms;
  // The first time at which the step is the next one (the box's end after the last step).
  const int step = step_at(m, now_ms);
  return b.start_ms + ((step + 1) * kTotalMs + kSteps - 1) / kSteps;
}

} // namespace gem

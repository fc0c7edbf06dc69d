#!/usr/bin/env bash
# One card step in the real window as a user sees it: Mirvo's SDL window under an X server
# of our own (Xvfb) with a card file of 1000 cards open, then clicks on the card window's
# up arrow sent as X input; bench/x11/card_step reads the window's pixels back and reports
# the time from the click to the first changed pixel, to the final picture (the new card in
# place; the zoom boxes' outline may still move over it) and to the last change (the last
# frame of the zoom boxes), per click and as min / median.
#
#   bench/card_step.sh [CLICKS] [path/to/build]     (default 20 clicks, build/release)
#
# Two rounds: the button released at once, and held for 80 ms as a hand clicks.
#
# Exits 2 when Xvfb or the card_step tool is missing, 1 when a click changed nothing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
clicks="${1:-20}"
build="${2:-$here/build/release}"
mirvo="$build/mirvo"
tool="$build/bench/card_step"
for t in Xvfb xdotool python3; do
  command -v "$t" >/dev/null || { echo "card_step: $t is missing (Debian packages xvfb xdotool python3)" >&2; exit 2; }
done
for f in "$mirvo" "$tool"; do
  [ -x "$f" ] || { echo "card_step: $f is not built" >&2; exit 2; }
done

work="$(mktemp -d)"
xvfb_pid=""
mirvo_pid=""
cleanup() {
  [ -n "$mirvo_pid" ] && kill "$mirvo_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The card file: 1000 titles in order, data records 0-999 (the layouts of N.NDX and N.DTA).
mkdir -p "$work/C/ZODIREDE/KARTOTEK" "$work/C/ZODIREDE/AGENDAS"
python3 - "$work/C/ZODIREDE/KARTOTEK" <<'PY'
import struct, sys
cards = 1000
ndx = bytearray(struct.pack("<H", cards) + bytes(31))
for i in range(1, cards + 1):
    ndx += ("Kort %05d" % i).encode().ljust(31, b"\0") + struct.pack("<H", i - 1)
open(sys.argv[1] + "/STANDARD.NDX", "wb").write(ndx)
open(sys.argv[1] + "/STANDARD.DTA", "wb").write(bytes(217 * cards))
PY

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 3>"$work/display" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "card_step: Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$work/display")"

# Where the Desk title, the card index's entry and the card window are, from the headless
# runner on a copy of the same drive.
cp -a "$work/C" "$work/where"
printf 'desk "  Redozevu"\nprint-screen\n' >"$work/where.script"
"$mirvo" --headless --script "$work/where.script" --drive "C=$work/where" >"$work/where.txt" 2>/dev/null
centre() { awk -v p="$1" 'index($0, p) == 1 { n = split($0, f, " "); print f[n-3] + int(f[n-1] / 2), f[n-2] + int(f[n] / 2) }' "$work/where.txt"; }
read -r title_x title_y < <(centre 'title 3 " Desk "')
read -r entry_x entry_y < <(centre '  desk entry 1 "  Redozevu"')
# The up arrow: the right-hand column of the frame, just below the name bar.
read -r arrow_x arrow_y < <(awk '/^window 1 / { for (i = 1; i <= NF; ++i) if ($i == "outer") { print $(i+1) + $(i+3) - 10, $(i+2) + 27; exit } }' "$work/where.txt")

"$mirvo" --scale 1 --drive "C=$work/C" >"$work/mirvo.log" 2>&1 &
mirvo_pid=$!
window_id="$(timeout 20 xdotool search --sync --onlyvisible --name '^Mirvo( |$)' | head -n1)"
eval "$(xdotool getwindowgeometry --shell "$window_id")"
sleep 1
xdotool mousemove $((X + title_x)) $((Y + title_y)); sleep 0.4
xdotool mousemove $((X + entry_x)) $((Y + entry_y)); sleep 0.3
xdotool click 1
sleep 1.5
# Clicks as a program sends them (the release waiting at once) and as a hand makes them
# (the button held for 80 ms).
status=0
for hold in 0 80; do
  echo "== button released after $hold ms"
  ${MIRVO_CARD_STEP_WRAP:-} "$tool" "$window_id" "$arrow_x" "$arrow_y" "$clicks" "$hold" || status=1
done
exit "$status"

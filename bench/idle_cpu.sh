#!/usr/bin/env bash
# The cost of an idle Mirvo: CPU over 10 seconds of the SDL window under Xvfb (target below
# 1% of one core), and the peak resident size of the idle window (below 64 MB) and of a
# headless script run (below 16 MB), measured with /usr/bin/time -v.
#
#   bench/idle_cpu.sh [path/to/mirvo]     (default: build/release/mirvo, built when missing)
#
# Prints the figures; exits 1 when one misses its target, 2 when a tool is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mirvo="${1:-$here/build/release/mirvo}"
seconds=10

for tool in Xvfb xdotool /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "idle_cpu: $tool is missing (Debian packages: xvfb xdotool time)" >&2
    exit 2
  fi
done
if [ ! -x "$mirvo" ]; then
  cmake -S "$here" -B "$here/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$here/build/release" --target mirvo -j"$(nproc)" >/dev/null
fi

work="$(mktemp -d)"
xvfb_pid=""
time_pid=""
cleanup() {
  [ -n "$time_pid" ] && kill "$time_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

for drive in window headless; do mkdir -p "$work/$drive/ZODIREDE/KARTOTEK" "$work/$drive/ZODIREDE/AGENDAS"; done

# An X server of our own on a display it chooses.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 3>"$work/display" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "idle_cpu: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$work/display")"

# Where the Desk title and the calendar's entry are, from the headless runner.
printf 'print-screen\n' >"$work/where.script"
"$mirvo" --headless --script "$work/where.script" --drive "C=$work/headless" >"$work/where.txt"
centre() { awk -v p="$1" 'index($0, p) == 1 { n = split($0, f, " "); print f[n-3] + int(f[n-1] / 2), f[n-2] + int(f[n] / 2) }' "$work/where.txt"; }
read -r title_x title_y < <(centre 'title 3 " Desk "')
read -r entry_x entry_y < <(centre '  desk entry 2 "  Duzaveze"')

# The window, idle with the calendar open (its clock is redrawn every minute).
/usr/bin/time -v -o "$work/window.time" "$mirvo" --scale 1 --drive "C=$work/window" >"$work/window.log" 2>&1 &
time_pid=$!
window_id="$(timeout 20 xdotool search --sync --onlyvisible --name '^Mirvo( |$)' | head -n1)"
mirvo_pid="$(pgrep -P "$time_pid" | head -n1)"
eval "$(xdotool getwindowgeometry --shell "$window_id")"
sleep 1
xdotool mousemove $((X + title_x)) $((Y + title_y)); sleep 0.4
xdotool mousemove $((X + entry_x)) $((Y + entry_y)); sleep 0.3
xdotool click 1
sleep 2

ticks() { awk '{print $14 + $15}' "/proc/$mirvo_pid/stat"; }
hz="$(getconf CLK_TCK)"
before="$(ticks)"
sleep "$seconds"
after="$(ticks)"
kill -TERM "$mirvo_pid"
wait "$time_pid" || true
time_pid=""
cpu="$(awk -v t="$((after - before))" -v hz="$hz" -v s="$seconds" 'BEGIN {printf "%.2f", 100 * t / hz / s}')"
window_kb="$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/window.time")"

# A headless run of a script: the calendar, a day of waiting, the card index.
cat >"$work/script" <<'SCRIPT'
desk "  Duzaveze"
wait 61s
wait 1h
menu " Filer  " "  Afslut   "
desk "  Redozevu"
shot /dev/null
print-screen
SCRIPT
/usr/bin/time -v -o "$work/headless.time" "$mirvo" --headless --script "$work/script" \
  --drive "C=$work/headless" >/dev/null 2>"$work/headless.log" || { cat "$work/headless.log" >&2; exit 1; }
headless_kb="$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/headless.time")"

status=0
report() { # what, figure, unit, target
  local verdict=ok
  awk -v v="$2" -v t="$4" 'BEGIN {exit !(v < t)}' || { verdict=MISSED; status=1; }
  printf '%-34s %8s %-14s (target < %s) %s\n' "$1" "$2" "$3" "$4" "$verdict"
}
report "idle window CPU over ${seconds} s" "$cpu" "% of a core" 1
report "idle window peak RSS" "$(awk -v k="$window_kb" 'BEGIN {printf "%.1f", k / 1024}')" "MB" 64
report "headless script peak RSS" "$(awk -v k="$headless_kb" 'BEGIN {printf "%.1f", k / 1024}')" "MB" 16
exit "$status"

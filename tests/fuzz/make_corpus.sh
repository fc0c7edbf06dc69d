#!/usr/bin/env bash
# Writes the fuzz targets' seed inputs into tests/fuzz/corpus/ from files the program writes
# itself: the headless program runs scripts/write_drive.txt on an empty drive (two card
# files' worth of cards, a deleted card, day pages of two agendas with an alarm, the daily
# alarm switched on and given), and the files it leaves are packed in each target's input
# layout (16-bit little-endian length, then the bytes; 0xFFFF for a file that is absent).
#
#   tests/fuzz/make_corpus.sh [PATH-TO-MIRVO]      (default: build/reliability/mirvo)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mirvo=${1:-"$here/../../build/reliability/mirvo"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/C/ZODIREDE/KARTOTEK" "$work/C/ZODIREDE/AGENDAS"
"$mirvo" --headless --script "$here/scripts/write_drive.txt" --drive "C=$work/C" \
  --clock "1990-05-17 10:15:00" >/dev/null

python3 - "$work/C/ZODIREDE" "$here/corpus" "$here/scripts" <<'PY'
import os, struct, sys, shutil
zod, out, scripts = sys.argv[1], sys.argv[2], sys.argv[3]
def f(*p):
    path = os.path.join(zod, *p)
    return open(path, 'rb').read() if os.path.exists(path) else None
def pack(files, tail=b''):
    b = b''
    for data in files:
        b += struct.pack('<H', 0xFFFF) if data is None else struct.pack('<H', len(data)) + data
    return b + tail
def write(target, name, data):
    os.makedirs(os.path.join(out, target), exist_ok=True)
    open(os.path.join(out, target, name), 'wb').write(data)
# The named seeds are written over; what long runs added (files named by their hash) stays.

info, ndx, dta, fre = f('KARTOTEK', 'INFOFILE'), f('KARTOTEK', 'STANDARD.NDX'), \
    f('KARTOTEK', 'STANDARD.DTA'), f('KARTOTEK', 'STANDARD.FRE')
settings, may1, may2 = f('AGENDAS', '00000100'), f('AGENDAS', '01990590'), f('AGENDAS', '02990590')
# Steps of use (random_use::step): menu choices, object clicks, keys, typing, time.
steps = bytes([4, 0, 4, 1, 3, 12, 2, 0, 5, 0, 29, 3, 5, 2, 0, 4, 7, 10, 90, 11, 9, 6, 1, 40, 2, 0])

write('card_file', 'as_written', pack([info, ndx, dta, fre, None]))
write('card_file', 'as_written_used', pack([info, ndx, dta, fre, None], steps))
write('card_file', 'no_files', pack([None] * 5, steps))
write('card_file', 'index_cut_short', pack([info, ndx[:50], dta, fre, ndx], steps))
write('agenda_file', 'as_written', pack([settings, may1, may2]))
write('agenda_file', 'as_written_used', pack([settings, may1, may2], steps))
write('agenda_file', 'no_settings', pack([None, may1, None], steps))
write('settings', 'as_written', pack([settings], steps))
write('settings', 'cut_short', pack([settings[:30]]))
write('data_tool', 'as_written', pack([info, ndx, dta, fre, settings, may1], bytes([4, 90, 0])))
write('data_tool', 'no_files', pack([None] * 6))
alerts = [b'[1][Agenda eksisterer][OK]', b'[3][ A D V A R S E L !!! |Redozevu STANDARD |vil blive slettet][ OK | Fortryd]',
          b'[1][ GEM Mirvo:  STANDARD | Klokken er nu 10:16 | Du har en aftale kl. 10:00| | Tandl\xb4ge ][ OK ]',
          b'[0][][]', b'[9][a|b|c|d|e|f][1|2|3|4]']
for i, a in enumerate(alerts):
    write('alert', 'alert%d' % i, bytes([i, 0]) + a)
write('alert', 'form_error', bytes([0xF0, 5]))
for d in range(9):
    write('dialogs', 'dialog%d' % d, bytes([d, 1, 0, 3, 12, 2, 5, 0, 0, 0, 3, 13, 2, 200]))
key = bytes(range(7, 7 + 58))
write('scramble_key', 'key_with_page', pack([key, may1], steps))
# Our own key, as the agenda layout names it: the page of the seed reads through it.
import re
layout = open(os.path.join(scripts, '..', '..', '..', 'layouts', 'agenda_files.h')).read()
table = layout[layout.index('kStandardScrambleKey'):]
standard = bytes(int(h, 16) for h in re.findall(r'0x([0-9A-F]{2})\b', table[:table.index('};')]))
write('scramble_key', 'standard_key', pack([standard, may1], steps))
write('scramble_key', 'short_key', pack([key[:57]]))
write('scramble_key', 'long_key', pack([key + b'x']))
os.makedirs(os.path.join(out, 'script'), exist_ok=True)
shutil.copy(os.path.join(scripts, 'write_drive.txt'), os.path.join(out, 'script', 'write_drive'))
os.makedirs(os.path.join(out, 'script_parser'), exist_ok=True)
shutil.copy(os.path.join(scripts, 'write_drive.txt'), os.path.join(out, 'script_parser', 'write_drive'))
open(os.path.join(out, 'script_parser', 'every_command'), 'w').write(
    'wait 61s\nwait 2m\nwait 500ms\nwait 1h\nclick 0 0\npress 639 479\nrelease 1 2\n'
    'drag 1 2 3 4\nkey Return\ntype "a b"\ndesk "  Redozevu"\nmenu "Kort" "Nyt"\n'
    'click-object card-window-form 27\nanswer-alert 1\nauto-answer off\nauto-answer 2\n'
    'expect-alert "[1][x][OK]"\nshot a.png\nprint-object card-window-form 0\nprint-screen\n'
    '# a comment\n\r\n')
open(os.path.join(out, 'script', 'small'), 'w').write(
    'desk "  Redozevu"\nmenu "Kort" "Nyt"\ntype "x"\nkey Return\nprint-object card-window-form 27\nwait 2m\n')
PY
echo "seeds written to $here/corpus"

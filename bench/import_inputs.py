#!/usr/bin/env python3
"""Writes the inputs of the import benchmark into a folder:

    import_inputs.py DIR [--cards N] [--events N]

DIR/cards.vcf   N Danish contacts as vCard 3.0 (name, organisation, two phones, e-mail,
                address, a note), CRLF line ends, the way address books export them;
DIR/cards.csv   the same contacts as a CSV of the export's columns (title, line1 .. line7);
DIR/weekly.ics  N weekly events in Europe/Copenhagen (a VTIMEZONE, a summary, an alarm),
                each starting on its own day of 2027.
The names are made from fixed lists, the same on every run.
"""
import argparse
import os

FIRST = ["Anna", "Bo", "Søren", "Mette", "Jørgen", "Ærtebjørg", "Lars", "Åse", "Ida", "Niels",
         "Karen", "Peter", "Birgitte", "Mads", "Signe", "Ole", "Henriette", "Rasmus"]
LAST = ["Hansen", "Jensen", "Nielsen", "Østergård", "Pedersen", "Kristensen", "Møller",
        "Ærø", "Larsen", "Sørensen", "Rasmussen", "Jørgensen", "Petersen", "Madsen", "Kjær"]
TOWNS = [("8000", "Århus C"), ("1165", "København K"), ("9000", "Aalborg"), ("5000", "Odense C"),
         ("6700", "Esbjerg"), ("7100", "Vejle"), ("4000", "Roskilde")]
STREETS = ["Nørregade", "Søndergade", "Vestergade", "Østerbrogade", "Ågade", "Strandvejen"]
ORGS = ["Hansen & Søn ApS", "Tandlægerne på Torvet", "Kommunen", "Bageriet", "Skolen",
        "Aarhus Universitet", "Føtex", "Dansk Læsning A/S"]


def contact(i):
    first, last = FIRST[i % len(FIRST)], LAST[(i // len(FIRST)) % len(LAST)]
    town = TOWNS[i % len(TOWNS)]
    return {
        "first": first, "last": last, "name": f"{first} {last} {i:05d}",
        "org": ORGS[i % len(ORGS)],
        "cell": f"+45 {20 + i % 80:02d} {i % 100:02d} {(i // 100) % 100:02d} {i % 97:02d}",
        "work": f"+45 86 {i % 100:02d} {(i * 7) % 100:02d} {(i * 13) % 100:02d}",
        "email": f"{first.lower()}.{i}@example.dk".replace("ø", "o").replace("æ", "ae")
                 .replace("å", "aa"),
        "street": f"{STREETS[i % len(STREETS)]} {1 + i % 150}", "postal": town[0],
        "town": town[1], "note": "Mødes i koret om torsdagen" if i % 3 == 0 else "",
    }


def vcard(c):
    lines = ["BEGIN:VCARD", "VERSION:3.0", f"N:{c['last']};{c['first']};;;", f"FN:{c['name']}",
             f"ORG:{c['org']}", f"TEL;TYPE=CELL:{c['cell']}", f"TEL;TYPE=WORK:{c['work']}",
             f"EMAIL;TYPE=INTERNET:{c['email']}",
             f"ADR;TYPE=HOME:;;{c['street']};{c['town']};;{c['postal']};Danmark"]
    if c["note"]:
        lines.append(f"NOTE:{c['note']}")
    lines.append("END:VCARD")
    return "".join(l + "\r\n" for l in lines)


def csv_row(c):
    fields = [c["name"], c["org"], "Mobil " + c["cell"], c["work"], c["email"], c["street"],
              f"{c['postal']} {c['town']}", c["note"]]
    return ",".join(f if "," not in f else '"' + f + '"' for f in fields) + "\r\n"


VTIMEZONE = """BEGIN:VTIMEZONE\r
TZID:Europe/Copenhagen\r
BEGIN:DAYLIGHT\r
TZOFFSETFROM:+0100\r
TZOFFSETTO:+0200\r
DTSTART:19700329T020000\r
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r
END:DAYLIGHT\r
BEGIN:STANDARD\r
TZOFFSETFROM:+0200\r
TZOFFSETTO:+0100\r
DTSTART:19701025T030000\r
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r
END:STANDARD\r
END:VTIMEZONE\r
"""


def event(i):
    day = i % 365
    month, mday = 1, day + 1
    lengths = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    while mday > lengths[month - 1]:
        mday -= lengths[month - 1]
        month += 1
    hour = 8 + i % 11
    return (f"BEGIN:VEVENT\r\nUID:weekly-{i}@example.dk\r\nDTSTAMP:20261201T100000Z\r\n"
            f"DTSTART;TZID=Europe/Copenhagen:2027{month:02d}{mday:02d}T{hour:02d}{(i * 5) % 60:02d}00\r\n"
            f"DTEND;TZID=Europe/Copenhagen:2027{month:02d}{mday:02d}T{hour + 1:02d}{(i * 5) % 60:02d}00\r\n"
            f"RRULE:FREQ=WEEKLY;COUNT=52\r\nSUMMARY:Møde {i} med {FIRST[i % len(FIRST)]}\r\n"
            "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Påmindelse\r\nTRIGGER:-PT15M\r\n"
            "END:VALARM\r\nEND:VEVENT\r\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--cards", type=int, default=32767)
    ap.add_argument("--events", type=int, default=1000)
    a = ap.parse_args()
    os.makedirs(a.dir, exist_ok=True)
    people = [contact(i) for i in range(a.cards)]
    with open(os.path.join(a.dir, "cards.vcf"), "w", encoding="utf-8", newline="") as f:
        f.writelines(vcard(c) for c in people)
    with open(os.path.join(a.dir, "cards.csv"), "w", encoding="utf-8", newline="") as f:
        f.write("title,line1,line2,line3,line4,line5,line6,line7\r\n")
        f.writelines(csv_row(c) for c in people)
    with open(os.path.join(a.dir, "weekly.ics"), "w", encoding="utf-8", newline="") as f:
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirvo bench//EN\r\n" + VTIMEZONE)
        f.writelines(event(i) for i in range(a.events))
        f.write("END:VCALENDAR\r\n")


if __name__ == "__main__":
    main()

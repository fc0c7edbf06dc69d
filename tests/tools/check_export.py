#!/usr/bin/python3
"""Reads an export of mirvo-data with a real parser (Python's csv and json, Debian's
python3-icalendar and python3-vobject) and compares it field by field with what was typed.

    check_export.py FORMAT EXPORT EXPECTED.json

FORMAT is cards-csv, cards-json, cards-vcard, agenda-ics or agenda-json. EXPECTED holds
{"cards": [{"title", "lines"}]} or {"days": [{"date", "slots": [{"start", "appointment",
"alarm", "given"}], "reminders", "reminder_given", "notes"}]}, times as "HH:MM" or null.
Prints every difference and exits 1 when there is one.
"""
import csv
import datetime
import json
import sys

problems = []


def same(what, got, want):
    if got != want:
        problems.append(f"{what}: got {got!r}, want {want!r}")


def valid(what, component):
    """vobject's own validation: the properties each component must have."""
    try:
        component.validate(raiseException=True)
    except Exception as e:  # vobject raises its own ValidateError
        problems.append(f"{what} is not valid: {e}")


def hm(text):
    h, m = text.split(":")
    return datetime.timedelta(hours=int(h), minutes=int(m))


def day_of(date_text):
    return datetime.date.fromisoformat(date_text)


def cards_csv(path, want):
    raw = open(path, "rb").read()
    same("line ends are CRLF", raw.count(b"\n"), raw.count(b"\r\n"))
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, strict=True))
    same("header", rows[0] if rows else None, ["title"] + [f"line{k}" for k in range(1, 8)])
    same("rows", rows[1:], [[c["title"]] + c["lines"] for c in want["cards"]])


def cards_json(path, want):
    got = json.load(open(path, encoding="utf-8"))
    same("count", got["count"], len(want["cards"]))
    same("cards", [{"title": c["title"], "lines": c["lines"]} for c in got["cards"]], want["cards"])
    same("positions", [c["position"] for c in got["cards"]], list(range(1, len(want["cards"]) + 1)))


def cards_vcard(path, want):
    import vobject

    cards = list(vobject.readComponents(open(path, encoding="utf-8").read()))
    same("number of vCards", len(cards), len(want["cards"]))
    for i, (card, w) in enumerate(zip(cards, want["cards"])):
        valid(f"vCard {i}", card)
        same(f"vCard {i} VERSION", card.version.value, "4.0")
        same(f"vCard {i} FN", card.fn.value, w["title"])
        # The export leaves out the empty lines after the last that holds text.
        lines = list(w["lines"])
        while len(lines) > 1 and lines[-1] == "":
            lines.pop()
        same(f"vCard {i} NOTE", card.note.value.split("\n"), lines)


def agenda_ics(path, want):
    import icalendar

    import vobject

    valid("the calendar", vobject.readOne(open(path, encoding="utf-8").read()))
    cal = icalendar.Calendar.from_ical(open(path, "rb").read())
    same("VERSION", str(cal.get("VERSION")), "2.0")
    got_timed, got_days = [], []
    for ev in cal.walk("VEVENT"):
        for required in ("UID", "DTSTAMP", "DTSTART"):
            if required not in ev:
                problems.append(f"a VEVENT without {required}")
        start = ev.decoded("DTSTART")
        alarms = sorted(a.decoded("TRIGGER") for a in ev.walk("VALARM"))
        for a in ev.walk("VALARM"):
            same("VALARM ACTION", str(a.get("ACTION")), "DISPLAY")
        if isinstance(start, datetime.datetime):
            same(f"{start} is floating", start.tzinfo, None)
            same(f"{start} lasts", ev.decoded("DURATION"), datetime.timedelta(hours=1))
            got_timed.append((start, str(ev.get("SUMMARY")), alarms))
        else:
            desc = str(ev.get("DESCRIPTION")) if "DESCRIPTION" in ev else ""
            got_days.append((start, desc, alarms))
    want_timed, want_days = [], []
    for d in want["days"]:
        date = day_of(d["date"])
        midnight = datetime.datetime.combine(date, datetime.time())
        for s in d["slots"]:
            if not s["appointment"]:
                continue
            start = midnight + hm(s["start"])
            alarms = [hm(s["alarm"]) - hm(s["start"])] if s["alarm"] else []
            want_timed.append((start, s["appointment"], alarms))
        reminders = sorted(hm(r) for r in d["reminders"] if r)
        notes = list(d["notes"])
        while notes and not notes[-1]:
            notes.pop()
        if reminders or notes:
            want_days.append((date, "\n".join(notes), reminders))
    same("timed events", sorted(got_timed), sorted(want_timed))
    same("all-day events", sorted(got_days), sorted(want_days))


def agenda_json(path, want):
    got = json.load(open(path, encoding="utf-8"))
    days = [d for m in got["months"] for d in m["days"]]
    same("dates", [d["date"] for d in days], [d["date"] for d in want["days"]])
    for g, w in zip(days, want["days"]):
        at = w["date"]
        same(f"{at} slot starts", [s["start"] for s in g["slots"]], [s["start"] for s in w["slots"]])
        same(f"{at} appointments", [s["appointment"] for s in g["slots"]],
             [s["appointment"] for s in w["slots"]])
        same(f"{at} alarms", [s["alarm_at"] for s in g["slots"]], [s["alarm"] for s in w["slots"]])
        same(f"{at} alarms given", [s["alarm_given"] for s in g["slots"]],
             [s["given"] for s in w["slots"]])
        same(f"{at} reminders", [r["at"] for r in g["reminders"]], w["reminders"])
        same(f"{at} reminders given", [r["given"] for r in g["reminders"]], w["reminder_given"])
        same(f"{at} notes", g["notes"], w["notes"])
        flags = [65 if s["given"] else 0 for s in w["slots"]] + [65 if r else 0 for r in w["reminder_given"]]
        same(f"{at} given flags as stored", g["given_flags"], flags)


def main():
    fmt, export, expected = sys.argv[1:4]
    want = json.load(open(expected, encoding="utf-8"))
    {"cards-csv": cards_csv, "cards-json": cards_json, "cards-vcard": cards_vcard,
     "agenda-ics": agenda_ics, "agenda-json": agenda_json}[fmt](export, want)
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


main()

#!/usr/bin/python3
"""The start of every occurrence of an iCalendar file in this computer's local time, read by
an independent reader (Debian's python3-icalendar for the file and its VTIMEZONEs,
python3-dateutil for the recurrences, zoneinfo for the local zone), one line each:

    ics_times.py FILE FIRST LAST       (days as YYYY-MM-DD, both included)

prints "YYYY-MM-DD HH:MM SUMMARY" in time order. Recurrences are expanded in the event's
own zone, EXDATEs and RECURRENCE-ID overrides are taken out as instants, cancelled events
are left out. All-day events print "YYYY-MM-DD all-day SUMMARY".
"""
import datetime
import os
import sys
import zoneinfo

import icalendar
from dateutil import rrule

path, first, last = sys.argv[1], sys.argv[2], sys.argv[3]
first = datetime.date.fromisoformat(first)
last = datetime.date.fromisoformat(last)
local = zoneinfo.ZoneInfo(os.environ.get("TZ", "UTC").lstrip(":"))
cal = icalendar.Calendar.from_ical(open(path, "rb").read())


def aware(dt, tz):
    """A wall time of a zone as an instant; pytz zones (the file's) place it themselves."""
    if hasattr(tz, "localize"):
        return tz.localize(dt)
    return dt.replace(tzinfo=tz)


def dates(prop):
    if prop is None:
        return []
    out = []
    for p in prop if isinstance(prop, list) else [prop]:
        out += [d.dt for d in p.dts]
    return out


events = [c for c in cal.walk("VEVENT")]
overridden = {}
for e in events:
    if e.get("RECURRENCE-ID") is not None:
        rid = e["RECURRENCE-ID"].dt
        overridden.setdefault(str(e.get("UID")), set()).add(rid.astimezone(datetime.timezone.utc))

lines = []
for e in events:
    if str(e.get("STATUS", "")).upper() == "CANCELLED" or e.get("DTSTART") is None:
        continue
    start = e["DTSTART"].dt
    summary = str(e.get("SUMMARY", ""))
    if not isinstance(start, datetime.datetime):
        if first <= start <= last:
            lines.append(f"{start.isoformat()} all-day {summary}")
        continue
    tz = start.tzinfo
    wall = start.replace(tzinfo=None)
    walls = [wall]
    rules = e.get("RRULE")
    for r in rules if isinstance(rules, list) else ([rules] if rules is not None else []):
        text = r.to_ical().decode()
        if "UNTIL=" in text and tz is not None:
            # dateutil compares UNTIL with the wall times: UNTIL in the zone's wall time.
            until = r["UNTIL"][0]
            if isinstance(until, datetime.datetime) and until.tzinfo is not None:
                until_wall = until.astimezone(tz).replace(tzinfo=None)
                r = icalendar.vRecur(r)
                r["UNTIL"] = [until_wall]
                text = r.to_ical().decode()
        walls += list(rrule.rrulestr(text, dtstart=wall, forceset=False,
                                     cache=False).between(
            datetime.datetime.combine(first, datetime.time()) - datetime.timedelta(days=2),
            datetime.datetime.combine(last, datetime.time()) + datetime.timedelta(days=2),
            inc=True))
    instants = sorted({aware(w, tz) if tz is not None else w.replace(tzinfo=local) for w in walls})
    excluded = set()
    for x in dates(e.get("EXDATE")):
        if isinstance(x, datetime.datetime):
            excluded.add((aware(x, tz) if x.tzinfo is None and tz is not None else x)
                         .astimezone(datetime.timezone.utc))
    skip = overridden.get(str(e.get("UID")), set()) if e.get("RECURRENCE-ID") is None else set()
    for i in instants:
        u = i.astimezone(datetime.timezone.utc)
        if u in excluded or u in skip:
            continue
        t = i.astimezone(local)
        if first <= t.date() <= last:
            lines.append(f"{t:%Y-%m-%d %H:%M} {summary}")
for line in sorted(lines):
    print(line)

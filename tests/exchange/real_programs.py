"""Other calendar programs read an export of a sample data file.

Python's icalendar parses every component, khal lists the lunar birthday on
its 2027 date, and a Radicale server on the loopback address takes every
item by HTTP PUT.  Everything lives in a temporary folder that is also HOME
and the XDG folders of the programs started.

Usage: real_programs.py VELKIN_ICS
"""

import os
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

import icalendar

VELKIN_ICS = sys.argv[1]
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL:", message)


def make_sample(folder):
    """A data file with a few of everything, made the way the program makes one."""
    data = os.path.join(folder, "velkin.db")
    empty = os.path.join(folder, "empty.ics")
    with open(empty, "w") as f:
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\nEND:VCALENDAR\r\n")
    subprocess.run([VELKIN_ICS, "import", data, empty], check=True, capture_output=True)
    db = sqlite3.connect(data)
    tasks = [("20270910", "A", "进行中", "买月饼"), ("20270910", "D", "已完成", '引号 "x", 逗号; 分号'),
             ("20260101", "B", "进行中", "新年 🎉")]
    db.executemany("INSERT INTO vk_schedule(sDate,lb,sState,sItem) VALUES (?,?,?,?)", tasks)
    # A timed task with its alarm ten minutes ahead.
    db.execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem,sTime,nAlarm) VALUES (?,?,?,?,?,?)",
               ("20270910", "B", "进行中", "开会", "15:00", 10))
    tasks.append(None)
    # "周会" every Wednesday from 1 September 2027, six times: the second
    # finished on its own, the third deleted.
    db.execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem,sUid,sRule) VALUES (?,?,?,?,?,?)",
               ("20270901", "A", "进行中", "周会", "weekly", "FREQ=WEEKLY;BYDAY=WE;COUNT=6"))
    db.execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem,sUid,sSeries,sOccurrence) VALUES (?,?,?,?,?,?,?)",
               ("20270908", "A", "已完成", "周会", "weekly-done", "weekly", "20270908"))
    db.execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem,sUid,sSeries,sOccurrence) VALUES (?,?,?,?,?,?,?)",
               (None, "", "", "", "weekly-gone", "weekly", "20270915"))
    tasks.append(None)
    db.execute("INSERT INTO vk_note(sDate,sNote) VALUES (?,?)", ("20270910", "第一行\r\n第二行"))
    anniversaries = [("1990-09-28", "2", "07", "开启", "妈妈生日"), ("2000-02-29", "1", "03", "关闭", "闰日"),
                     ("2026-05-01", "0", "15", "开启", "一次")]
    db.executemany("INSERT INTO vk_jnr(sDate,sourcebz,txDays,sState,Desc) VALUES (?,?,?,?,?)", anniversaries)
    db.commit()
    db.close()
    return data, len(tasks), 1, len(anniversaries)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# No authentication: any name passes, and the collection belongs to it.
AUTHORIZATION = {"Authorization": "Basic dmVsa2luOng="}  # velkin:x


def send(url, method, data=None, headers=None):
    request = urllib.request.Request(url, data=data, method=method, headers=dict(AUTHORIZATION, **(headers or {})))
    return urllib.request.urlopen(request, timeout=10)


def wait_for_server(url, deadline):
    while time.monotonic() < deadline:
        try:
            urllib.request.urlopen(url, timeout=1)
            return True
        except urllib.error.HTTPError:
            return True  # it answers
        except OSError:
            time.sleep(0.1)
    return False


def one_item_calendar(components, zones):
    """One resource: an item with the overrides that share its UID."""
    calendar = icalendar.Calendar()
    calendar.add("prodid", "-//Velkin test//PUT//EN")
    calendar.add("version", "2.0")
    for zone in zones:
        calendar.add_component(zone)
    for component in components:
        calendar.add_component(component)
    return calendar.to_ical()


def radicale_takes_every_item(home, items, zones):
    port = free_port()
    config = os.path.join(home, "radicale.conf")
    with open(config, "w") as f:
        f.write("[server]\nhosts = 127.0.0.1:%d\n[auth]\ntype = none\n[rights]\ntype = owner_only\n"
                "[storage]\nfilesystem_folder = %s\n[web]\ntype = none\n" % (port, os.path.join(home, "collections")))
    log = open(os.path.join(home, "radicale.log"), "w")
    server = subprocess.Popen(["/usr/bin/python3", "-m", "radicale", "--config", config],
                              stdout=log, stderr=subprocess.STDOUT, env=dict(os.environ, HOME=home))
    try:
        base = "http://127.0.0.1:%d" % port
        if not wait_for_server(base + "/", time.monotonic() + 30):
            log.flush()
            with open(log.name) as f:
                check(False, "radicale does not answer:\n" + f.read())
            return
        collection = base + "/velkin/calendar/"
        with send(collection, "MKCALENDAR") as answer:
            check(answer.status in (200, 201), "MKCALENDAR answered %d" % answer.status)
        by_uid = {}
        for component in items:
            by_uid.setdefault(str(component["UID"]), []).append(component)
        for uid, components in by_uid.items():
            try:
                with send(collection + uid + ".ics", "PUT", one_item_calendar(components, zones),
                          {"Content-Type": "text/calendar; charset=utf-8"}) as answer:
                    check(answer.status in (200, 201, 204), "PUT %s answered %d" % (uid, answer.status))
            except urllib.error.HTTPError as e:
                check(False, "PUT %s refused: %d %s" % (uid, e.code, e.read()[:300]))
        with send(collection, "GET") as answer:
            stored = icalendar.Calendar.from_ical(answer.read())
        # Every item is on the server, on its day.
        held = {str(c["UID"]): c for c in stored.walk()
                if c.name in ("VTODO", "VJOURNAL", "VEVENT") and "RECURRENCE-ID" not in c}
        for component in items:
            if "RECURRENCE-ID" in component:
                continue
            uid = str(component["UID"])
            check(uid in held, "radicale does not hold %s" % uid)
            for day in ("DUE", "DTSTART"):
                if uid in held and day in component:
                    check(day in held[uid] and held[uid].decoded(day) == component.decoded(day),
                          "%s of %s changed on the server" % (day, uid))
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        log.close()


def khal_environment(home):
    """khal configured with one calendar in the temporary folder, made once."""
    config_dir = os.path.join(home, ".config", "khal")
    vdir = os.path.join(home, "calendars", "velkin")
    if not os.path.isdir(config_dir):
        os.makedirs(config_dir)
        os.makedirs(vdir)
        with open(os.path.join(config_dir, "config"), "w") as f:
            f.write("[calendars]\n[[velkin]]\npath = %s\n[locale]\nlocal_timezone = UTC\ndefault_timezone = UTC\n"
                    "timeformat = %%H:%%M\ndateformat = %%Y-%%m-%%d\nlongdateformat = %%Y-%%m-%%d\n"
                    "datetimeformat = %%Y-%%m-%%d %%H:%%M\nlongdatetimeformat = %%Y-%%m-%%d %%H:%%M\n" % vdir)
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                XDG_DATA_HOME=os.path.join(home, ".local", "share"), LANG="C.UTF-8", LC_ALL="C.UTF-8")


def khal_lists_lunar_birthday(home, ics):
    env = khal_environment(home)
    imported = subprocess.run(["khal", "import", "--batch", "-a", "velkin", ics], env=env, capture_output=True,
                              text=True, timeout=120)
    check(imported.returncode == 0, "khal import failed: " + imported.stderr)
    # 2027-09-10 is the tenth day of the eighth lunar month, as was 1990-09-28.
    listed = subprocess.run(["khal", "list", "2027-09-10", "1d"], env=env, capture_output=True, text=True,
                            timeout=120)
    check(listed.returncode == 0, "khal list failed: " + listed.stderr)
    check("妈妈生日" in listed.stdout, "khal does not list the lunar birthday on 2027-09-10:\n" + listed.stdout)
    day_after = subprocess.run(["khal", "list", "2027-09-28", "1d"], env=env, capture_output=True, text=True,
                               timeout=120)
    check("妈妈生日" not in day_after.stdout, "khal lists the lunar birthday on its Gregorian date 2027-09-28")


def timed_task_reads_back(home, calendar):
    """Python's icalendar reads the timed task at 15:00 Shanghai time with its
    alarm ten minutes before its DUE; Velkin reads it back in Berlin, on summer
    time then, at 09:00."""
    todo = [c for c in calendar.walk("VTODO") if str(c.get("SUMMARY")) == "开会"]
    check(len(todo) == 1, "the timed task is not exported once")
    if not todo:
        return
    due = todo[0].decoded("DUE")
    check(due.hour == 15 and due.minute == 0 and due.utcoffset() is not None and
          due.utcoffset().total_seconds() == 8 * 3600, "DUE of the timed task reads %r" % (due,))
    alarms = list(todo[0].walk("VALARM"))
    check(len(alarms) == 1, "the timed task has %d alarms" % len(alarms))
    if alarms:
        trigger = alarms[0].get("TRIGGER")
        check(trigger.dt.total_seconds() == -600 and trigger.params.get("RELATED") == "END",
              "the alarm's trigger reads %r %r" % (trigger.dt, dict(trigger.params)))
    back = os.path.join(home, "berlin.db")
    subprocess.run([VELKIN_ICS, "import", back, os.path.join(home, "velkin.ics")], check=True, capture_output=True,
                   env=dict(os.environ, TZ="Europe/Berlin"))
    db = sqlite3.connect(back)
    row = db.execute("SELECT sDate, sTime, nAlarm FROM vk_schedule WHERE sItem = '开会'").fetchone()
    db.close()
    check(row == ("20270910", "09:00", 10), "the timed task reads back in Berlin as %r" % (row,))


WEEKLY_DAYS = ["2027-09-01", "2027-09-08", "2027-09-22", "2027-09-29", "2027-10-06"]


def weekly_series_reads_back(home, calendar):
    """icalendar reads the series as one VTODO with its RRULE, its EXDATE and
    its override; khal, given it as an event, lists it on the days Velkin
    has; imported again, Velkin keeps the rule."""
    parts = [c for c in calendar.walk("VTODO") if str(c.get("SUMMARY")) == "周会"]
    master = [c for c in parts if "RECURRENCE-ID" not in c]
    overrides = [c for c in parts if "RECURRENCE-ID" in c]
    check(len(master) == 1 and len(overrides) == 1, "the series reads as %d VTODOs" % len(parts))
    if len(master) != 1 or len(overrides) != 1:
        return
    rule = master[0].get("RRULE")
    check(rule.get("FREQ") == ["WEEKLY"] and rule.get("BYDAY") == ["WE"] and rule.get("COUNT") == [6],
          "the RRULE reads %r" % (rule,))
    check(str(master[0].decoded("DTSTART")) == "2027-09-01", "DTSTART reads %r" % master[0].decoded("DTSTART"))
    check(overrides[0].decoded("RECURRENCE-ID").isoformat() == "2027-09-08", "the override stands for another day")
    check(str(overrides[0].get("STATUS")) == "COMPLETED", "the override is not finished")

    # The same recurrence as an event, which khal shows.
    text = "".join(c.to_ical().decode() for c in parts)
    text = text.replace("BEGIN:VTODO", "BEGIN:VEVENT").replace("END:VTODO", "END:VEVENT")
    text = text.replace("DUE;VALUE=DATE:20270908", "DTSTART;VALUE=DATE:20270908")
    event_file = os.path.join(home, "weekly.ics")
    with open(event_file, "w") as f:
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n" + text + "END:VCALENDAR\r\n")
    env = khal_environment(home)
    imported = subprocess.run(["khal", "import", "--batch", "-a", "velkin", event_file], env=env,
                              capture_output=True, text=True, timeout=120)
    check(imported.returncode == 0, "khal import of the series failed: " + imported.stderr)
    listed = subprocess.run(["khal", "list", "--format", "{start-date} {title}", "2027-08-25", "60d"], env=env,
                            capture_output=True, text=True, timeout=120)
    days = sorted(line.split()[0] for line in listed.stdout.splitlines() if "周会" in line)
    check(days == WEEKLY_DAYS, "khal lists the weekly series on %s, Velkin on %s" % (days, WEEKLY_DAYS))

    back = os.path.join(home, "back.db")
    subprocess.run([VELKIN_ICS, "import", back, os.path.join(home, "velkin.ics")], check=True, capture_output=True)
    db = sqlite3.connect(back)
    rows = db.execute("SELECT sDate, sRule FROM vk_schedule WHERE sItem = '周会' AND sRule IS NOT NULL").fetchall()
    gone = db.execute("SELECT count(*) FROM vk_schedule WHERE sSeries IS NOT NULL AND sDate IS NULL").fetchone()
    db.close()
    check(rows == [("20270901", "FREQ=WEEKLY;BYDAY=WE;COUNT=6")], "the series reads back as %r" % (rows,))
    check(gone == (1,), "the deleted occurrence reads back as %r" % (gone,))


def main():
    with tempfile.TemporaryDirectory(prefix="velkin_ics_programs_") as home:
        data, tasks, notes, anniversaries = make_sample(home)
        ics = os.path.join(home, "velkin.ics")
        subprocess.run([VELKIN_ICS, "export", data, ics], check=True, capture_output=True,
                       env=dict(os.environ, TZ="Asia/Shanghai"))

        with open(ics, "rb") as f:
            calendar = icalendar.Calendar.from_ical(f.read())
        items = [c for c in calendar.subcomponents if c.name != "VTIMEZONE"]
        zones = [c for c in calendar.subcomponents if c.name == "VTIMEZONE"]
        check(len(zones) == 1 and str(zones[0].get("TZID")) == "Asia/Shanghai",
              "the export holds the zones %s" % [str(z.get("TZID")) for z in zones])
        kinds = [c.name for c in items]
        # The series' finished occurrence is a VTODO of its own.
        check(kinds.count("VTODO") == tasks + 1, "icalendar reads %d VTODOs" % kinds.count("VTODO"))
        check(kinds.count("VJOURNAL") == notes, "icalendar reads %d VJOURNALs" % kinds.count("VJOURNAL"))
        check(kinds.count("VEVENT") == anniversaries, "icalendar reads %d VEVENTs" % kinds.count("VEVENT"))
        for c in calendar.walk():
            check(not getattr(c, "errors", None), "icalendar found errors in %s: %s" % (c.name, c.errors))
        summaries = [str(c.get("SUMMARY")) for c in items]
        check('引号 "x", 逗号; 分号' in summaries, "the awkward summary reads back changed: %s" % summaries)

        khal_lists_lunar_birthday(home, ics)
        timed_task_reads_back(home, calendar)
        weekly_series_reads_back(home, calendar)
        radicale_takes_every_item(home, items, zones)

    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())

"""velkin_sync and vdirsyncer through one Radicale on 127.0.0.1.

A data file is synced by velkin_sync; vdirsyncer, a second client, copies
the calendars into a folder of files, where the test edits, deletes and
adds items as a phone would, and sends them back; velkin_sync takes them.
Text with , ; \\ new lines, CJK and emoji reads back exactly through both;
a property of another program survives a change made in Velkin; a second
round changes nothing on either side.  Everything lives in a temporary
folder (on /dev/shm where there is one) that is also HOME.

Usage: vdirsyncer_peer.py VELKIN_SYNC VELKIN_ICS
"""

import glob
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

import icalendar

VELKIN_SYNC, VELKIN_ICS = sys.argv[1], sys.argv[2]
HOSTILE = '逗号,分号;反斜杠\\ "引号"\n第二行 🎉'
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL:", message, flush=True)


def start_radicale(home):
    config = os.path.join(home, "radicale.conf")
    with open(config, "w") as f:
        f.write("[server]\nhosts = 127.0.0.1:0\n[auth]\ntype = none\n[rights]\ntype = owner_only\n[web]\ntype = none\n"
                "[logging]\nlevel = info\n[storage]\nfilesystem_folder = %s\n" % os.path.join(home, "collections"))
    server = subprocess.Popen(["/usr/bin/python3", "-m", "radicale", "--config", config], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, env=dict(os.environ, HOME=home), text=True)
    deadline = time.monotonic() + 30
    port = None
    for line in server.stdout:
        match = re.search(r"Listening on '\[127\.0\.0\.1\]:(\d+)'", line)
        if match:
            port = int(match.group(1))
        if "server ready" in line or time.monotonic() > deadline:
            break
    if port is None:
        server.kill()
        raise SystemExit("radicale did not start")
    # Its log goes on being read, so that it never blocks on a full pipe.
    import threading
    threading.Thread(target=lambda: [None for _ in server.stdout], daemon=True).start()
    return server, port


def run(command, env, timeout=120, stdin=None):
    return subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout, input=stdin)


def velkin_sync(data, env, expect_ok=True):
    result = run([VELKIN_SYNC, data], env)
    check((result.returncode == 0) == expect_ok,
          "velkin_sync exit %d:\n%s%s" % (result.returncode, result.stdout, result.stderr))
    return result.stdout.splitlines()[0] if result.stdout else ""


def vdirsyncer(config, env, *args):
    result = run(["vdirsyncer", "-c", config] + list(args), env, stdin="y\n" * 10)
    check(result.returncode == 0, "vdirsyncer %s: %s%s" % (args, result.stdout, result.stderr))
    return result.stdout + result.stderr


def make_data_file(folder, port):
    data = os.path.join(folder, "velkin.db")
    empty = os.path.join(folder, "empty.ics")
    with open(empty, "w") as f:
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\nEND:VCALENDAR\r\n")
    subprocess.run([VELKIN_ICS, "import", data, empty], check=True, capture_output=True)
    db = sqlite3.connect(data)
    db.executemany("INSERT INTO vk_schedule(sDate,lb,sState,sItem,sUid) VALUES (?,?,?,?,?)",
                   [("20270910", "A", "进行中", HOSTILE, "task-hostile"), ("20270910", "D", "已完成", "已完成的", "task-done"),
                    ("20270911", "B", "进行中", "要删的", "task-gone")])
    db.execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem,sTime,nAlarm,sUid) VALUES (?,?,?,?,?,?,?)",
               ("20270912", "B", "进行中", "开会", "15:00", 10, "task-timed"))
    db.execute("INSERT INTO vk_note(sDate,sNote) VALUES (?,?)", ("20270910", HOSTILE.replace("\n", "\r\n")))
    db.execute("INSERT INTO vk_jnr(sDate,sourcebz,txDays,sState,Desc,sUid) VALUES (?,?,?,?,?,?)",
               ("1990-09-28", "2", "07", "开启", "妈妈生日", "anniversary-1"))
    db.commit()
    db.close()
    with open(os.path.join(folder, "vkset.vki"), "w") as f:
        f.write("[option]\r\nsync_url=http://127.0.0.1:%d/\r\nsync_user=velkin\r\n" % port)
    return data


def items(vdir):
    """Every item of the folder: UID -> (path, component)."""
    found = {}
    for path in glob.glob(os.path.join(vdir, "*", "*.ics")):
        with open(path, "rb") as f:
            calendar = icalendar.Calendar.from_ical(f.read())
        for component in calendar.walk():
            if component.name in ("VTODO", "VJOURNAL", "VEVENT"):
                found[str(component["UID"])] = (path, component)
    return found


def rewrite(path, change):
    with open(path, "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    for component in calendar.walk():
        if component.name in ("VTODO", "VJOURNAL", "VEVENT"):
            change(component)
    with open(path, "wb") as f:
        f.write(calendar.to_ical())


def tasks(data):
    db = sqlite3.connect(data)
    rows = dict(db.execute("SELECT sUid, sItem || '|' || sState || '|' || sDate FROM vk_schedule"))
    db.close()
    return rows


def main():
    base = "/dev/shm" if os.path.isdir("/dev/shm") else None
    home = tempfile.mkdtemp(prefix="velkin-vdirsyncer-", dir=base)
    server, port = start_radicale(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"), VELKIN_SYNC_PASSWORD="x",
               DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/velkin-test-bus", QT_QPA_PLATFORM="offscreen")
    try:
        data = make_data_file(home, port)
        check(velkin_sync(data, env) == "上传 6，下载 0，合并 0，冲突 0", "first upload")

        vdir = os.path.join(home, "vdir")
        config = os.path.join(home, "vdirsyncer.conf")
        with open(config, "w") as f:
            f.write('[general]\nstatus_path = "%s/status/"\n[pair p]\na = "srv"\nb = "loc"\ncollections = ["from a"]\n'
                    'conflict_resolution = "a wins"\n[storage srv]\ntype = "caldav"\nurl = "http://127.0.0.1:%d/velkin/"\n'
                    'username = "velkin"\npassword = "x"\nitem_types = ["VTODO", "VJOURNAL", "VEVENT"]\n'
                    '[storage loc]\ntype = "filesystem"\npath = "%s/"\nfileext = ".ics"\n' % (home, port, vdir))
        vdirsyncer(config, env, "discover")
        vdirsyncer(config, env, "sync")
        found = items(vdir)
        check(len(found) == 6, "vdirsyncer holds %d items" % len(found))
        check(str(found["task-hostile"][1]["SUMMARY"]) == HOSTILE, "the hostile summary through Radicale")
        notes = [c for _, c in found.values() if c.name == "VJOURNAL"]
        check(len(notes) == 1 and str(notes[0]["DESCRIPTION"]) == HOSTILE, "the hostile note through Radicale")
        check("X-VELKIN-LUNAR" in found["anniversary-1"][1], "the lunar anniversary keeps its rule")

        # The phone: an edit with a property of its own, a deletion, a new task.
        rewrite(found["task-done"][0], lambda c: (c.__setitem__("SUMMARY", "手机改了"), c.add("X-PHONE-FLAG", "绿")))
        os.remove(found["task-gone"][0])
        new = icalendar.Calendar()
        new.add("prodid", "-//phone//EN")
        new.add("version", "2.0")
        todo = icalendar.Todo()
        todo.add("uid", "phone-1")
        todo.add("summary", "手机新建 " + HOSTILE)
        todo.add("due", __import__("datetime").date(2027, 9, 13))
        new.add_component(todo)
        with open(os.path.join(os.path.dirname(found["task-done"][0]), "phone-1.ics"), "wb") as f:
            f.write(new.to_ical())
        vdirsyncer(config, env, "sync")
        check(velkin_sync(data, env) == "上传 0，下载 3，合并 0，冲突 0", "the phone's changes taken")
        rows = tasks(data)
        check(rows.get("task-done") == "手机改了|已完成|20270910", "edited: %s" % rows.get("task-done"))
        check("task-gone" not in rows, "deleted")
        check(rows.get("phone-1") == "手机新建 " + HOSTILE + "|进行中|20270913", "added: %s" % rows.get("phone-1"))

        # Velkin changes the state: the phone's property stays.
        db = sqlite3.connect(data)
        db.execute("UPDATE vk_schedule SET sState = '进行中' WHERE sUid = 'task-done'")
        db.commit()
        db.close()
        check(velkin_sync(data, env) == "上传 1，下载 0，合并 0，冲突 0", "the change sent")
        vdirsyncer(config, env, "sync")
        component = items(vdir)["task-done"][1]
        check(str(component.get("X-PHONE-FLAG")) == "绿", "the phone's property survives")
        check(str(component.get("STATUS")) == "NEEDS-ACTION" and str(component["SUMMARY"]) == "手机改了",
              "the state changed, the text kept")

        # A second round: nothing to do on either side.
        check(velkin_sync(data, env) == "上传 0，下载 0，合并 0，冲突 0", "a quiet round")
        quiet = vdirsyncer(config, env, "sync")
        check("Copying" not in quiet and "Updating" not in quiet and "Deleting" not in quiet,
              "vdirsyncer changes nothing: %s" % quiet)

        # The server gone: exit code 1 and the reason, nothing lost.
        server.kill()
        server.wait()
        db = sqlite3.connect(data)
        db.execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem,sUid) VALUES ('20270914','A','进行中','离线的','t-off')")
        db.commit()
        db.close()
        result = run([VELKIN_SYNC, data], env)
        check(result.returncode == 1 and result.stderr.startswith("velkin_sync: "), "offline: %s" % result.stderr)
        check("t-off" in tasks(data), "the change waits")
    finally:
        server.kill()
        shutil.rmtree(home, ignore_errors=True)
    if FAILURES:
        raise SystemExit("%d failures" % len(FAILURES))
    print("ok")


if __name__ == "__main__":
    main()

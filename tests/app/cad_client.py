#!/usr/bin/python3
"""The CAD side in Python (python3-dbus): every request of the application
object with its edge cases, a table created, opened, walked and written over
the bus and read back with python3-dbfread, and the point import started
twice.

Usage: cad_client.py <path of korvalis>   (prints "ok" on success)"""
import datetime
import os
import sys
import time

import dbus
import dbfread

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from korvalis_client import INTERFACE, ERROR_PREFIX, create_object, expect, quit_server  # noqa: E402

NO_ARGS = dbus.Array([], signature="v")


def call(obj, member, *args):
    return obj.Invoke(member, dbus.Array(list(args), signature="v"))


def expect_error(what, kind, function):
    try:
        function()
    except dbus.exceptions.DBusException as e:
        expect(what, e.get_dbus_name(), ERROR_PREFIX + kind)
        return e.get_dbus_message()
    raise AssertionError(what + ": no error")


def point_imports():
    """The point-import stand-ins (their program is IMPPOINT) running for this
    test: those with its CIVITECT_HOME. Other tests and other checkouts may run
    their own at the same time."""
    home = ("CIVITECT_HOME=" + os.environ.get("CIVITECT_HOME", "")).encode()
    found = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                argv0 = f.read().split(b"\0")[0]
            if not argv0.endswith(b"/IMPPOINT"):
                continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if home in environment:
            found += 1
    return found


def main():
    program = sys.argv[1]
    home = os.environ["CIVITECT_HOME"]
    bus = dbus.SessionBus()
    name, app = create_object(bus, "Korvalis2000.Application", home)
    deadline = time.time() + 20
    while str(app.Get("APPLICATIONWINDOW")[0]) != "object":
        if time.time() > deadline:
            raise AssertionError("no shell window after 20 s")
        time.sleep(0.1)

    folder = "C:" + os.path.dirname(program).replace("/", "\\") + "\\"
    expect("SYS-PFAD", call(app, "GetSystemInfo", " sys-pfad "), folder.upper().replace("DBK", "SYS"))
    expect("DGM-PFAD", call(app, "GETSYSTEMINFO", "DGM-PFAD"), folder.upper().replace("DBK", "DGM"))
    expect("DBK-PFAD", call(app, "GETSYSTEMINFO", "DBK-PFAD"), folder)
    expect("AKTIVES-PROJEKT", call(app, "GETSYSTEMINFO", "AKTIVES-PROJEKT"), "")
    expect("unknown key", call(app, "GETSYSTEMINFO", "GIBTS"), "")

    call(app, "ShowMessage", "info", "Erste Zeile|Zweite Zeile")
    call(app, "ShowMessage", "HINWEIS", "x")
    expect("COPY", call(app, "Copy", "a|b"), 1)

    expect("OpenWSLCDB", call(app, "OpenWSLCDB"), "1")
    expect("OpenWSLCDB again", call(app, "OpenWSLCDB"), "0")
    expect("CodeWSLCToKrv 12", call(app, "CodeWSLCToKrv", "12"), "")
    expect("CodeWSLCToKrv 121", call(app, "CodeWSLCToKrv", " 121 "), "0113000000")
    expect("GetWSLCField", call(app, "GetWSLCField", "FEHLT", "121"), "")
    expect("GetWSLCDescription", call(app, "GetWSLCDescription", "1211"), "Industrieflächen")
    expect("CloseWSLCDB", call(app, "CloseWSLCDB"), "1")
    expect("CloseWSLCDB again", call(app, "CloseWSLCDB"), "0")
    expect("CodeArcInfoToKrv", call(app, "CodeArcInfoToKrv", "wa"), "0104000000")
    expect("CodeStadtbauToKrv", call(app, "CodeStadtbauToKrv", "1310"), "0113000000")

    table_file = folder + "PYTEST.DBF"
    expect("CreateDB malformed", call(app, "CreateDB", table_file, "NAME-C-20"), 0)
    expect("CreateDB", call(app, "CreateDB", table_file,
                            "NAME-C-20-0;WERT-N-10-2;TAG-D-8-0;OK-L-1-0;TEXT-M-10-0"), 1)
    tag, (service, path) = call(app, "OpenDB", table_file)
    expect("OpenDB", str(tag), "object")
    table = dbus.Interface(bus.get_object(str(service), str(path)), INTERFACE)
    for name_, value, day, ok in (("Nord", 12.5, "24.12.2026", "1"), ("Süd", 3.25, "01.02.2027", "0")):
        expect("APPEND", bool(call(table, "APPEND")), True)
        call(table, "FIELDPUT", "NAME", name_)
        call(table, "FIELDPUT", "WERT", dbus.Double(value))
        call(table, "FIELDPUT", "TAG", day)
        call(table, "FIELDPUT", "OK", ok)
        call(table, "FIELDPUT", "TEXT", "Zeile 1\\nZeile 2")
        expect("COMMIT", bool(call(table, "COMMIT")), True)
    call(table, "GOTOP")
    seen = []
    while not bool(call(table, "EOF")):
        seen.append((str(call(table, "FieldGetTrim", "NAME")), str(call(table, "FIELDGET", "TAG")),
                     str(call(table, "FIELDGET", "OK"))))
        call(table, "SKIP")
    expect("walk", seen, [("Nord", "24.12.2026", "1"), ("Süd", "01.02.2027", "0")])
    expect_error("unknown field", "Exception", lambda: call(table, "FIELDGET", "FEHLT"))
    expect_error("text into a number", "Exception", lambda: call(table, "FIELDPUT", "WERT", "12,5"))
    call(table, "CLOSE")
    table.Release()

    native = os.path.join(os.path.dirname(program), "PYTEST.DBF")
    rows = list(dbfread.DBF(native, encoding="cp1252", lowernames=False))
    expect("dbfread rows", len(rows), 2)
    expect("dbfread NAME", rows[1]["NAME"], "Süd")
    expect("dbfread WERT", rows[0]["WERT"], 12.5)
    expect("dbfread TAG", rows[0]["TAG"], datetime.date(2026, 12, 24))
    expect("dbfread OK", (rows[0]["OK"], rows[1]["OK"]), (True, False))
    expect("dbfread TEXT", rows[0]["TEXT"], "Zeile 1\\nZeile 2")

    expect_error("OpenDB of a missing table", "Exception", lambda: call(app, "OpenDB", folder + "FEHLT.DBF"))

    expect("ImportPointsFromDB", call(app, "ImportPointsFromDB"), 1)
    expect("ImportPointsFromDB again", call(app, "ImportPointsFromDB"), 1)
    expect("running point imports", point_imports(), 1)
    _, points = create_object(bus, "tvpoints.application", home)
    call(points, "QUIT")

    expect("WindowToTop", bool(call(app, "WindowToTop", "Gibt es nicht")), False)

    quit_server(bus, name, app)
    print("ok")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The CAD side in Python (python3-dbus) against a running korvalis with the
demo projects and the stand-in AutoCAD: it opens a project, reaches it as
APPLICATIONWINDOW -> ACTIVEDOCUMENT, creates an area balance, writes twenty
objects (some twice, some handles prefixes of others, some without the
values 1-3), numbers and walks them, reads the table back with
python3-dbfread, checks the refused creations, builds the prototype drawing,
shows the balance box, and moves the active project between two windows.

Usage: balance_client.py <korvalis> <tests folder of the application>
(prints "ok" on success)"""
import fcntl
import os
import sys
import time

import dbus
import dbfread

sys.path.insert(0, sys.argv[2])
from korvalis_client import INTERFACE, create_object, expect, quit_server  # noqa: E402

NIL = dbus.Struct(("nil", dbus.String("", variant_level=1)), signature="sv")


def call(obj, member, *args):
    return obj.Invoke(member, dbus.Array(list(args), signature="v"))


def reference(bus, value, what):
    tag, (service, path) = value
    expect(what, str(tag), "object")
    return dbus.Interface(bus.get_object(str(service), str(path)), INTERFACE)


def native(windows_path):
    """C:\\a\\b -> /a/b (drive C stands for the root)."""
    return windows_path[2:].replace("\\", "/")


def active_document(bus, shell):
    return reference(bus, shell.Get("ACTIVEDOCUMENT"), "ACTIVEDOCUMENT")


def open_project(bus, shell, name, files=None):
    """Opens or brings forward a project until it is the active one (the
    frame activates its windows as the window system tells it, which may
    come late) and, with `files`, AutoCAD's plot styles name its drawings."""
    deadline = time.time() + 20
    while True:
        call(shell, "DATEIPROJEKTBEARBEITEN", name)
        project = active_document(bus, shell)
        if str(project.Get("TESTSTRING")) == "Ich bin das Projekt " + name and (
                files is None or str(files.Get("PRINTERSTYLESHEETPATH")) == str(project.Get("Z_PFAD"))):
            return project
        if time.time() > deadline:
            raise AssertionError("%s did not become the active project (plot styles %s)" % (
                name, files.Get("PRINTERSTYLESHEETPATH") if files else "-"))
        time.sleep(0.2)


def main():
    program = sys.argv[1]
    home = os.environ["CIVITECT_HOME"]
    bus = dbus.SessionBus()
    name, app = create_object(bus, "Korvalis2000.Application", home)
    deadline = time.time() + 30
    while str(app.Get("APPLICATIONWINDOW")[0]) != "object":
        if time.time() > deadline:
            raise AssertionError("no shell window after 30 s")
        time.sleep(0.1)
    shell = reference(bus, app.Get("APPLICATIONWINDOW"), "APPLICATIONWINDOW")
    # the start-up shows the shell window when it is through (AutoCAD started)
    while not bool(shell.Get("visible")):
        if time.time() > deadline:
            raise AssertionError("the start-up did not show the shell window within 30 s")
        time.sleep(0.1)

    first, second = "Bebauungsplan Altstadt Nord", "Gewerbegebiet Müllerstraße"
    project = open_project(bus, shell, first)
    sachdaten = native(str(project.Get("S_PFAD")))

    # -- an area balance of twenty objects
    expect("CREATEDB", call(project, "CREATEDB", "PLAN1", "2", "FL"), "1")
    written = {}  # handle (upper-cased) -> record as it must stand
    profile = {}  # the values 1-3 the demo profile gives a key number
    for i in range(20):
        handle = ["2A", "2A3", "2A31", "1F", "1f0"][i % 5] + ("" if i < 5 else str(i))
        code = "0%d10000000" % (1 + i % 4)
        value = 10.25 * (i + 1)
        if i % 3 == 0:  # values 1 to 3 left out: the profile's
            call(project, "WRITEDB", code, "Objekt %d" % i, value, handle, "Typ", i)
            values = None
        else:
            values = (i, 2 * i, NIL if i % 2 else 0)
            call(project, "WRITEDB", code, "Objekt %d" % i, value, handle, "Typ", i, *values)
        written[handle.upper()] = (code, "Objekt %d" % i, value, handle, values, i)
    # two handles written again, in other letters
    call(project, "WRITEDB", "0110000000", "wieder", 1.5, "2a", "", 0, 1, 2, 3)
    written["2A"] = ("0110000000", "wieder", 1.5, "2a", (1, 2, 3), 0)
    call(project, "WRITEDB", "0999999999", "fehlt im Profil", 2.5, "1F5", "", 0)
    written["1F5"] = ("0999999999", "fehlt im Profil", 2.5, "1F5", (-1, -1, -1), 0)
    expect("NUMDB", call(project, "NUMDB"), len(written))

    # walk the key numbers
    expect("GOTOPDB", call(project, "GOTOPDB"), "1")
    codes = [str(call(project, "FIELDGETDB", "CODE_NR"))]
    while True:
        code = str(call(project, "NEXTCODEDB"))
        if not code:
            break
        codes.append(code)
    expect("key numbers walked", codes, sorted(set(r[0] for r in written.values())))
    call(project, "GOTOPDB")
    numbers = []
    for _ in written:
        numbers.append(int(call(project, "GETLFDNUM")))
        handle = str(call(project, "GETHANDLE"))
        expect("description of " + handle, str(call(project, "FIELDGETDB", "BEZEICHN")), written[handle.upper()][1])
        call(project, "SKIPDB")
    expect("running numbers", numbers, list(range(1, len(written) + 1)))
    expect("GETHANDLE at the end", str(call(project, "GETHANDLE")), "")
    expect("CLOSEDB", call(project, "CLOSEDB"), "1")

    # read it back with dbfread, as another program does
    table = dbfread.DBF(os.path.join(sachdaten, "FL_PLAN1.DBF"), encoding="cp1252")
    expect("fields", table.field_names,
           ["CODE_NR", "BEZEICHN", "FLAECHE", "WERT1", "WERT2", "WERT3", "OBJ_ID", "LFD_NUM", "LFD_NUM2", "TYPUS", "ANZAHL"])
    records = list(table)
    expect("one record per handle", len(records), len(written))
    by_code = {}
    for r in records:
        code, description, value, handle, values, count = written[r["OBJ_ID"].upper()]
        expect("CODE_NR of " + handle, r["CODE_NR"], code)
        expect("BEZEICHN of " + handle, r["BEZEICHN"], description)
        expect("FLAECHE of " + handle, round(r["FLAECHE"], 2), round(value, 2))
        got = (r["WERT1"], r["WERT2"], r["WERT3"])
        if values is None:
            profile.setdefault(code, got)
            expect("values of " + handle + " from the profile", got, profile[code])
        else:
            expect("value 1 of " + handle, got[0], values[0])
            if values[2] == 0:
                expect("value 3 given as 0", got[2], 0)
        by_code.setdefault(code, []).append(r["LFD_NUM"])
    numbers = sorted(n for ns in by_code.values() for n in ns)
    expect("LFD_NUM 1..n", numbers, list(range(1, len(written) + 1)))
    ordered = [max(by_code[c]) for c in sorted(by_code)]
    expect("numbered in key-number order", ordered, sorted(ordered))

    # -- refused creations: the old table stays
    before = open(os.path.join(sachdaten, "FL_PLAN1.DBF"), "rb").read()
    with open(os.path.join(sachdaten, "FL_PLAN1.DBF"), "rb") as held:
        # another program holds the table open (the xBase open-mode lock)
        fcntl.lockf(held, fcntl.LOCK_SH | fcntl.LOCK_NB, 1, 0x7FFFFFFF)
        expect("CREATEDB while held", call(project, "CREATEDB", "PLAN1", "2", "FL"), "0")
        expect("WRITEDB after the failure", call(project, "WRITEDB", "X", "x", 1, "ZZ"), "1")
    expect("CREATEDB of a path", call(project, "CREATEDB", "..\\..\\DBK\\PROJEKTE", "2", "FL"), "0")
    expect("old table intact", open(os.path.join(sachdaten, "FL_PLAN1.DBF"), "rb").read(), before)
    expect("CLOSEDB without a table", call(project, "CLOSEDB"), "0")

    # -- the balance box without a name, the prototype drawing (OK)
    _, acad = create_object(bus, "AutoCAD.Application", home)
    call(acad, "STANDINCLEARJOURNAL")
    expect("SHOWFLBIL", call(project, "SHOWFLBIL", ""), 0)
    expect("CREATETBPROTOTYP", bool(call(project, "CREATETBPROTOTYP")), False)
    gfk = os.path.dirname(os.path.dirname(program)) + "/GFK/"
    inserted = [str(line) for line in call(acad, "STANDINJOURNAL")]
    wanted = []
    for drawing in ("TB_PROTO_LINIEN.DWG", "TB_PROTO_SYMBOLE.DWG"):
        path = ("C:" + gfk).replace("/", "\\").upper() + drawing
        wanted.append('(Command "_insert" "' + path.replace("\\", "\\\\") + '" "0,0,0" 1 1 0 "" "" "" "" "" "") ')
    expect("prototype inserts", inserted, wanted)
    document = reference(bus, acad.Get("ACTIVEDOCUMENT"), "AutoCAD's ACTIVEDOCUMENT")
    blocks = reference(bus, document.Get("BLOCKS"), "BLOCKS")
    expect("blocks inserted", int(blocks.Get("COUNT")), 2)
    expect("drawing saved", bool(document.Get("SAVED")), True)

    # -- two projects: the active project and the plot styles follow
    files = reference(bus, reference(bus, acad.Get("PREFERENCES"), "PREFERENCES").Get("FILES"), "FILES")
    open_project(bus, shell, second)
    open_project(bus, shell, first, files)
    open_project(bus, shell, second, files)
    acad.Put("VISIBLE", True)
    projects = reference(bus, shell.Get("OPENPROJECTS"), "OPENPROJECTS")
    # After a close no project is active until one is activated: each is
    # brought forward before it is closed.
    for left, name in ((1, second), (0, first)):
        open_project(bus, shell, name, files)
        call(shell, "CLOSEPROJEKT")
        deadline = time.time() + 20
        while int(call(projects, "Count")) != left:
            if time.time() > deadline:
                raise AssertionError("CLOSEPROJEKT closed nothing")
            time.sleep(0.1)
        expect("AutoCAD visible with %d project(s) open" % left, bool(acad.Get("VISIBLE")), left > 0)
    expect("no active project", str(shell.Get("ACTIVEDOCUMENTNAME")), "")
    quit_server(bus, name, app)
    print("ok")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The CAD side in Python (python3-dbus) against a running korvalis with the
demo projects and the stand-in AutoCAD: it measures a drawing of the
project "Bebauungsplan Altstadt Nord" into an area, a length and a quantity
table (written out of key order, as a drawing is walked), shows the balance
window and the object list, looks at them through the project window
(BALANCEWINDOW, OBJECTLIST), hides and shows the balance again, and asks for
a balance whose tables hold no record.

Usage: balancewindow_client.py <korvalis> <tests folder of the application>
(prints "ok" on success)"""
import os
import sys
import time

import dbus

sys.path.insert(0, sys.argv[2])
from korvalis_client import create_object, expect, quit_server  # noqa: E402
from balance_client import call, open_project, reference  # noqa: E402

# key number, designation, measured value, handle, type, number, values 1-3
AREAS = [("0901000000", "Grünflächen", 2810.0, "2A2", "", 0, 1, 5, 0),
         ("0104000000", "Allgemeine Wohngebiete (WA)", 6240.5, "2A1", "", 0, 3, 2, 0),
         ("0104000000", "Allgemeine Wohngebiete (WA)", 4125.75, "2A3", "", 0, 3, 2, 0)]
LINES = [("1612000000", "Hecke", 96.5, "3B2", "", 0, 0, 3, 0),
         ("0308000000", "Baugrenze", 184.3, "3B1", "", 0, 0, 0, 0)]
QUANTITIES = [("1601000000", "Laubbaum", 1, "4C1", "", 0, 0, 4, 0),
              ("0301000000", "Offene Bauweise", 1, "4C2", "Einzelhaus", 2, 0, 0, 0)]


def wait_for(what, condition, seconds=20):
    deadline = time.time() + seconds
    while not condition():
        if time.time() > deadline:
            raise AssertionError("waited %d s for %s" % (seconds, what))
        time.sleep(0.1)


def is_object(value):
    return str(value[0]) == "object"


def fill(project, name, kind, records):
    expect("CREATEDB " + kind, call(project, "CREATEDB", name, "2", kind), "1")
    for record in records:
        expect("WRITEDB", call(project, "WRITEDB", *record), "1")
    expect("NUMDB " + kind, int(call(project, "NUMDB")), len(records))
    expect("CLOSEDB", call(project, "CLOSEDB"), "1")


def main():
    home = os.environ["CIVITECT_HOME"]
    bus = dbus.SessionBus()
    name, app = create_object(bus, "Korvalis2000.Application", home)
    wait_for("the shell window", lambda: is_object(app.Get("APPLICATIONWINDOW")), 30)
    shell = reference(bus, app.Get("APPLICATIONWINDOW"), "APPLICATIONWINDOW")
    wait_for("the start-up to show the shell window", lambda: bool(shell.Get("visible")), 30)
    project = open_project(bus, shell, "Bebauungsplan Altstadt Nord")

    fill(project, "VORENTWURF", "FL", AREAS)
    fill(project, "VORENTWURF", "LI", LINES)
    fill(project, "VORENTWURF", "ME", QUANTITIES)

    # -- the balance window, on top, its tabs in order, the first selected
    call(project, "SHOWFLBIL", "VORENTWURF")
    wait_for("BALANCEWINDOW", lambda: is_object(project.Get("BALANCEWINDOW")))
    window = reference(bus, project.Get("BALANCEWINDOW"), "BALANCEWINDOW")
    expect("caption", str(window.Get("windowTitle")), "Bilanz")
    expect("on top", bool(window.Get("ONTOP")), True)
    expect("shown", bool(window.Get("visible")), True)
    expect("LFLBILOPEN", bool(app.Get("LFLBILOPEN")), True)
    tabs = reference(bus, window.Get("TABFLBIL"), "TABFLBIL")
    expect("tabs", [str(t) for t in tabs.Get("ANAMESYM")], ["TREE", "FORM", "LINIE", "MENGE"])
    expect("selected tab", int(tabs.Get("currentIndex")), 0)
    expect("DATEINAME", str(window.Get("DATEINAME")).upper().endswith("\\FL_VORENTWURF.DBF"), True)

    call(project, "HIDEFLBIL")
    expect("hidden", bool(window.Get("visible")), False)
    call(project, "REFRESHFLBIL")
    expect("shown again", bool(window.Get("visible")), True)

    # -- the object list with its groups and objects
    call(project, "SHOWOBJLIST", "VORENTWURF")
    wait_for("OBJECTLIST", lambda: is_object(project.Get("OBJECTLIST")))
    objects = reference(bus, project.Get("OBJECTLIST"), "OBJECTLIST")
    expect("object list caption", str(objects.Get("windowTitle")), "Civitect-Objekte")
    expect("object list shown", bool(objects.Get("VISIBLE")), True)
    for group, text in (("CVNTROOT", "Civitect-Objekte"), ("FLAECHEN", "Flächen"), ("LINIEN", "Linien"),
                        ("PUNKTE", "Punkte")):
        expect("item " + group, str(call(objects, "ITEMTEXT", group)), text)
    expect("an area", str(call(objects, "ITEMTEXT", "01040000002A1")), "0104000000 Allgemeine Wohngebiete (WA) (6240.50m²)")
    expect("a line", str(call(objects, "ITEMTEXT", "16120000003B2")), "1612000000 Hecke (96.50m)")
    expect("a point", str(call(objects, "ITEMTEXT", "03010000004C2")), "0301000000 Offene Bauweise")

    # -- a balance without records: the box, and the flag is down again
    for kind in ("FL", "ME"):
        expect("CREATEDB " + kind, call(project, "CREATEDB", "LEER", "0", kind), "1")
    call(project, "CLOSEDB")
    call(project, "SHOWFLBIL", "LEER")
    wait_for("the empty balance's window to go", lambda: not is_object(project.Get("BALANCEWINDOW")))
    expect("LFLBILOPEN after the empty balance", bool(app.Get("LFLBILOPEN")), False)

    quit_server(bus, name, app)
    print("ok")


if __name__ == "__main__":
    main()

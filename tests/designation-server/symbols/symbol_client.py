#!/usr/bin/python3
"""The CAD side's two dialog requests of the designation server in Python
(python3-dbus): NEWCODE three times (the planner answers OK, Cancel and the
close box), CV_USERLIB twice (the planner goes to "&Neu...", closes the
new-symbol dialog by its close box and cancels the library; then inserts a
symbol), and NEWCODE without a profile table. The server was registered by
the test; this client starts it and ends it with QUIT.

Usage: symbol_client.py <path of the server>   (prints "ok" on success)"""
import os
import sys

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app"))
from korvalis_client import create_object, expect, quit_server  # noqa: E402


def call(obj, member, *args):
    return obj.Invoke(member, dbus.Array(list(args), signature="v"), timeout=120)


def main():
    home = os.environ["CIVITECT_HOME"]
    bus = dbus.SessionBus()
    name, srv = create_object(bus, "CVFSServ.Application", home)

    expect("NEWCODE, OK", call(srv, "NewCode", "16"), 1)
    expect("NEWCODE, Abbrechen", call(srv, "NEWCODE", "16"), 2)
    expect("NEWCODE, close box", call(srv, "NEWCODE", "16"), 2)

    # The library answers with the server object once it has closed.
    tag, _ = call(srv, "CV_USERLIB", "16", 25, 10, "Größe", "Punktsymbole")
    expect("CV_USERLIB after the new-symbol dialog's close box", str(tag), "object")
    tag, _ = call(srv, "Cv_UserLib", "16", 25, 10, dbus.String(""), dbus.String(""))
    expect("CV_USERLIB with an insert", str(tag), "object")

    call(srv, "CLOSESERVER")
    expect("NEWCODE without a profile table", call(srv, "NEWCODE", "16"), 0)

    quit_server(bus, name, srv)
    print("ok")


if __name__ == "__main__":
    main()

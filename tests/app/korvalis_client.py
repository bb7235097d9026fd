#!/usr/bin/python3
"""An automation client written in Python (python3-dbus), as the CAD side may
be: it binds "Korvalis2000.Application" by its ProgID through the registry of
CIVITECT_HOME, starts the server with its LocalServer32 command when none
runs, reads and assigns properties, checks the error objects, and ends the
server with QUIT.

Usage: korvalis_client.py <path of korvalis>   (prints "ok" on success)
"""
import hashlib
import os
import subprocess
import sys
import time

import dbus

INTERFACE = "org.civitect.Automation"
ERROR_PREFIX = "org.civitect.Automation.Error."


def unquote(text):
    """The text of a quoted regedit value ("a\\\\b" -> a\\b)."""
    if not (text.startswith('"') and text.endswith('"')):
        return text
    out, escaped = [], False
    for c in text[1:-1]:
        if escaped or c != "\\":
            out.append(c)
            escaped = False
        else:
            escaped = True
    return "".join(out)


def classes_root(home):
    """HKEY_CLASSES_ROOT as {lower-case key: default value or None}."""
    path = os.path.join(home, "config", "registry", "HKEY_LOCAL_MACHINE.reg")
    prefix = "hkey_local_machine\\software\\classes\\"
    keys, current = {}, None
    with open(path, encoding="utf-8-sig") as hive:
        for line in hive:
            line = line.rstrip("\r\n")
            if line.startswith("[") and line.endswith("]"):
                name = line[1:-1].lower()
                current = name[len(prefix):] if name.startswith(prefix) else None
                if current is not None:
                    keys.setdefault(current, None)
            elif current is not None and line.startswith("@="):
                keys[current] = unquote(line[2:])
    return keys


def class_id(keys, prog_id):
    prog_id = prog_id.lower()
    cur_ver = keys.get(prog_id + "\\curver")
    if cur_ver and (cur_ver.lower() + "\\clsid") in keys:
        prog_id = cur_ver.lower()
    return keys[prog_id + "\\clsid"]


def bus_name(clsid, home):
    name = "org.civitect.Automation.CLSID_" + "".join(c for c in clsid if c.isalnum()).upper()
    if home:
        digest = hashlib.sha1(os.path.normpath(os.path.abspath(home)).encode("utf-8")).hexdigest()
        name += ".H" + digest[:12]
    return name


def create_object(bus, prog_id, home):
    keys = classes_root(home)
    clsid = class_id(keys, prog_id)
    name = bus_name(clsid, home)
    if not bus.name_has_owner(name):
        command = keys["clsid\\" + clsid.lower() + "\\localserver32"]
        at = command.lower().index(" /automation")
        subprocess.Popen([command[:at], "/Automation"], start_new_session=True,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while not bus.name_has_owner(name):
            if time.time() > deadline:
                raise RuntimeError("server did not come up: " + name)
            time.sleep(0.05)
    return name, dbus.Interface(bus.get_object(name, "/"), INTERFACE)


def expect(what, got, wanted):
    if got != wanted:
        raise AssertionError("%s: got %r, wanted %r" % (what, got, wanted))


def expect_error(what, kind, call):
    try:
        call()
    except dbus.exceptions.DBusException as e:
        expect(what + " error name", e.get_dbus_name(), ERROR_PREFIX + kind)
        # A blocking call of dbus-python keeps the description only; the
        # sub-system and code that follow it in the reply are not surfaced.
        if not e.get_dbus_message():
            raise AssertionError(what + ": error without description")
        return
    raise AssertionError(what + ": no error")


def quit_server(bus, name, app):
    """Ends the server with QUIT and waits until it has left the bus."""
    app.Invoke("QUIT", dbus.Array([], signature="v"))
    deadline = time.time() + 15
    while bus.name_has_owner(name):
        if time.time() > deadline:
            raise AssertionError("the server did not end after QUIT")
        time.sleep(0.05)


def main():
    program = sys.argv[1]
    home = os.environ["CIVITECT_HOME"]
    bus = dbus.SessionBus()
    name, app = create_object(bus, "korvalis2000.APPLICATION", home)

    full_name = "C:" + program.replace("/", "\\")
    folder = full_name[: full_name.rindex("\\") + 1]
    expect("NAME", app.Get("name"), "Korvalis2000-ActiveXServer")
    expect("FULLNAME", app.Get("FULLNAME"), full_name)
    expect("FULLNAMEDIRECTORY", app.Get("FullNameDirectory"), folder)
    expect("INTERACTIVE", bool(app.Get("INTERACTIVE")), False)
    expect("DEFAULTFILEPATH", app.Get("DEFAULTFILEPATH"), folder)
    expect("DEFAULTFILEPATH assign", app.Put("DEFAULTFILEPATH", "D:\\Pläne  "), "D:\\Pläne\\")
    nil = dbus.Struct(("nil", dbus.String("", variant_level=1)), signature="sv")
    expect("DEFAULTFILEPATH assign NIL", app.Put("DEFAULTFILEPATH", nil), "D:\\Pläne\\")
    # the start-up creates the shell window; the object answers between its
    # steps (the waits here stay within the test's own wait for this client)
    deadline = time.time() + 20
    window = app.Get("APPLICATIONWINDOW")
    while str(window[0]) != "object" and time.time() < deadline:
        time.sleep(0.1)
        window = app.Get("APPLICATIONWINDOW")
    expect("APPLICATIONWINDOW", str(window[0]), "object")
    expect("VISIBLE assign", bool(app.Put("VISIBLE", True)), True)
    tag, (service, path) = app.Get("APPLICATION")
    expect("APPLICATION", (str(tag), str(service), str(path)), ("object", name, "/"))

    tag, (service, path) = app.Invoke("comcomponent", dbus.Array([], signature="v"))
    expect("COMCOMPONENT", str(tag), "object")
    component = dbus.Interface(bus.get_object(str(service), str(path)), INTERFACE)
    expect("COMCOMPONENT.LOCKED", bool(component.Get("LOCKED")), False)
    component.Release()

    expect_error("unknown member", "UnknownMember", lambda: app.Get("GIBTESNICHT"))
    expect_error("internal method", "UnknownMember",
                 lambda: app.Invoke("REGISTERCOMPONENT", dbus.Array([], signature="v")))
    expect_error("read-only property", "ReadOnly", lambda: app.Put("NAME", "x"))
    expect_error("argument to QUIT", "BadArgumentCount",
                 lambda: app.Invoke("QUIT", dbus.Array([1], signature="v")))

    quit_server(bus, name, app)
    print("ok")


if __name__ == "__main__":
    main()

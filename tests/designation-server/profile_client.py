#!/usr/bin/python3
"""The CAD side and the Topobase export in Python (python3-dbus): the
look-ups of the designation server on the demo profile, the code
translations, a table opened by name and worked over the bus, deleting an
object while another client holds its lock, and the requests without a
table. The server was registered by the test; this client starts it and
ends it with QUIT.

Usage: profile_client.py <path of CVFSServ>   (prints "ok" on success)"""
import os
import sys

import dbfread
import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
from korvalis_client import ERROR_PREFIX, create_object, expect, quit_server  # noqa: E402


def call(obj, member, *args):
    return obj.Invoke(member, dbus.Array(list(args), signature="v"))


def strs(value):
    """A nested reply as plain Python values."""
    if isinstance(value, (list, dbus.Array)):
        return [strs(v) for v in value]
    if isinstance(value, dbus.String):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int32, dbus.Int64, dbus.Int16, dbus.UInt32)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return value


def main():
    program = sys.argv[1]
    home = os.environ["CIVITECT_HOME"]
    folder = os.path.dirname(program)
    bus = dbus.SessionBus()
    name, srv = create_object(bus, "CVFSServ.Application", home)

    # The code table before its first use: "0" and the message.
    expect("Code_14 before any translation", srv.Get("Code_14"), "0")
    expect("its message", srv.Get("ERRORMESSAGE"), "Schlüsselnummer-Update nicht möglich, Datenbank noch nicht geöffnet!")

    # A table opened by name: the profile table itself, worked over the bus.
    profile = [f for f in os.listdir(folder) if f.upper().startswith("CVNT") and f.upper().endswith(".DBF")]
    expect("one profile table", len(profile), 1)
    table_name = profile[0][:-4]
    path = srv.Get("WORKDIR") + table_name
    tag, (service, object_path) = call(srv, "OpenDB", path)
    expect("OpenDB", str(tag), "object")
    tbl = dbus.Interface(bus.get_object(str(service), str(object_path)), "org.civitect.Automation")
    expect("APPEND", call(tbl, "APPEND"), True)
    call(tbl, "FIELDPUT", "CODE_NR", "99AB000000")
    call(tbl, "FIELDPUT", "ALT_CODE", "98XY000000")
    call(tbl, "FIELDPUT", "TYPUS", "Testobjekt")
    call(tbl, "FIELDPUT", "FLAECHE", 1)
    expect("COMMIT", call(tbl, "COMMIT"), True)
    call(tbl, "UNLOCK")

    records = [r for r in dbfread.DBF(os.path.join(folder, profile[0]), encoding="cp1252") if r["CODE_NR"].strip()]
    keys = sorted(r["CODE_NR"].strip().upper() for r in records)
    leitung = [r["CODE_NR"].strip() for r in sorted(records, key=lambda r: r["CODE_NR"].upper())
               if r["L_N_NAM"].strip().upper() == "BN-LEITUNG"]
    if len(leitung) < 2:
        raise AssertionError("the demo profile has fewer than two objects on bn-leitung: %r" % leitung)

    # SEEK and FIELDGET: a table of cases.
    for key, soft, found, code_after in [
            (" 0101000000 ", None, "1", "0101000000"),       # blanks around it
            ("99ab000000", None, "1", "99AB000000"),          # small letters
            ("01", None, "0", "0100000000"),                  # the beginning of a key: soft, next key
            ("01", False, "0", ""),                           # the same without soft seek: at the end
            ("0199000000", None, "0", "0200000000"),          # missing: the next greater key
            ("0803000000", True, "1", "0803000000")]:
        args = [key] if soft is None else [key, dbus.Boolean(soft)]
        expect("SEEK %r" % key, call(srv, "Seek", *args), found)
        expect("ERRORMESSAGE after SEEK %r" % key, srv.Get("ERRORMESSAGE"), "")
        expect("CODE_NR after SEEK %r" % key, call(srv, "FieldGet", "CODE_NR"), code_after)
    expect("SEEK of the empty key", call(srv, "SEEK", "  "), "0")
    expect("its message", srv.Get("ERRORMESSAGE"), "Leerer Suchstring")
    expect("the pointer stays", call(srv, "FIELDGET", "code_nr"), "0803000000")
    expect("a number with decimals", call(srv, "FIELDGET", "RSFP1BREIT"), "0.25")
    expect("a whole number", call(srv, "FIELDGET", "FLAECHE"), "2")
    expect("FIELDGET message", srv.Get("ERRORMESSAGE"), "fieldget successful")
    expect("a missing field", call(srv, "FIELDGET", "GIBTSNICHT"), "")
    expect("its message", srv.Get("ERRORMESSAGE"), "Feld nicht vorhanden")
    expect("SEEK 0101000000", call(srv, "SEEK", "0101000000"), "1")
    law = [r for r in records if r["CODE_NR"].strip() == "0101000000"][0]["LEGSATZUNG"]
    lines = law.split("\r\n")
    expect("the demo memo has two lines", len(lines), 2)
    expect("a memo of two lines", call(srv, "FIELDGET", "LEGSATZUNG"), "\\P".join(lines).strip())

    # SEEKALTCODE: whole previous key numbers only; CODE_NR stays controlling.
    expect("SEEKALTCODE", call(srv, "SeekAltCode", " 98xy000000 "), "1")
    expect("its record", call(srv, "FIELDGET", "CODE_NR"), "99AB000000")
    expect("SEEKALTCODE of a beginning", call(srv, "SEEKALTCODE", "09"), "0")
    expect("its message", srv.Get("ERRORMESSAGE"), "09 nicht in DB gefunden")
    expect("SEEKALTCODE empty", call(srv, "SEEKALTCODE", ""), "0")
    expect("CODE_NR controls again", call(srv, "SEEK", "0101000000"), "1")

    # GETKEYS compares whole values without case; OVQUERY values' beginnings.
    expect("GETKEYS", call(srv, "GetKeys", "L_N_NAM", "bn-leitung", ";"), "".join(k + ";" for k in leitung))
    expect("GETKEYS default separator", call(srv, "GETKEYS", "L_N_NAM", "BN-LEITUNG"), "".join(k + "#" for k in leitung))
    expect("GETKEYS of a beginning", call(srv, "GETKEYS", "L_N_NAM", "bn-leit", ";"), "")
    expect("GETKEYS of a missing field", call(srv, "GETKEYS", "FEHLT", "x", ";"), "")
    expect("the pointer is back", call(srv, "FIELDGET", "CODE_NR"), "0101000000")
    rows = strs(call(srv, "OVQUERY", dbus.Array(["CODE_NR", "FLAECHE"], signature="v"), "L_N_NAM", "bn-leit"))
    kinds = {r["CODE_NR"].strip(): int(r["FLAECHE"] or 0) for r in records}
    expect("OVQUERY of a beginning", [[r[0].strip(), r[1]] for r in rows], [[k, kinds[k]] for k in leitung])
    rows = strs(call(srv, "OVQUERY", dbus.Array(["CODE_NR"], signature="v"), "CODE_NR", "*"))
    expect("OVQUERY * in key order", [r[0].strip().upper() for r in rows], keys)
    rows = strs(call(srv, "OVQUERY", dbus.Array(["TYPUS"], signature="v"), "CODE_NR",
                     dbus.Array(["0803", "08030"], signature="v")))
    expect("OVQUERY: a record once", len(rows), 1)
    rows = strs(call(srv, "OVQUERY", dbus.Array(["TYPUS"], signature="v"), "L_N_NAM", "BN-LEIT"))
    expect("OVQUERY: case counts", rows, [])
    expect("the pointer is back after OVQUERY", call(srv, "FIELDGET", "CODE_NR"), "0101000000")

    # DELETECODE: refused while another client holds the lock, then done,
    # written and unlocked.
    expect("client SEEK", call(tbl, "SEEK", "99AB000000"), True)
    recno = call(tbl, "RECNO")
    expect("client RLOCK", call(tbl, "RLOCK"), True)
    expect("DELETECODE of a locked object", call(srv, "DeleteCode", "99ab000000"), 0)
    call(tbl, "UNLOCK")
    expect("DELETECODE", call(srv, "DELETECODE", " 99ab000000"), 1)
    expect("the lock was given back", call(tbl, "RLOCK", recno), True)
    call(tbl, "UNLOCK")
    expect("SEEK of the deleted object", call(srv, "SEEK", "99AB000000"), "0")
    expect("DELETECODE again", call(srv, "DELETECODE", "99AB000000"), 0)
    expect("DELETECODE of a beginning", call(srv, "DELETECODE", "01"), 0)
    expect("DELETECODE of nothing", call(srv, "DELETECODE", ""), 0)
    deleted = [r for r in dbfread.DBF(os.path.join(folder, profile[0]), encoding="cp1252", ignore_missing_memofile=True)
               if r["CODE_NR"].strip() == "99AB000000"]
    expect("the deletion is written", deleted, [])
    tbl.Release()
    del tbl

    # A table that does not open is an error object.
    try:
        call(srv, "OPENDB", path + "_FEHLT")
        raise AssertionError("OPENDB of a missing table: no error")
    except dbus.exceptions.DBusException as e:
        expect("OPENDB error", e.get_dbus_name(), ERROR_PREFIX + "Exception")

    # The code translation table.
    for request, code, result in [
            ("Code14ToKrv", " 01010 ", "0101000000"),
            ("CODE14TOKRV", " Ltg-Frei ", "0803000000"),
            ("Code14ToKrv", "0101", ""),          # the beginning of "01010"
            ("CodeKrvTo14", "0113000000", "01130"),
            ("CODEKRVTO14", "01130000", ""),
            ("Search_Code_14", "ltg-abw", "ltg-abw"),
            ("Search_Code_Krv", "0200000000 ", "0200000000")]:
        expect("%s %r" % (request, code), call(srv, request, code), result)
    expect("CODE_14 after the search", srv.Get("CODE_14"), "0200")
    expect("Search_Code_14", call(srv, "Search_Code_14", "01140"), "01140")
    expect("CODE_KRV after the search", srv.Get("CODE_KRV"), "0114000000")

    # NOTIFY, SHOWSERVER, CLOSESERVER and the requests on a closed table.
    expect("NOTIFY answers the server object", str(call(srv, "NOTIFY", 10)[0]), "object")
    call(srv, "SHOWSERVER")
    expect("CLOSESERVER", call(srv, "CloseServer"), True)
    expect("SEEK on the closed table", call(srv, "SEEK", "0101000000"), "0")
    expect("its message", srv.Get("ERRORMESSAGE"), "Keine Objekttabelle geöffnet")
    expect("FIELDGET on the closed table", call(srv, "FIELDGET", "CODE_NR"), "")
    expect("GETKEYS on the closed table", call(srv, "GETKEYS", "CODE_NR", "0101000000"), "")
    expect("OVQUERY on the closed table", strs(call(srv, "OVQUERY", dbus.Array(["CODE_NR"], signature="v"), "CODE_NR", "*")), [])
    expect("DELETECODE on the closed table", call(srv, "DELETECODE", "0101000000"), 0)
    call(srv, "OpenServer", "irgendein Name")
    expect("SEEK after OPENSERVER", call(srv, "SEEK", "0101000000"), "1")

    # Messages and a text file.
    call(srv, "ShowMessage", " info ", "Erste Zeile|Zweite Zeile")
    srv.Put("COWNERVERSION", "6.0")
    call(srv, "SHOWMESSAGE", "CVNT_INFO", "unbenutzt")
    call(srv, "SHOWMESSAGE", "Hinweis", "x")
    text_file = os.path.join(folder, "zwei zeilen.txt")
    with open(text_file, "wb") as f:
        f.write("Erste Zeile\r\nmit Wörtern\tund\x00Ende\n".encode("cp1252"))
    expect("CV_FILEREAD", call(srv, "CV_FileRead", text_file), "ErsteZeilemitWörternund\u00ffEnde")
    expect("CV_FILEREAD of a missing file", call(srv, "CV_FILEREAD", text_file + ".fehlt"), "")

    quit_server(bus, name, srv)
    print("ok")


if __name__ == "__main__":
    main()

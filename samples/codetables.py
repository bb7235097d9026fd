#!/usr/bin/python3
"""Writes the demo's code tables into samples/workdir/DBK: foreign codes of
other planning systems with the key numbers of the demo object profile.
NUTZZORD.DBF: ArcInfo land-use codes, STADTBAU.DBF: Stadtbau codes,
WSLC.DBF: land-cover codes with description and specification.
CV_CODE.DBF: the key numbers of the demo profile (CODE_KRV) beside those of
the older numbering (CODE_14) for the designation server's translations; its
index is made by the server on first use.
Run it again after changing the lists; the files are kept in the repository."""
import datetime
import os
import struct
import sys

def write_dbf(path, fields, rows):
    record_length = 1 + sum(length for _, length in fields)
    header_length = 32 + 32 * len(fields) + 1
    today = datetime.date.today()
    with open(path, "wb") as out:
        out.write(struct.pack("<BBBBIHH20x", 0x03, today.year - 1900, today.month, today.day,
                              len(rows), header_length, record_length))
        for name, length in fields:
            out.write(struct.pack("<11sc4xBB14x", name.encode("ascii"), b"C", length, 0))
        out.write(b"\r")
        for row in rows:
            out.write(b" ")
            for (name, length), value in zip(fields, row):
                out.write(value.encode("cp1252")[:length].ljust(length, b" "))
        out.write(b"\x1a")

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "workdir", "DBK")
write_dbf(os.path.join(folder, "NUTZZORD.DBF"),
          [("ARC_CODE", 12), ("CODE_NR", 10), ("BESCHR", 60)],
          [("W", "0101000000", "Wohnbaufläche"),
           ("WS", "0102000000", "Kleinsiedlungsgebiet"),
           ("WR", "0103000000", "Reines Wohngebiet"),
           ("WA", "0104000000", "Allgemeines Wohngebiet"),
           ("WB", "0105000000", "Besonderes Wohngebiet"),
           ("M", "0106000000", "Gemischte Baufläche"),
           ("MD", "0107000000", "Dorfgebiet"),
           ("MI", "0109000000", "Mischgebiet"),
           ("MK", "0111000000", "Kerngebiet"),
           ("GE", "0113000000", "Gewerbegebiet"),
           ("GI", "0114000000", "Industriegebiet"),
           ("SO", "0117000000", "Sonstiges Sondergebiet")])
write_dbf(os.path.join(folder, "STADTBAU.DBF"),
          [("SB_CODE", 12), ("CODE_NR", 10), ("BESCHR", 60)],
          [("1100", "0101000000", "Wohnbauflächen"),
           ("1110", "0102000000", "Kleinsiedlungsgebiete"),
           ("1120", "0103000000", "Reine Wohngebiete"),
           ("1130", "0104000000", "Allgemeine Wohngebiete"),
           ("1200", "0106000000", "Gemischte Bauflächen"),
           ("1210", "0107000000", "Dorfgebiete"),
           ("1220", "0109000000", "Mischgebiete"),
           ("1230", "0111000000", "Kerngebiete"),
           ("1300", "0112000000", "Gewerbliche Bauflächen"),
           ("1310", "0113000000", "Gewerbegebiete"),
           ("1320", "0114000000", "Industriegebiete")])
write_dbf(os.path.join(folder, "WSLC.DBF"),
          [("WSLC_CODE", 12), ("CODE_NR", 10), ("DESCRIPT", 80), ("SPECIFY", 80)],
          [("111", "0104000000", "Durchgängig städtische Prägung", "Wohnen, überwiegend geschlossene Bebauung"),
           ("112", "0106000000", "Nicht durchgängig städtische Prägung", "Wohnen und Mischnutzung, offene Bebauung"),
           ("121", "0113000000", "Industrie- und Gewerbeflächen", "Gewerbe, öffentliche Einrichtungen"),
           ("1211", "0114000000", "Industrieflächen", "Produzierendes Gewerbe"),
           ("122", "0112000000", "Straßen- und Eisenbahnnetze", "Verkehrsflächen mit Begleitgrün"),
           ("141", "0117000000", "Städtische Grünflächen", "Parks und Friedhöfe"),
           ("142", "0116000000", "Sport- und Freizeitanlagen", "Erholung")])
write_dbf(os.path.join(folder, "CV_CODE.DBF"),
          [("CODE_KRV", 10), ("CODE_14", 10)],
          [("0100000000", "0100"),
           ("0101000000", "01010"),
           ("0102000000", "01020"),
           ("0103000000", "01030"),
           ("0104000000", "01040"),
           ("0106000000", "01060"),
           ("0109000000", "01090"),
           ("0113000000", "01130"),
           ("0114000000", "01140"),
           ("0200000000", "0200"),
           ("0803000000", "ltg-frei"),
           ("0804000000", "ltg-abw")])

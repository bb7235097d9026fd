#!/usr/bin/python3
"""Compares the records of two DBF tables field by field, memos included,
with python3-dbfread. Usage: compare_dbf.py TABLE_A TABLE_B [--empty-memos]
With --empty-memos the memo fields of B must be empty instead.
Prints the first difference and exits 1; exits 0 when the tables agree."""
import sys
from dbfread import DBF

def load(path):
    table = DBF(path, load=True, char_decode_errors="strict", encoding="cp1252")
    return table.field_names, [dict(r) for r in table.records], {f.name for f in table.fields if f.type == "M"}

a_names, a_rows, memos = load(sys.argv[1])
b_names, b_rows, _ = load(sys.argv[2])
empty = "--empty-memos" in sys.argv
if a_names != b_names:
    sys.exit(f"fields differ: {a_names} / {b_names}")
if len(a_rows) != len(b_rows):
    sys.exit(f"record counts differ: {len(a_rows)} / {len(b_rows)}")
filled = 0
for n, (a, b) in enumerate(zip(a_rows, b_rows), 1):
    for name in a_names:
        want = ("" if empty else a[name]) if name in memos else a[name]
        got = b[name] or "" if name in memos else b[name]
        if name in memos and a[name]:
            filled += 1
        if (want or "") != (got or "") if name in memos else want != got:
            sys.exit(f"record {n} field {name}: {a[name]!r} / {b[name]!r}")
print(f"{len(a_rows)} records, {filled} memos agree")

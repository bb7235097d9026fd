#!/usr/bin/python3
"""Writes a ZIP archive that states what it is told, true or not, as another
program (or a hostile sender) could write it: the layout of the public ZIP
format (local headers, central directory, ZIP64 extra field, end record).

Usage: craftzip.py <archive> <entry>...
An entry is a comma-separated list of key=value:
  name=A.DBF          its name
  data=zeros:N        N zero bytes (also text:ABC, file:/path)
  stated=N            the uncompressed size the headers state (default: true)
  method=deflated     or stored
  missing             the central directory points beyond the file's end
A stated size from 4 GiB on is written as ZIP64."""
import struct
import sys
import zlib

ZIP64_LIMIT = 0xFFFFFFFF


def payload(spec):
    kind, _, value = spec.partition(":")
    if kind == "zeros":
        return bytes(int(value))
    if kind == "text":
        return value.encode()
    if kind == "file":
        with open(value, "rb") as f:
            return f.read()
    raise SystemExit("unknown data " + spec)


def main():
    archive, specs = sys.argv[1], sys.argv[2:]
    body, central = bytearray(), bytearray()
    for spec in specs:
        fields = dict(part.partition("=")[::2] for part in spec.split(","))
        name = fields["name"].encode()
        data = payload(fields.get("data", "text:"))
        stated = int(fields.get("stated", len(data)))
        deflated = fields.get("method", "deflated") == "deflated"
        if deflated:
            packer = zlib.compressobj(9, zlib.DEFLATED, -15)
            packed = packer.compress(data) + packer.flush()
        else:
            packed = data
        crc = zlib.crc32(data)
        zip64 = stated >= ZIP64_LIMIT
        extra = struct.pack("<HHQQ", 1, 16, stated, len(packed)) if zip64 else b""
        size32 = ZIP64_LIMIT if zip64 else stated
        packed32 = ZIP64_LIMIT if zip64 else len(packed)
        version = 45 if zip64 else 20
        method = 8 if deflated else 0
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, version, 0, method, 0, 0x21, crc, packed32, size32,
                            len(name), len(extra)) + name + extra + packed
        where = 0x7FFF0000 if "missing" in fields else offset
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, version, version, 0, method, 0, 0x21, crc,
                               packed32, size32, len(name), len(extra), 0, 0, 0, 0, where) + name + extra
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(specs), len(specs), len(central), len(body), 0)
    with open(archive, "wb") as f:
        f.write(body + central + end)


main()

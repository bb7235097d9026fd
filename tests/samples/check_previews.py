#!/usr/bin/python3
"""Decodes the preview of every drawing (*.dwg) in the folders given by the
DWG format alone, the way another program would: the image section's
address at byte 0x0D, its start sentinel, its size and table of entries,
the end sentinel behind the data; a bitmap entry (a BMP without its file
header) is made a BMP file again and decoded by Pillow, as a PNG entry is.
Each preview must decode to a picture of more than one colour. Exits with
1 and names every drawing that fails."""
import io
import struct
import sys
from pathlib import Path

from PIL import Image

START = bytes.fromhex("1F256D07D43628289D57CA3F9D44102B")
END = bytes.fromhex("E0DA92F82BC9D7D762A835C062BBEFD4")


def bitmap(entry):
    header_size, = struct.unpack_from("<I", entry, 0)
    bit_count, compression, _, _, _, colours_used = struct.unpack_from("<HIIiiI", entry, 14)
    colours = colours_used or (1 << bit_count if bit_count <= 8 else 0)
    palette = colours * 4 + (12 if compression == 3 and header_size == 40 else 0)
    file_header = b"BM" + struct.pack("<IHHI", len(entry) + 14, 0, 0, 14 + header_size + palette)
    return Image.open(io.BytesIO(file_header + entry))


def preview(path):
    data = path.read_bytes()
    if not data.startswith(b"AC10"):
        raise ValueError("no AutoCAD drawing")
    at, = struct.unpack_from("<I", data, 0x0D)
    if data[at:at + 16] != START:
        raise ValueError("no image section at %d" % at)
    size, count = struct.unpack_from("<IB", data, at + 16)
    if data[at + 20 + size:at + 36 + size] != END:
        raise ValueError("the image section does not end where its size says")
    pictures = []
    for i in range(count):
        code, start, length = struct.unpack_from("<BII", data, at + 21 + 9 * i)
        entry = data[start:start + length]
        if len(entry) != length:
            raise ValueError("entry %d reaches past the end" % i)
        if code == 2:
            pictures.append(bitmap(entry))
        elif code == 6:
            pictures.append(Image.open(io.BytesIO(entry)))
    if not pictures:
        raise ValueError("no bitmap and no PNG")
    for picture in pictures:
        picture.load()
        if picture.width < 8 or picture.height < 8:
            raise ValueError("a picture of %dx%d" % picture.size)
        # getcolors(1) counts up to one colour and answers None beyond
        if picture.convert("RGB").getcolors(1) is not None:
            raise ValueError("a picture of one colour")
    return pictures[0].size


def main(folders):
    failed = 0
    drawings = sorted(p for folder in folders for p in Path(folder).iterdir() if p.suffix.lower() == ".dwg")
    if not drawings:
        print("no drawings in %s" % ", ".join(folders))
        return 1
    for path in drawings:
        try:
            width, height = preview(path)
            print("%s: %dx%d" % (path.name, width, height))
        except Exception as error:  # every failure names its drawing
            failed += 1
            print("%s: %s" % (path.name, error))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

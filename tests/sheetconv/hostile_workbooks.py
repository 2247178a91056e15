"""Writes workbooks that lie about their contents, made from a sound one.

hostile_workbooks.py TEMPLATE OUTDIR

One CASE.xlsx per case below in OUTDIR, each a copy of TEMPLATE (whose
first sheet is xl/worksheets/sheet1.xml, its second sheet2.xml) with one
part changed. The zip is written by hand, as no zip library writes a size
it knows to be false. The bombs are blanks inside a sheet's XML, 1 GiB of
them in 1 MB: one deflated 1 MiB run, flushed so that it can be repeated.
"""
import json
import os
import random
import re
import struct
import sys
import zipfile
import zlib

SHEET = "xl/worksheets/sheet1.xml"
OTHER_SHEET = "xl/worksheets/sheet2.xml"
WORKBOOK = "xl/workbook.xml"
STYLES = "xl/styles.xml"
GIB = 1 << 30


def deflate(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def bomb(size):
    """A sheet of `size` bytes, most of them blanks: (deflated bytes, size, CRC)."""
    head = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
    tail = b"</sheetData></worksheet>"
    run = b" " * (1 << 20)
    runs = size // len(run)

    def flushed(data):
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        return c.compress(data) + c.flush(zlib.Z_FULL_FLUSH)

    crc = zlib.crc32(head)
    for _ in range(runs):
        crc = zlib.crc32(run, crc)
    crc = zlib.crc32(tail, crc)
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    end = c.compress(tail) + c.flush()
    return flushed(head) + flushed(run) * runs + end, len(head) + runs * len(run) + len(tail), crc


class Entry:
    def __init__(self, name, data):
        self.name = name
        self.declared = None  # a size to write instead of the true one
        self.set_data(data)

    def set_data(self, data):
        self.set_packed(deflate(data), len(data), zlib.crc32(data))

    def set_packed(self, packed, size, crc):
        self.packed, self.size, self.crc = packed, size, crc


def write_zip(path, entries):
    out = bytearray()
    central = bytearray()
    for e in entries:
        name = e.name.encode()
        size = e.size if e.declared is None else e.declared
        zip64 = size >= 0xFFFFFFFF
        version = 45 if zip64 else 20
        if zip64:
            small = (0xFFFFFFFF, 0xFFFFFFFF)
            extra = struct.pack("<HHQQ", 1, 16, size, len(e.packed))
        else:
            small = (len(e.packed), size)
            extra = b""
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, version, 0, 8, 0, 0x21, e.crc, small[0], small[1],
                           len(name), len(extra)) + name + extra + e.packed
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, version, version, 0, 8, 0, 0x21, e.crc, small[0],
                               small[1], len(name), len(extra), 0, 0, 0, 0, offset) + name + extra
    out += central + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central),
                                 len(out), 0)
    with open(path, "wb") as f:
        f.write(out)


def main():
    template, outdir = sys.argv[1], sys.argv[2]
    with zipfile.ZipFile(template) as z:
        parts = [(i.filename, z.read(i.filename)) for i in z.infolist()]
    big_bomb = bomb(GIB)
    small_bomb = bomb(64 << 20)
    sheet_xml = dict(parts)[SHEET]
    end = sheet_xml.index(b"</sheetData>")
    rng = random.Random(7)
    # Elements too many for a tree in memory, with enough noise between
    # them that they do not deflate like a bomb.
    crowd = "".join("<a/>" + rng.choice("bcdefghijklmnopqrstuvwxyz") for _ in range(700000)).encode()

    def case(name, change):
        entries = [Entry(n, d) for n, d in parts]
        change({e.name: e for e in entries})
        write_zip(os.path.join(outdir, name + ".xlsx"), entries)

    def declare(part, size):
        def change(e):
            e[part].declared = size
        return change

    def explode(part, declared=None, packed=big_bomb):
        def change(e):
            e[part].set_packed(*packed)
            e[part].declared = declared
        return change

    def replace(part, data):
        def change(e):
            e[part].set_data(data)
        return change

    case("claims-1tib", declare(SHEET, 1 << 40))
    case("claims-4gib", declare(SHEET, 4 * GIB))
    case("bomb-sheet", explode(SHEET))
    case("bomb-sheet-small-claim", explode(SHEET, 4096))
    case("small-bomb-small-claim", explode(SHEET, 4096, small_bomb))
    case("bomb-workbook", explode(WORKBOOK))
    case("bomb-other-sheet", explode(OTHER_SHEET))
    case("crowded-workbook", replace(WORKBOOK, dict(parts)[WORKBOOK].replace(b"</workbook>", crowd + b"</workbook>")))
    case("unclosed-sheetdata", replace(SHEET, sheet_xml[:end] + sheet_xml[end + len(b"</sheetData>"):]))
    case("cut-after-sheetdata", replace(SHEET, sheet_xml[:end + len(b"</sheetData>")]))
    case("cut-in-a-row", replace(SHEET, sheet_xml[:sheet_xml.index(b"<row", sheet_xml.index(b"<sheetData")) + 20]))
    case("no-cell-styles", replace(STYLES, re.sub(rb"<cellXfs.*?</cellXfs>", b'<cellXfs count="0"/>',
                                                  dict(parts)[STYLES], flags=re.S)))
    with open(template, "rb") as f:
        whole = f.read()
    with open(os.path.join(outdir, "truncated.xlsx"), "wb") as f:
        f.write(whole[:len(whole) // 2])
    print(json.dumps({"cases": sorted(os.listdir(outdir))}))


main()

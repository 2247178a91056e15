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
THEME = "xl/theme/theme1.xml"
TABLE = "xl/tables/table1.xml"
CHART = "xl/charts/chart1.xml"
PIVOT_CACHE = "xl/pivotCache/pivotCacheDefinition1.xml"
SHEET_RELS = "xl/worksheets/_rels/sheet1.xml.rels"
TYPES = "[Content_Types].xml"
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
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
        entries = {n: Entry(n, d) for n, d in parts}
        change(entries)
        write_zip(os.path.join(outdir, name + ".xlsx"), list(entries.values()))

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

    def with_table(table_xml, packed=None):
        """A table on the first sheet, with the given XML (or deflated bytes)."""
        def change(e):
            rel = ('<Relationship Id="rIdT1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/table" Target="../tables/table1.xml"/>')
            if SHEET_RELS in e:
                old = zlib.decompress(e[SHEET_RELS].packed, -15)
                e[SHEET_RELS].set_data(old.replace(b"</Relationships>", rel.encode() + b"</Relationships>"))
            else:
                e[SHEET_RELS] = Entry(SHEET_RELS, ('<Relationships xmlns="http://schemas.openxmlformats.org/package/'
                                                    '2006/relationships">' + rel + "</Relationships>").encode())
            types = zlib.decompress(e[TYPES].packed, -15)
            e[TYPES].set_data(types.replace(b"</Types>", b'<Override PartName="/xl/tables/table1.xml" ContentType='
                                            b'"application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml"/>'
                                            b"</Types>"))
            e[SHEET].set_data(sheet_xml.replace(b"</worksheet>", b'<tableParts count="1"><tablePart xmlns:r="http://'
                                                b'schemas.openxmlformats.org/officeDocument/2006/relationships" '
                                                b'r:id="rIdT1"/></tableParts></worksheet>'))
            e[TABLE] = Entry(TABLE, table_xml)
            if packed:
                e[TABLE].set_packed(*packed)
        return change

    def with_pivot_cache(cache_xml, packed=None):
        """A pivot cache definition that the content types list, with the given XML (or deflated bytes)."""
        def change(e):
            types = zlib.decompress(e[TYPES].packed, -15)
            e[TYPES].set_data(types.replace(b"</Types>", b'<Override PartName="/' + PIVOT_CACHE.encode() + b'" ContentType='
                                            b'"application/vnd.openxmlformats-officedocument.spreadsheetml.'
                                            b'pivotCacheDefinition+xml"/></Types>'))
            e[PIVOT_CACHE] = Entry(PIVOT_CACHE, cache_xml)
            if packed:
                e[PIVOT_CACHE].set_packed(*packed)
        return change

    def pivot_cache(source):
        return ('<pivotCacheDefinition xmlns="%s"><cacheSource type="worksheet">%s</cacheSource><cacheFields count="1">'
                '<cacheField name="a"/></cacheFields></pivotCacheDefinition>' % (MAIN, source)).encode()

    def chart(references):
        """A bar chart with one series per reference (raw XML of the numRef's content)."""
        series = "".join('<c:ser><c:idx val="%d"/><c:order val="%d"/><c:val><c:numRef>%s</c:numRef></c:val></c:ser>'
                         % (i, i, r) for i, r in enumerate(references))
        return ('<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart><c:plotArea>'
                '<c:barChart><c:barDir val="col"/>%s</c:barChart></c:plotArea></c:chart></c:chartSpace>' % series).encode()

    def table(ref, columns=3):
        cols = "".join('<tableColumn id="%d" name="c%d"/>' % (i + 1, i + 1) for i in range(columns))
        return ('<table xmlns="%s" id="1" name="T" displayName="T" ref="%s"><autoFilter ref="%s"/>'
                '<tableColumns count="%d">%s</tableColumns></table>' % (MAIN, ref, ref, columns, cols)).encode()

    def styles_with(formats, xf_format):
        """The stylesheet with these (id, code) number formats, its first cell style on format `xf_format`."""
        styles = dict(parts)[STYLES].decode()
        numfmts = "".join('<numFmt numFmtId="%s" formatCode="%s"/>' % f for f in formats)
        styles = re.sub(r"<numFmts.*?</numFmts>", "", styles, flags=re.S)
        head = re.search(r"<styleSheet[^>]*>", styles).end()
        styles = styles[:head] + "<numFmts>" + numfmts + "</numFmts>" + styles[head:]
        xf = styles.index("<xf ", styles.index("<cellXfs"))
        end = styles.index(">", xf)
        first = re.sub(r'numFmtId="[^"]*"', 'numFmtId="%s"' % xf_format, styles[xf:end])
        return (styles[:xf] + first + styles[end:]).encode()

    def names(texts):
        book = dict(parts)[WORKBOOK].decode()
        book = re.sub(r"<definedNames>.*?</definedNames>", "", book, flags=re.S)
        defined = "".join('<definedName name="n%d">%s</definedName>' % (i, t) for i, t in enumerate(texts))
        return book.replace("</sheets>", "</sheets><definedNames>" + defined + "</definedNames>").encode()

    case("claims-1tib", declare(SHEET, 1 << 40))
    case("claims-4gib", declare(SHEET, 4 * GIB))
    case("bomb-sheet", explode(SHEET))
    case("bomb-sheet-small-claim", explode(SHEET, 4096))
    case("small-bomb-small-claim", explode(SHEET, 4096, small_bomb))
    case("bomb-workbook", explode(WORKBOOK))
    case("bomb-other-sheet", explode(OTHER_SHEET))
    case("bomb-theme", explode(THEME))
    case("bomb-table", with_table(b"", big_bomb))
    case("crowded-table", with_table(table("B1:D12").replace(b"</table>", crowd + b"</table>")))
    # What the reading of tables, number formats and names meets, saying
    # what no program would write: left as it is, and the block written.
    case("table-lying-ref", with_table(table("B0:ZZZZ99999999")))
    case("table-whole-sheet", with_table(table("A1:XFD1048576", 16384)))
    case("table-not-a-table", with_table(('<worksheet xmlns="%s" ref="B1:D12"/>' % MAIN).encode()))
    case("odd-number-formats", replace(STYLES, styles_with(
        [(164, "&quot;unclosed"), (165, "[Red"), (166, "\\"), (167, "yyyy[&quot;"), (99999999999, "@"),
         (-1, "General"), (168, "[" * 100000)], "99999999999")))
    case("odd-defined-names", replace(WORKBOOK, names(
        ["'unclosed!$B$2:$D$3", "売上!$B$2:$D", "'売上'!$B$2:$D$3,$F$1", "売上!#REF!", "'売上'!$B$2:$XFE$3",
         "'売上'''!$B$2:$D$3", "OFFSET(売上!$B$2,0,0)", "'売上'!$B$0:$D$3", "'" * 5000 + "!A1"])))
    # References that would cover the block (B2:C3 on sheet 売上) if they
    # were one range each: left as they are, and the block written.
    case("chart-odd-references", replace(CHART, chart(
        ["<c:f>'売上'!$C$2:$C$99999999</c:f><c:numCache><c:ptCount val=\"1\"/></c:numCache>",
         "<c:f>'売上'!$C$0:$C$3</c:f>", "<c:f>('売上'!$B$2:$B$3,'売上'!$C$2:$C$3)</c:f>", "<c:f>'売上</c:f>",
         "<c:f>'売上'!$C$2:$C$" + "".join(rng.choice("0123456789") for _ in range(2000000)) + "</c:f>", "<c:f/>", "<c:numCache/>",
         "<c:f>'" + "''" * 5000 + "'!$C$2:$C$3</c:f>", "<c:f>'売上'!$C$2:$C$3&amp;#0;</c:f>",
         "<c:numRef><c:f>'売上'!$C$2:$C$3</c:f></c:numRef>"])))
    case("pivot-missing-sheet", with_pivot_cache(pivot_cache('<worksheetSource ref="B2:C12" sheet="どこにもない"/>')))
    case("pivot-lying-source", with_pivot_cache(pivot_cache(
        '<worksheetSource ref="B0:ZZZZ99999999" sheet="売上"/><worksheetSource name="どこにもない"/>')))
    case("bomb-chart", explode(CHART))
    case("bomb-pivot-cache", with_pivot_cache(b"", big_bomb))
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

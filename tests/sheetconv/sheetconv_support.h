/*
 * Runs the built sheetconv in a child process and checks its output by running Python scripts
 * through a fixed interpreter, whose stdout is parsed as one JSON object. A suite first calls
 * Workspace::init, which builds the report template once through runPython and kMakeTemplate. Each
 * case then takes a fresh folder, writes CSV input with writeCsv, calls runSheetconv and inspects
 * the result with dumpWorkbook and cellOf. Failures never throw: runSheetconv reports them as exit
 * code -1 and a message, runPython as an object with an "error" key.
 */
#pragma once

// Running the real sheetconv and reading what it wrote with openpyxl.

#include "common/codec.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace sheetconv_test {

// The interpreter with python3-openpyxl; the python3 on PATH may be another one.
inline const QString kPython = QStringLiteral("/usr/bin/python3");

// Result of one sheetconv run; exitCode stays -1 for a timeout or a crash, so only a normal exit
// gives a real code.
struct Run {
    int exitCode = -1;
    // Standard error, trimmed, or "did not finish" after a timeout.
    QString err;
    // Standard output as written, untrimmed; empty after a timeout.
    QString out;
};

#if defined(__SANITIZE_ADDRESS__)
// When true, runSheetconv skips the address-space cap, since a limit of a few hundred MiB would be
// smaller than that up-front reservation.
constexpr bool kSanitized = true;  // AddressSanitizer reserves terabytes of address space up front
#else
constexpr bool kSanitized = false;
#endif

// With `addressSpaceMiB`, the run's address space is held to that (not
// under AddressSanitizer): a run that overreaches dies instead of passing slowly.
inline Run runSheetconv(const QStringList &args, int addressSpaceMiB = 0)
{
    QProcess p;
    // Standard input comes from the null device, so a read from stdin gets end of file at once
    // instead of waiting on the test's own input.
    p.setStandardInputFile(QProcess::nullDevice());
    if (addressSpaceMiB > 0 && !kSanitized) {
        // The modifier runs in the child between fork and exec, so the limit binds sheetconv alone
        // and not the test process.
        p.setChildProcessModifier([addressSpaceMiB] {
            // Converts MiB to bytes before shifting in rlim_t, because 4096 << 20 would overflow
            // an int; 512 gives 536870912. Soft and hard limits are equal, so the child cannot
            // raise its own cap.
            const rlimit limit{rlim_t(addressSpaceMiB) << 20, rlim_t(addressSpaceMiB) << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    }
    // SHEETCONV must be defined at build time as a string literal naming the program;
    // QStringLiteral accepts only a literal.
    p.start(QStringLiteral(SHEETCONV), args);
    // Waits up to two minutes (120000 ms); past that the run counts as failed with exit code -1.
    if (!p.waitForFinished(120000))
        return {-1, QStringLiteral("did not finish")};
    // A crash exit, such as death by a signal after the address-space cap makes an allocation
    // fail, maps to -1; a normal nonzero exit keeps its code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError()).trimmed(), QString::fromUtf8(p.readAllStandardOutput())};
}

// The script's stdout as JSON; on failure an object with "error".
inline QJsonObject runPython(const char *script, const QStringList &args)
{
    QProcess p;
    // The script goes as one -c argument and args follow it, so sys.argv[1] in the script is args'
    // first element.
    p.start(kPython, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    // A timeout or a nonzero exit returns stderr (the Python traceback) under "error".
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {{QStringLiteral("error"), QString::fromUtf8(p.readAllStandardError())}};
    // Stdout must be exactly one JSON object; the make scripts print "{}" only to satisfy this.
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
    // An array, invalid JSON or empty output becomes the "no JSON" error. A script whose own
    // object held an "error" key would look like a failure to callers.
    return doc.isObject() ? doc.object() : QJsonObject{{QStringLiteral("error"), QStringLiteral("no JSON")}};
}

// A report template: styles, number formats, a column format, formulas (a
// plain one, a shared one whose text sits in the block, an array formula),
// a merged title, a defined name, values around the block, a second sheet
// with a chart, a chart sheet, a calculation chain and cached results. Sheets "売上"
// (block area B3:D12), "Other", "グラフ".
inline const char *const kMakeTemplate = R"PY(
import re, sys, zipfile
import openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.styles import Alignment, Font, PatternFill
from openpyxl.workbook.defined_name import DefinedName

path = sys.argv[1]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "売上"
ws["A1"] = "月次売上"
ws["A1"].font = Font(bold=True, size=14)
ws.merge_cells("A1:C1")
for c, name in enumerate(["番号", "品名", "数量", "金額", "備考"], start=1):
    cell = ws.cell(2, c, name)
    cell.font = Font(bold=True)
    cell.fill = PatternFill("solid", fgColor="DDEBF7")
    cell.alignment = Alignment(horizontal="center")
for r in range(3, 13):
    ws.cell(r, 1, r - 2)
    ws.cell(r, 2, "旧%d" % r)
    ws.cell(r, 3, r * 100).number_format = "#,##0"
    ws.cell(r, 4, "=B%d*C%d" % (r, r)).number_format = "#,##0.00"
    ws.cell(r, 5, "残す%d" % r)
ws["C4"] = "=A4*2"
ws["C4"].number_format = "#,##0"
ws["B3"].fill = PatternFill("solid", fgColor="FFFF00")
ws.column_dimensions["D"].number_format = "0.0%"
ws["G2"] = "=SUM(C3:C12)"
ws["H3"] = "=A3*2"
ws["H4"] = 0
ws["B20"] = "下の値"
ws["D14"] = "=SUM(D3:D12)"
wb.defined_names.append(DefinedName("売上範囲", attr_text="'売上'!$B$3:$D$12"))
other = wb.create_sheet("Other")
other["A1"] = "keep"
other["B2"] = "='売上'!C3+1"
chart = BarChart()
chart.add_data(Reference(ws, min_col=3, min_row=3, max_row=12))
other.add_chart(chart, "D4")
cs = wb.create_chartsheet("グラフ")
chart2 = BarChart()
chart2.add_data(Reference(ws, min_col=3, min_row=3, max_row=12))
cs.add_chart(chart2)
wb.save(path)

# What openpyxl cannot write: shared and array formulas, a calculation chain,
# and a workbook without fullCalcOnLoad.
with zipfile.ZipFile(path) as z:
    parts = {n: z.read(n) for n in z.namelist()}
sheet = parts["xl/worksheets/sheet1.xml"].decode()
# The shared text has what moving it must leave alone: $-fixed parts, a
# string, a function name that looks like a cell.
shared = "B3*C3+SUM($C$3:C3)-&apos;Other&apos;!B2+LEN(&quot;A1&quot;)+LOG10(A3)"
for r in range(3, 13):
    f = '<f t="shared" ref="D3:D12" si="0">%s</f>' % shared if r == 3 else '<f t="shared" si="0"/>'
    sheet = sheet.replace("<f>B%d*C%d</f>" % (r, r), f)
sheet = sheet.replace("<f>A3*2</f>", '<f t="array" ref="H3:H4">A3:A4*2</f>')
# Results cached as a program that computed them stores them.
parts["xl/worksheets/sheet1.xml"] = re.sub(r"(</f>|<f [^>]*/>)<v></v>", r"\1<v>999</v>", sheet).encode()
other = parts["xl/worksheets/sheet2.xml"].decode()
parts["xl/worksheets/sheet2.xml"] = re.sub(r"(</f>|<f [^>]*/>)<v></v>", r"\1<v>999</v>", other).encode()
cells = ["D%d" % r for r in range(3, 13)] + ["C4", "G2", "H3", "D14"]
parts["xl/calcChain.xml"] = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    + "".join('<c r="%s" i="1"/>' % c for c in cells) + "</calcChain>").encode()
rels = parts["xl/_rels/workbook.xml.rels"].decode()
rels = rels.replace("</Relationships>", '<Relationship Id="rId99" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>')
parts["xl/_rels/workbook.xml.rels"] = rels.encode()
types = parts["[Content_Types].xml"].decode()
types = types.replace("</Types>", '<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>')
parts["[Content_Types].xml"] = types.encode()
book = parts["xl/workbook.xml"].decode()
book = re.sub(r"<calcPr[^>]*/>", "", book)
parts["xl/workbook.xml"] = book.encode()
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for n, data in parts.items():
        z.writestr(n, data)
print("{}")
)PY";

// Two workbooks for the dates: cells with a date format, General (bold),
// text ("@") and a number format on sheet "日付" of the first; the second
// counts its dates from 1904.
inline const char *const kMakeDateTemplates = R"PY(
import sys
import openpyxl
from openpyxl.styles import Font
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "日付"
ws["A1"] = 1
ws["A1"].number_format = "yyyy年m月d日"
ws["A2"] = "old"
ws["A2"].font = Font(bold=True)
ws["A4"] = "old"
ws["A4"].number_format = "@"
ws["A5"] = 1
ws["A5"].number_format = "#,##0"
ws["A6"] = "old"
ws["A6"].font = Font(bold=True)
wb.save(sys.argv[1])
mac = openpyxl.Workbook()
mac.epoch = CALENDAR_MAC_1904
mac.active.title = "日付"
mac.save(sys.argv[2])
print("{}")
)PY";

// Everything openpyxl sees in a workbook, and the package's consistency
// as Excel checks it: parts parse, relationships and content types point
// at parts that exist, shared formulas have their master, the calculation
// chain names only formula cells.
inline const char *const kDump = R"PY(
import json, posixpath, re, sys, zipfile
import xml.etree.ElementTree as ET
import openpyxl

path = sys.argv[1]
M = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
problems = []
z = zipfile.ZipFile(path)
names = set(z.namelist())
trees = {}
for n in names:
    if n.endswith(".xml") or n.endswith(".rels"):
        try:
            trees[n] = ET.fromstring(z.read(n))
        except ET.ParseError as e:
            problems.append("%s: %s" % (n, e))
types = trees.get("[Content_Types].xml")
defaults = {d.get("Extension").lower() for d in types if d.tag.endswith("Default")}
overrides = {o.get("PartName").lstrip("/") for o in types if o.tag.endswith("Override")}
for o in overrides:
    if o not in names:
        problems.append("content type for a missing part: " + o)
for n in names:
    if not n.endswith("/") and n not in overrides and n.rsplit(".", 1)[-1].lower() not in defaults:
        problems.append("part without content type: " + n)
for n, t in trees.items():
    if not n.endswith(".rels"):
        continue
    base = posixpath.dirname(posixpath.dirname(n))
    for r in t:
        if r.get("TargetMode") == "External":
            continue
        target = r.get("Target")
        full = target.lstrip("/") if target.startswith("/") else posixpath.normpath(posixpath.join(base, target))
        if full not in names:
            problems.append("relationship to a missing part: %s -> %s" % (n, full))
formula_cells = set()
cached = []  # formula cells that still carry a result
for n, t in trees.items():
    if not n.startswith("xl/worksheets/sheet"):
        continue
    masters, users = set(), set()
    for c in t.iter(M + "c"):
        f = c.find(M + "f")
        if f is None:
            continue
        formula_cells.add(c.get("r"))
        if c.find(M + "v") is not None:
            cached.append(n + "!" + c.get("r"))
        if f.get("t") == "shared":
            (masters if f.get("ref") else users).add(f.get("si"))
    for si in users - masters:
        problems.append("%s: shared formula %s without its master" % (n, si))
if "xl/calcChain.xml" in trees:
    for c in trees["xl/calcChain.xml"]:
        if c.get("r") and c.get("r") not in formula_cells:
            problems.append("calcChain names a cell without formula: " + c.get("r"))
calc = trees["xl/workbook.xml"].find(M + "calcPr")

def style(c):
    fill = c.fill.fgColor.rgb if c.fill is not None and c.fill.fill_type else None
    return [c.number_format, bool(c.font.b), str(fill), c.alignment.horizontal]

def value(v):
    return v if isinstance(v, (int, float, str, bool)) or v is None else str(v)

wb = openpyxl.load_workbook(path)
out = {"sheetnames": wb.sheetnames, "active": wb.active.title, "problems": problems,
       "parts": sorted(names), "fullCalcOnLoad": calc is not None and calc.get("fullCalcOnLoad") in ("1", "true"),
       "names": {d.name: d.attr_text for d in wb.defined_names.definedName},
       "cachedFormulaValues": sorted(cached),
       "sheets": {}}
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None or c.has_style:
                cells[c.coordinate] = {"v": value(c.value), "t": c.data_type, "s": style(c)}
    out["sheets"][ws.title] = {"cells": cells, "merged": sorted(str(r) for r in ws.merged_cells.ranges),
                               "charts": len(ws._charts), "autoFilter": ws.auto_filter.ref,
                               "tables": {t.name: [t.ref, t.autoFilter.ref if t.autoFilter else None]
                                          for t in ws.tables.values()}}
for cs in wb.chartsheets:
    out["sheets"][cs.title] = {"charts": len(cs._charts)}
print(json.dumps(out, ensure_ascii=False))
)PY";

// Returns kDump's object (sheet names, package problems, parts, names, cells with value, type and
// style) or the error object.
inline QJsonObject dumpWorkbook(const QString &path) { return runPython(kDump, {path}); }

// True when kMakeTemplate ran and printed its empty object, which has no "error" key.
inline bool makeTemplate(const QString &path)
{
    return !runPython(kMakeTemplate, {path}).contains(QStringLiteral("error"));
}

// One CSV field as the test wants it written.
struct Field {
    QString text;
    // Only quoted fields get their double quotes doubled, so an unquoted field holding a comma or
    // a quote reaches the file unescaped.
    bool quoted;
};
using Records = QList<QList<Field>>;

// Cp932 goes through codec::toCp932; Utf8Bom is UTF-8 with EF BB BF in front; Utf8 is plain UTF-8.
enum class Encoding { Cp932, Utf8Bom, Utf8 };

// Records as the export writes them: quoted fields with their double quotes doubled, CR LF.
inline bool writeCsv(const QString &path, const Records &records, Encoding encoding = Encoding::Cp932)
{
    QString text;
    for (const QList<Field> &record : records) {
        QStringList fields;
        for (const Field &f : record) {
            // A quoted field a"b is written as "a""b"; an unquoted one is copied as it is.
            fields << (f.quoted ? u'"' + QString(f.text).replace(u'"', QStringLiteral("\"\"")) + u'"' : f.text);
        }
        // Every record, the last included, ends with CR LF; an empty record gives a bare CR LF
        // line, and no records give an empty file.
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    QByteArray bytes = encoding == Encoding::Cp932 ? codec::toCp932(text) : text.toUtf8();
    // The BOM is added to the encoded bytes, after conversion, so it is never passed through the
    // Cp932 conversion.
    if (encoding == Encoding::Utf8Bom)
        bytes.prepend("\xEF\xBB\xBF");
    QFile f(path);
    // WriteOnly truncates an existing file; the result is true only if the file opened and every
    // byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every name in the folder, hidden ones too.
inline QStringList listing(const QString &dir)
{
    // Sorted by name, without . and ..; a folder that does not exist gives an empty list.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file gives empty bytes, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "B3" for row 3, column 2.
inline QString cellName(int row, int column)
{
    // Builds letters in bijective base 26, last letter first. For column 28: (28-1)%26 = 1 gives
    // B, then c = 27/26 = 1 gives A, so "AB". Column 26 gives Z alone, since (26-1)/26 is 0.
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    // A column of zero or less adds no letters, leaving only the row number.
    return letters + QString::number(row);
}

inline QJsonObject cellOf(const QJsonObject &dump, const QString &sheet, const QString &cell)
{
    // Indexing a QJsonValue that lacks the key yields Undefined, and toObject turns that into an
    // empty object, so a missing sheet or cell gives an empty object rather than an error.
    return dump[QStringLiteral("sheets")][sheet][QStringLiteral("cells")][cell].toObject();
}

// A suite's temporary folder: the template, made once, and a fresh folder
// for each case, with blanks and Japanese in its name.
class Workspace {
public:
    // False when the temporary folder could not be made or the template script failed; the suite
    // calls this before using templatePath.
    bool init() { return m_tmp.isValid() && makeTemplate(templatePath()); }
    QString templatePath() const { return path(QStringLiteral("ひな形.xlsx")); }
    QString path(const QString &name) const { return m_tmp.filePath(name); }
    QString newFolder()
    {
        // The serial starts at 1 on the first call, giving "作業 フォルダ 1", then "作業 フォルダ 2", so no
        // two cases share a folder.
        const QString dir = path(QStringLiteral("作業 フォルダ %1").arg(++m_serial));
        // mkpath also makes any missing parents; the path is returned either way.
        QDir().mkpath(dir);
        return dir;
    }

private:
    // Removed with its whole contents when the Workspace is destroyed, since QTemporaryDir removes
    // itself by default.
    QTemporaryDir m_tmp;
    // Counts folders handed out by newFolder; each Workspace counts on its own.
    int m_serial = 0;
};

} // namespace sheetconv_test

/*
 * Holds Python programs as raw strings; the test runs each with file paths as arguments, and each
 * prints one JSON object. The make scripts build a workbook with openpyxl. They then reopen the
 * saved zip, patch in the XML that openpyxl cannot write (extension lists, cached chart points,
 * pivot caches with their relationships and content types), rewrite every part and print an empty
 * object. The read scripts search the raw XML of parts with regular expressions. kFollowers takes
 * both the template and the converted package, so it can also tell which parts are unchanged byte
 * for byte.
 */
#pragma once

// The Python that builds the templates for test_sheetconv_follow and reads
// back what sheetconv made of them (kept out of the test's source, which moc reads).

namespace follow_scripts {

// A report over sheet "売上 表" (code, name, qty, price in A1:D4, a column
// of ones in F): conditional formats over C2:C4, G2:G4 (beside the block),
// the header A1:D1, the cell C3 and "A2:B4 F2:F4"; validations over C2:C4
// and H2:H4, and in Excel 2010's lists over C2:C4 (a data bar), B2:B4 and
// H2:H4, and a sparkline in E2 over C2:C4 (which stays); names Rows
// (A2:D4) and Header; on sheet "Report" a chart of
// qty by code (with cached points) and one of column F; a chart sheet of
// qty; pivot caches over A1:D4 of the block's sheet and of "Report".
const char *const kMakeReport = R"PY(
import re, sys, zipfile
import openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import PatternFill
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation

path = sys.argv[1]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "売上 表"
ws.append(["code", "name", "qty", "price"])
for i in range(1, 4):
    ws.append([i, "old%d" % i, i, 5])
for r in range(2, 5):
    ws.cell(r, 6, 1)
fill = PatternFill("solid", fgColor="FFC7CE")
for ref in ["C2:C4", "G2:G4", "A1:D1", "C3", "A2:B4 F2:F4"]:
    ws.conditional_formatting.add(ref, CellIsRule(operator="greaterThan", formula=["2"], fill=fill))
dv = DataValidation(type="whole", operator="greaterThanOrEqual", formula1="0")
dv.add("C2:C4")
ws.add_data_validation(dv)
other_dv = DataValidation(type="whole", operator="greaterThanOrEqual", formula1="0")
other_dv.add("H2:H4")
ws.add_data_validation(other_dv)
wb.defined_names.append(DefinedName("Rows", attr_text="'売上 表'!$A$2:$D$4"))
wb.defined_names.append(DefinedName("Header", attr_text="'売上 表'!$A$1:$D$1"))
report = wb.create_sheet("Report")
report["A1"] = "=ROWS(Rows)"
report["A2"] = "=SUM(INDEX(Rows,0,3))"
chart = BarChart()
chart.add_data(Reference(ws, min_col=3, min_row=1, max_row=4), titles_from_data=True)
chart.set_categories(Reference(ws, min_col=1, min_row=2, max_row=4))
report.add_chart(chart, "C3")
aside = BarChart()
aside.add_data(Reference(ws, min_col=6, min_row=2, max_row=4))
report.add_chart(aside, "C20")
cs = wb.create_chartsheet("グラフ")
sheet_chart = BarChart()
sheet_chart.add_data(Reference(ws, min_col=3, min_row=2, max_row=4))
cs.add_chart(sheet_chart)
wb.save(path)

# What openpyxl does not write: the lists of Excel 2010's extensions, cached
# points in the charts, and pivot caches (one over the block, one elsewhere).
with zipfile.ZipFile(path) as z:
    parts = {n: z.read(n) for n in z.namelist()}
X14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"
XM = "http://schemas.microsoft.com/office/excel/2006/main"
ext = ('<extLst><ext uri="{78C0D931-6437-407d-A8EE-F0AAD7539E65}" xmlns:x14="%s"><x14:conditionalFormattings>'
       '<x14:conditionalFormatting xmlns:xm="%s"><x14:cfRule type="dataBar" id="{00000000-0000-0000-0000-000000000001}">'
       '<x14:dataBar><x14:cfvo type="autoMin"/><x14:cfvo type="autoMax"/></x14:dataBar></x14:cfRule>'
       '<xm:sqref>C2:C4</xm:sqref></x14:conditionalFormatting></x14:conditionalFormattings></ext>'
       '<ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}" xmlns:x14="%s"><x14:dataValidations count="2" xmlns:xm="%s">'
       '<x14:dataValidation type="list" allowBlank="1"><x14:formula1><xm:f>Report!$Z$1:$Z$3</xm:f></x14:formula1>'
       '<xm:sqref>B2:B4</xm:sqref></x14:dataValidation>'
       '<x14:dataValidation type="list" allowBlank="1"><x14:formula1><xm:f>Report!$Z$1:$Z$3</xm:f></x14:formula1>'
       '<xm:sqref>H2:H4</xm:sqref></x14:dataValidation></x14:dataValidations></ext>'
       '<ext uri="{05C60535-1F16-4fd2-B633-F4F36F0B64E0}" xmlns:x14="%s"><x14:sparklineGroups xmlns:xm="%s">'
       '<x14:sparklineGroup><x14:sparklines><x14:sparkline><xm:f>&apos;売上 表&apos;!C2:C4</xm:f><xm:sqref>E2</xm:sqref>'
       '</x14:sparkline></x14:sparklines></x14:sparklineGroup></x14:sparklineGroups></ext></extLst>') % (X14, XM, X14, XM, X14, XM)
sheet = parts["xl/worksheets/sheet1.xml"].decode()
parts["xl/worksheets/sheet1.xml"] = sheet.replace("</worksheet>", ext + "</worksheet>").encode()
for n in list(parts):
    if n.startswith("xl/charts/chart"):
        xml = parts[n].decode()
        def cached(m):
            return (m.group(0) + '<numCache><formatCode>General</formatCode><ptCount val="3"/>'
                    '<pt idx="0"><v>1</v></pt><pt idx="1"><v>2</v></pt><pt idx="2"><v>3</v></pt></numCache>')
        xml = re.sub(r"<val><numRef><f>[^<]*</f>", cached, xml)
        parts[n] = xml.encode()
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
def cache(ref, sheet):
    fields = "".join('<cacheField name="%s" numFmtId="0"><sharedItems/></cacheField>' % f for f in ["code", "name", "qty", "price"])
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<pivotCacheDefinition xmlns="%s" xmlns:r="%s" r:id="rId1" '
            'recordCount="3"><cacheSource type="worksheet"><worksheetSource ref="%s" sheet="%s"/></cacheSource>'
            '<cacheFields count="4">%s</cacheFields></pivotCacheDefinition>' % (MAIN, R, ref, sheet, fields)).encode()
records = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<pivotCacheRecords xmlns="%s" count="0"/>' % MAIN).encode()
types = parts["[Content_Types].xml"].decode()
rels = parts["xl/_rels/workbook.xml.rels"].decode()
caches = ""
for k, (ref, on) in enumerate([("A1:D4", "売上 表"), ("A1:D4", "Report")], start=1):
    parts["xl/pivotCache/pivotCacheDefinition%d.xml" % k] = cache(ref, on)
    parts["xl/pivotCache/pivotCacheRecords%d.xml" % k] = records
    parts["xl/pivotCache/_rels/pivotCacheDefinition%d.xml.rels" % k] = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/pivotCacheRecords" Target="pivotCacheRecords%d.xml"/></Relationships>' % (R, k)).encode()
    types = types.replace("</Types>", '<Override PartName="/xl/pivotCache/pivotCacheDefinition%d.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml"/>'
                          '<Override PartName="/xl/pivotCache/pivotCacheRecords%d.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheRecords+xml"/></Types>' % (k, k))
    rels = rels.replace("</Relationships>", '<Relationship Id="rIdP%d" Type="%s/pivotCacheDefinition" Target="pivotCache/pivotCacheDefinition%d.xml"/></Relationships>' % (k, R, k))
    caches += '<pivotCache xmlns:r="%s" cacheId="%d" r:id="rIdP%d"/>' % (R, k, k)
parts["[Content_Types].xml"] = types.encode()
parts["xl/_rels/workbook.xml.rels"] = rels.encode()
book = parts["xl/workbook.xml"].decode()
book = book.replace("</workbook>", "<pivotCaches>%s</pivotCaches></workbook>" % caches)
parts["xl/workbook.xml"] = book.encode()
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for n, data in parts.items():
        z.writestr(n, data)
print("{}")
)PY";

// What follows the block, as the package holds it: each sqref, each chart's
// references and cached points, the names, each pivot cache's source and
// flags, and whether each of those parts is byte for byte the template's.
const char *const kFollowers = R"PY(
import json, re, sys, zipfile
before, after = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
names = set(after.namelist())
def text(z, n):
    return z.read(n).decode()
sheet = text(after, "xl/worksheets/sheet1.xml")
out = {"formats": re.findall(r'<conditionalFormatting sqref="([^"]*)"', sheet),
       "validations": re.findall(r'<dataValidation [^>]*sqref="([^"]*)"', sheet),
       "extensions": re.findall(r"<xm:sqref>([^<]*)</xm:sqref>", sheet),
       "sparkline": re.findall(r"<xm:f>([^<]*)</xm:f>", sheet)[-1],
       "names": dict(re.findall(r'<definedName name="([^"]*)">([^<]*)</definedName>', text(after, "xl/workbook.xml"))),
       "charts": {}, "caches": {}}
for n in sorted(names):
    if n.startswith("xl/charts/chart"):
        xml = text(after, n)
        out["charts"][n] = {"f": re.findall(r"<f>([^<]*)</f>", xml), "cached": xml.count("<numCache>"),
                            "same": xml == text(before, n)}
    if n.startswith("xl/pivotCache/pivotCacheDefinition"):
        xml = text(after, n)
        root = re.search(r"<pivotCacheDefinition[^>]*>", xml).group(0)
        records = n.replace("Definition", "Records")
        out["caches"][n] = {"ref": re.search(r'<worksheetSource ref="([^"]*)"', xml).group(1),
                            "refreshOnLoad": 'refreshOnLoad="1"' in root, "saveData": 'saveData="0"' not in root,
                            "records": records in names, "same": xml == text(before, n)}
print(json.dumps(out, ensure_ascii=False))
)PY";

// Table T_Data on sheet "Data" over A1:D4 (name, qty, price and amount,
// a calculated column qty*price), with totals on sheet "集計" over its
// columns (one in another letter case, one a string that only looks like a
// reference) and a table T_Twice whose calculated column sums T_Data's qty,
// a name over its qty, and a pivot cache over the table. The
// second argument, when not empty, is a calculated field of the pivot.
const char *const kMakeTable = R"PY(
import sys, zipfile
import openpyxl
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.table import Table, TableColumn, TableFormula, TableStyleInfo
from openpyxl.worksheet.filters import AutoFilter

path, calculated_field = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["name", "qty", "price", "amount"])
amount = "T_Data[[#This Row],[qty]]*T_Data[[#This Row],[price]]"
for i in range(1, 4):
    ws.append(["old%d" % i, i, 5, "=" + amount])
t = Table(displayName="T_Data", ref="A1:D4", autoFilter=AutoFilter(ref="A1:D4"))
t.tableColumns = [TableColumn(id=1, name="name"), TableColumn(id=2, name="qty"), TableColumn(id=3, name="price"),
                  TableColumn(id=4, name="amount", calculatedColumnFormula=TableFormula(attr_text=amount))]
t.tableStyleInfo = TableStyleInfo(name="TableStyleMedium9", showRowStripes=True)
ws.add_table(t)
s = wb.create_sheet("集計")
s["A1"] = "=SUM(T_Data[qty])"
s["A2"] = "=SUMPRODUCT(T_Data[qty],T_Data[price])"
s["A3"] = "=SUM(T_Data[[#Data],[qty]:[price]])"
s["A4"] = '=LEN("T_Data[qty]")'
s["A5"] = "=COUNTA(t_data[NAME])"
s["C1"] = "k"
s["D1"] = "twice"
s["C2"] = 1
s["D2"] = "=SUM(T_Data[qty])*2"
twice = Table(displayName="T_Twice", ref="C1:D2")
twice.tableColumns = [TableColumn(id=1, name="k"),
                      TableColumn(id=2, name="twice", calculatedColumnFormula=TableFormula(attr_text="SUM(T_Data[qty])*2"))]
s.add_table(twice)
wb.defined_names.append(DefinedName("Qty", attr_text="T_Data[qty]"))
wb.save(path)

with zipfile.ZipFile(path) as z:
    parts = {n: z.read(n) for n in z.namelist()}
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
fields = "".join('<cacheField name="%s" numFmtId="0"><sharedItems/></cacheField>' % f for f in ["name", "qty", "price", "amount"])
if calculated_field:
    fields += '<cacheField name="double" numFmtId="0" formula="%s" databaseField="0"/>' % calculated_field
parts["xl/pivotCache/pivotCacheDefinition1.xml"] = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<pivotCacheDefinition xmlns="%s" xmlns:r="%s" '
    'refreshOnLoad="0"><cacheSource type="worksheet"><worksheetSource name="T_Data"/></cacheSource>'
    '<cacheFields>%s</cacheFields></pivotCacheDefinition>' % (MAIN, R, fields)).encode()
parts["[Content_Types].xml"] = parts["[Content_Types].xml"].replace(b"</Types>",
    b'<Override PartName="/xl/pivotCache/pivotCacheDefinition1.xml" ContentType="application/vnd.openxmlformats-'
    b'officedocument.spreadsheetml.pivotCacheDefinition+xml"/></Types>')
parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"].replace(b"</Relationships>",
    ('<Relationship Id="rIdP1" Type="%s/pivotCacheDefinition" Target="pivotCache/pivotCacheDefinition1.xml"/>'
     '</Relationships>' % R).encode())
parts["xl/workbook.xml"] = parts["xl/workbook.xml"].replace(b"</workbook>",
    ('<pivotCaches><pivotCache xmlns:r="%s" cacheId="1" r:id="rIdP1"/></pivotCaches></workbook>' % R).encode())
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for n, data in parts.items():
        z.writestr(n, data)
print("{}")
)PY";

// Reads one converted package built from kMakeTable (the first argument) and prints several lists:
// table1's column names, the calculated column formulas of table1 then table2 in that order, the
// formulas of sheet2.xml ("totals") and sheet1.xml ("cells"), the defined names' texts and the
// pivot cache's field names, calculated field included. It also reports whether the cache asks for
// a refresh on load. Everything comes by regex from raw XML, so entities stay undecoded and a
// calculatedColumnFormula carrying attributes is not matched. A missing part raises, the script
// exits nonzero and runPython returns an error object.
const char *const kTableParts = R"PY(
import json, re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
def text(n):
    return z.read(n).decode()
table = text("xl/tables/table1.xml")
print(json.dumps({"columns": re.findall(r'<tableColumn [^>]*name="([^"]*)"', table),
                  "calculated": re.findall(r"<calculatedColumnFormula>([^<]*)<", table)
                                + re.findall(r"<calculatedColumnFormula>([^<]*)<", text("xl/tables/table2.xml")),
                  "totals": re.findall(r"<f>([^<]*)</f>", text("xl/worksheets/sheet2.xml")),
                  "cells": re.findall(r"<f>([^<]*)</f>", text("xl/worksheets/sheet1.xml")),
                  "names": re.findall(r"<definedName [^>]*>([^<]*)<", text("xl/workbook.xml")),
                  "fields": re.findall(r'<cacheField name="([^"]*)"', text("xl/pivotCache/pivotCacheDefinition1.xml")),
                  "refreshOnLoad": 'refreshOnLoad="1"' in text("xl/pivotCache/pivotCacheDefinition1.xml")},
                 ensure_ascii=False))
)PY";

} // namespace follow_scripts

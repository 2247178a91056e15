"""Writes the benchmark's CSV file and template workbook.

make_data.py CSV TEMPLATE [ROWS]

The CSV is what the export writes: CP932, CR LF, text quoted, numbers bare,
10 columns. The template is a report sheet with a styled header, number
formats on the block's columns, formulas beside and below the block, a
merged title, a defined name, a chart and a second sheet.
"""
import random
import sys

import openpyxl
from openpyxl.chart import LineChart, Reference
from openpyxl.styles import Alignment, Font, PatternFill
from openpyxl.workbook.defined_name import DefinedName

csv_path, template_path = sys.argv[1], sys.argv[2]
rows = int(sys.argv[3]) if len(sys.argv) > 3 else 65536

rng = random.Random(42)
items = ["りんご", "みかん", "ぶどう", "もも", "なし", "かき", "いちご", "メロン"]
places = ["東京都", "大阪府", "愛知県", "福岡県", "北海道", "沖縄県"]
with open(csv_path, "wb") as f:
    for i in range(1, rows + 1):
        fields = [
            str(i),
            '"%s"' % rng.choice(items),
            str(rng.randint(1, 500)),
            "%.2f" % rng.uniform(10, 9999),
            '"2024-%02d-%02d"' % (rng.randint(1, 12), rng.randint(1, 28)),
            '"%s 支店%d"' % (rng.choice(places), rng.randint(1, 40)),
            str(rng.randint(-1000, 1000)),
            '"備考、%d件目です"' % i,
            "%.4f" % rng.random(),
            '"CODE-%06d"' % rng.randint(0, 999999),
        ]
        f.write((",".join(fields) + "\r\n").encode("cp932"))

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "明細"
ws["A1"] = "売上明細レポート"
ws["A1"].font = Font(size=14, bold=True)
ws.merge_cells("A1:E1")
header = ["番号", "品名", "数量", "金額", "日付", "支店", "増減", "備考", "率", "コード"]
fill = PatternFill("solid", fgColor="DDEBF7")
for c, name in enumerate(header, start=1):
    cell = ws.cell(3, c, name)
    cell.font = Font(bold=True)
    cell.fill = fill
    cell.alignment = Alignment(horizontal="center")
# Pre-formatted rows, as a report template has them.
for r in range(4, 4 + 200):
    ws.cell(r, 3).number_format = "#,##0"
    ws.cell(r, 4).number_format = "#,##0.00"
    ws.cell(r, 9).number_format = "0.0%"
    ws.cell(r, 12, "=C%d*D%d" % (r, r)).number_format = "#,##0"
ws["N3"] = "合計"
ws["N4"] = "=SUM(D:D)"
ws["N5"] = "=COUNTA(A4:A70000)"
wb.defined_names.append(DefinedName("明細範囲", attr_text="'明細'!$A$4:$J$65539"))
summary = wb.create_sheet("集計")
summary["A1"] = "件数"
summary["B1"] = "='明細'!N5"
summary["A2"] = "合計"
summary["B2"] = "='明細'!N4"
for r in range(4, 16):
    summary.cell(r, 1, r - 3)
    summary.cell(r, 2, "=SUMIF('明細'!C:C,A%d,'明細'!D:D)" % r)
chart = LineChart()
chart.add_data(Reference(summary, min_col=2, min_row=4, max_row=15))
summary.add_chart(chart, "D4")
wb.save(template_path)

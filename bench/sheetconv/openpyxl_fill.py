"""The same job as sheetconv, done with openpyxl: load, write the block, save.

openpyxl_fill.py CSV TEMPLATE OUTPUT SHEET ROW COL
"""
import csv
import sys

import openpyxl

csv_path, template, output, sheet, row, col = sys.argv[1:7]
row, col = int(row), int(col)
wb = openpyxl.load_workbook(template)
ws = wb[sheet]
with open(csv_path, encoding="cp932", newline="") as f:
    # Unquoted fields are the numbers; the benchmark's data has no empty ones.
    for r, record in enumerate(csv.reader(f, quoting=csv.QUOTE_NONNUMERIC)):
        for c, value in enumerate(record):
            ws.cell(row + r, col + c).value = value
wb.save(output)

#pragma once

// Templates for test_sheetconv_readers, made during the test by the
// programs users make them with (kept out of the test's source, which moc reads).

namespace reader_templates {

// A flat ODS that LibreOffice saves as the template: sheet "Sales" with a
// list (code, name, qty, price, amount; three rows) that is a database
// range (saved as table T_Data), a conditional format and a validation over
// qty's rows, and the name Rows over the rows under the header; sheet
// "Report" with ROWS(Rows), the sum of Rows' qty, a sum over the template's
// rows alone (C2:C4, which no rule covers), a chart of qty by code and a
// pivot table of qty's sum by code from F1.
const char *const kFlatOds = R"ODS(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:styles>
  <style:style style:name="Good" style:family="table-cell" style:parent-style-name="Default"><style:table-cell-properties fo:background-color="#ccffcc"/></style:style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N0">
   <style:map style:condition="cell-content()&gt;2" style:apply-style-name="Good" style:base-cell-address="Sales.C2"/>
  </style:style>
 </office:automatic-styles>
 <office:body>
  <office:spreadsheet>
   <table:content-validations>
    <table:content-validation table:name="val1" table:condition="of:cell-content-is-whole-number() and cell-content()&gt;=0" table:allow-empty-cell="true" table:base-cell-address="Sales.C2"/>
   </table:content-validations>
   <table:table table:name="Sales">
    <table:table-column table:number-columns-repeated="5"/>
    <table:table-row>
     <table:table-cell office:value-type="string"><text:p>code</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>name</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>qty</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>price</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>amount</text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>a</text:p></table:table-cell>
     <table:table-cell table:style-name="ce1" table:content-validation-name="val1" office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell>
     <table:table-cell office:value-type="float" office:value="5"><text:p>5</text:p></table:table-cell>
     <table:table-cell office:value-type="float" office:value="5"><text:p>5</text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>b</text:p></table:table-cell>
     <table:table-cell table:style-name="ce1" table:content-validation-name="val1" office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell>
     <table:table-cell office:value-type="float" office:value="5"><text:p>5</text:p></table:table-cell>
     <table:table-cell office:value-type="float" office:value="10"><text:p>10</text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:table-cell office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>c</text:p></table:table-cell>
     <table:table-cell table:style-name="ce1" table:content-validation-name="val1" office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell>
     <table:table-cell office:value-type="float" office:value="5"><text:p>5</text:p></table:table-cell>
     <table:table-cell office:value-type="float" office:value="15"><text:p>15</text:p></table:table-cell>
    </table:table-row>
   </table:table>
   <table:table table:name="Report">
    <table:table-column table:number-columns-repeated="4"/>
    <table:table-row>
     <table:table-cell table:formula="of:=ROWS(Rows)" office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell>
     <table:table-cell table:formula="of:=SUM(INDEX(Rows;0;3))" office:value-type="float" office:value="6"><text:p>6</text:p></table:table-cell>
     <table:table-cell table:formula="of:=SUM([Sales.C2:.C4])" office:value-type="float" office:value="6"><text:p>6</text:p></table:table-cell>
     <table:table-cell/>
    </table:table-row>
    <table:table-row>
     <table:table-cell>
      <draw:frame svg:width="8cm" svg:height="5cm" svg:x="1cm" svg:y="1cm">
       <draw:object draw:notify-on-update-of-ranges="Sales.C2:Sales.C4">
        <office:document office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.chart">
         <office:body>
          <office:chart>
           <chart:chart chart:class="chart:bar" svg:width="8cm" svg:height="5cm">
            <chart:plot-area table:cell-range-address="Sales.A2:Sales.A4 Sales.C2:Sales.C4" chart:data-source-has-labels="none">
             <chart:axis chart:dimension="x" chart:name="primary-x"><chart:categories table:cell-range-address="Sales.A2:Sales.A4"/></chart:axis>
             <chart:axis chart:dimension="y" chart:name="primary-y"/>
             <chart:series chart:values-cell-range-address="Sales.C2:Sales.C4" chart:label-cell-address="Sales.C1" chart:class="chart:bar"/>
            </chart:plot-area>
           </chart:chart>
          </office:chart>
         </office:body>
        </office:document>
       </draw:object>
      </draw:frame>
     </table:table-cell>
    </table:table-row>
   </table:table>
   <table:named-expressions>
    <table:named-range table:name="Rows" table:base-cell-address="$Sales.$A$2" table:cell-range-address="$Sales.$A$2:.$E$4"/>
   </table:named-expressions>
   <table:database-ranges>
    <table:database-range table:name="T_Data" table:target-range-address="Sales.A1:Sales.E4" table:display-filter-buttons="true"/>
   </table:database-ranges>
   <table:data-pilot-tables>
    <table:data-pilot-table table:name="Pivot1" table:target-range-address="Report.F1:Report.G6" table:buttons="Report.F1">
     <table:source-cell-range table:cell-range-address="Sales.A1:Sales.E4"/>
     <table:data-pilot-field table:source-field-name="code" table:orientation="row"/>
     <table:data-pilot-field table:source-field-name="qty" table:orientation="data" table:function="sum"/>
    </table:data-pilot-table>
   </table:data-pilot-tables>
  </office:spreadsheet>
 </office:body>
</office:document>
)ODS";

// The same list as openpyxl makes it, with what openpyxl can make: the
// table, the conditional format, the validation, the name and the chart;
// the same formulas on "Report" (the third over the table's qty).
const char *const kMakeOpenpyxl = R"PY(
import sys
import openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import PatternFill
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.table import Table
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Sales"
ws.append(["code", "name", "qty", "price", "amount"])
for i in range(1, 4):
    ws.append([i, "old%d" % i, i, 5, 5 * i])
ws.add_table(Table(displayName="T_Data", ref="A1:E4"))
ws.conditional_formatting.add("C2:C4", CellIsRule(operator="greaterThan", formula=["2"],
                              fill=PatternFill("solid", fgColor="CCFFCC")))
dv = DataValidation(type="whole", operator="greaterThanOrEqual", formula1="0")
dv.add("C2:C4")
ws.add_data_validation(dv)
wb.defined_names.append(DefinedName("Rows", attr_text="Sales!$A$2:$E$4"))
report = wb.create_sheet("Report")
report["A1"] = "=ROWS(Rows)"
report["B1"] = "=SUM(INDEX(Rows,0,3))"
report["C1"] = "=SUM(T_Data[qty])"
chart = BarChart()
chart.add_data(Reference(ws, min_col=3, min_row=1, max_row=4), titles_from_data=True)
chart.set_categories(Reference(ws, min_col=1, min_row=2, max_row=4))
report.add_chart(chart, "H2")
wb.save(sys.argv[1])
print("{}")
)PY";

// What openpyxl reads back of the objects over the list.
const char *const kReadBack = R"PY(
import json, sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
sales, report = wb["Sales"], wb["Report"]
def refs(chart):
    out = []
    for s in chart.series:
        for r in (s.cat, s.val):
            ref = r and (r.numRef or r.strRef)
            out.append(ref.f if ref else None)
    return out
print(json.dumps({
    "names": {d.name: d.attr_text for d in wb.defined_names.definedName},
    "tables": {t.name: t.ref for t in sales.tables.values()},
    "formats": sorted(str(r.sqref) for r in sales.conditional_formatting),
    "validations": sorted(str(v.sqref) for v in sales.data_validations.dataValidation),
    "charts": [refs(c) for c in report._charts],
    "pivots": [[p.cache.cacheSource.worksheetSource.ref, bool(p.cache.refreshOnLoad)] for p in report._pivots],
    "rows": sales.max_row}))
)PY";

} // namespace reader_templates

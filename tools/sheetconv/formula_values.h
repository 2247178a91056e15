#pragma once

#include <string>
#include <string_view>

// Takes the cached result (<v>) out of every formula cell of a worksheet,
// so that every reader computes the formula when the workbook opens: a
// reader that keeps cached results (LibreOffice by default) would otherwise
// show the template's old totals as if they were true. The cell's type
// goes with its value, as it described the value. Everything else is
// copied byte for byte, and so is what follows a place where the XML is
// broken: the sheet's reader (the rewriter for the block's sheet) names
// that fault, and another sheet is copied as it was. Returns whether `out`
// holds a new sheet; when nothing changed, `out` stays empty.
bool dropFormulaValues(std::string_view sheetXml, std::string &out);

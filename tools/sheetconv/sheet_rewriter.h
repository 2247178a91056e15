#pragma once

#include "failure.h"
#include "sheet_block.h"

#include <string>
#include <string_view>

struct SheetRewrite {
    std::string xml;
    bool formulasRemoved = false;  // the workbook's calculation chain names cells that lost theirs
    std::size_t afterSheetData = 0;  // where in `xml` what follows sheetData (the filter, merges...) begins
};

// Writes the block into a worksheet part in one pass over its XML. Rows and
// cells outside the block are copied byte for byte; a cell in the block
// keeps its style and loses its formula; a new cell takes the style that
// Excel would give it (the row's, else the column's).
Outcome rewriteSheet(std::string_view sheetXml, const SheetBlock &block, SheetRewrite &result);

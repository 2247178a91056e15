#pragma once

#include "cell_ref.h"
#include "csv_table.h"

#include <algorithm>

class DateStyles;

// Where the records go: from firstRow/firstColumn on, `width` columns wide.
// Rows after the written ones up to clearToRow lose their values in those
// columns, so a shorter result leaves nothing of an older, longer one.
struct SheetBlock {
    const CsvTable *table = nullptr;
    int records = 0;
    int firstRow = 1;
    int firstColumn = 1;
    int width = 0;
    int clearToRow = 0;  // 0: nothing cleared
    DateStyles *dates = nullptr;  // an existing workbook's date styles; none: dates stay text
    // The first record is the CSV's header line, written on firstRow; the data start a row lower.
    bool headerWritten = false;

    int lastWrittenRow() const { return firstRow + records - 1; }
    int lastRow() const { return std::max(lastWrittenRow(), clearToRow); }
    int lastColumn() const { return firstColumn + width - 1; }
    int firstDataRow() const { return headerWritten ? firstRow + 1 : firstRow; }
    bool empty() const { return width == 0 || lastRow() < firstRow; }
    // Every cell that is written or cleared.
    cell_ref::Range area() const { return {firstRow, firstColumn, lastRow(), lastColumn()}; }
};

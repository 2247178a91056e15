#pragma once

#include "cell_ref.h"
#include "sheet_block.h"

#include <optional>
#include <string>
#include <string_view>

// Ranges that describe the written data and so follow it: a table (list
// object), a sheet's filter, and the names that cover the same rows. A range
// follows the block when it shares a column with it and holds the block's
// first row, or starts on the row just above (its header), or, when the
// CSV's header line is written on the block's first row, starts on the
// first data row just below it. It then ends on
// the block's last written row; with -Clear it may shrink, but keeps its
// header and one row, and never lets go of rows below the cleared ones,
// which still hold their values. Its columns stay as they are: block
// columns beyond a table's are not taken into it.
namespace growing_ranges {

// The range as it is after writing; nothing when it does not follow the block
// or would not change. `headerRows` (0 or 1) is the rows above the data that it always keeps.
std::optional<cell_ref::Range> grown(const cell_ref::Range &range, const SheetBlock &block, int headerRows);

// The rows a range over the block keeps above its data: 1 when it starts
// on the header (above the block, or the header line written on its first row).
int headerRowsOf(const cell_ref::Range &range, const SheetBlock &block);

// A range of more than one cell that grown() extends; one cell is used as
// one cell (a highlight, a single value) and stays, and so does a range on the header alone.
std::optional<cell_ref::Range> grownArea(const cell_ref::Range &range, const SheetBlock &block);

// A reference that referenceRange() read, over `range` instead, with the
// same sheet prefix and $ marks.
std::string withRange(std::string_view reference, const cell_ref::Range &range);

// The range of a reference `Sheet!$A$1:$B$2` (or 'Sheet name'!A1:B2) on the
// named sheet; nothing for any other form (several areas, a formula, another sheet).
std::optional<cell_ref::Range> referenceRange(std::string_view reference, const std::string &sheet);

} // namespace growing_ranges

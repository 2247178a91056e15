#pragma once

#include "sheet_block.h"

#include <string>

// Conditional formats and data validations of the block's sheet cover the
// rows written: each range of their sqref that follows the block (as
// growing_ranges has it) grows or shrinks with it, in the sheet's own
// lists and in the lists of Excel 2010's extensions. Their formulas are
// relative to the range's first cell, which stays, so they stay too.
// Everything else of the sheet is left byte for byte. Returns whether anything changed.
bool growSheetRules(std::string &sheetXml, std::size_t afterSheetData, const SheetBlock &block);

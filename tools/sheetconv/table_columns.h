#pragma once

#include "cell_ref.h"
#include "sheet_block.h"
#include "structured_refs.h"

#include <pugixml.hpp>

#include <string>
#include <utility>
#include <vector>

// A table's column names are its header cells' texts: Excel repairs a
// workbook where they differ. When the block writes the table's header
// row, each of its columns in the block takes the text written above it,
// made unique without regard to case as Excel does (a repeated name gets
// 2, 3...; an empty one texts::emptyColumnName). The names are set in the table's tree;
// the columns whose name changed are returned, old name and new.
std::vector<std::pair<std::string, std::string>> nameColumnsFromHeader(pugi::xml_node table, const cell_ref::Range &range,
                                                                       const SheetBlock &block);

// Renames the references in a table's calculated-column and totals
// formulas; false when one cannot be kept right.
bool renameTableFormulas(pugi::xml_node table, const std::vector<structured_refs::ColumnRenames> &renames, bool &changed);

// Renames the references in every cell formula of a worksheet's XML;
// false with `cell` set (its address) when one cannot be kept right.
// Returns through `changed` whether the XML was rewritten.
bool renameSheetFormulas(std::string &xml, const std::vector<structured_refs::ColumnRenames> &renames, bool &changed,
                         std::string &cell);

#pragma once

#include "failure.h"
#include "sheet_block.h"
#include "structured_refs.h"

#include <string>
#include <vector>

class WorkbookParts;
class ZipArchive;

// A pivot table's cache whose source is the block follows it: a source
// range on the block's sheet grows as growing_ranges has it, and a source
// named by a defined name or a table that grew stays named. Such a cache
// is refreshed by the reader when the workbook opens (refreshOnLoad), and
// its cached records of the template's rows go, so no reader can show them.
// A cache over a table whose columns were renamed takes the new names for
// its fields, so that a refresh keeps the pivot's fields; where a field's
// formula uses an old name, the conversion is refused.
// `grownNames` are the defined names and tables that grew.
Outcome growPivotCaches(WorkbookParts &parts, ZipArchive &zip, const std::string &sheet, const SheetBlock &block,
                        const std::vector<std::string> &grownNames,
                        const std::vector<structured_refs::ColumnRenames> &renames);

#pragma once

#include "command_line.h"
#include "failure.h"
#include "sheet_block.h"

#include <string>

// Creates a workbook that does not exist yet: one sheet with the given name,
// or sheets "Sheet1" to "SheetN" for a number N up to kMaxSheetNumber; the
// block goes on the last one, which is also the sheet Excel opens at.
Outcome createWorkbook(const std::string &path, const SheetSelector &sheet, const SheetBlock &block);

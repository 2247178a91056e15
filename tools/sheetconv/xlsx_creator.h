#pragma once

#include "command_line.h"
#include "failure.h"
#include "sheet_block.h"

#include <string>

// Creates a workbook that does not exist yet: one sheet with the given name,
// or sheets "Sheet1" to "SheetN" for number N, the block on the chosen one.
Outcome createWorkbook(const std::string &path, const SheetSelector &sheet, const SheetBlock &block);

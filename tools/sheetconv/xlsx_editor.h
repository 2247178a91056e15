#pragma once

#include "command_line.h"
#include "failure.h"
#include "sheet_block.h"

#include <string>

// Writes the block into an existing .xlsx/.xlsm workbook. Every part but the
// target sheet (and, when needed, the workbook's sheet list, relationships,
// content types and calculation chain) is carried over untouched.
Outcome editWorkbook(const std::string &path, const SheetSelector &sheet, const SheetBlock &block);

#pragma once

#include "failure.h"
#include "sheet_block.h"

#include <string>

class WorkbookParts;
class ZipArchive;

// Every chart of the workbook, on a worksheet or a chart sheet, plots the
// rows written: a series' values, categories, x and y values and bubble
// sizes over the block's sheet follow the block (as growing_ranges has it),
// and lose the points cached from the template so that no reader shows
// them. A series' name over the header stays. Charts without such a
// reference are left byte for byte.
Outcome growChartSeries(const WorkbookParts &parts, ZipArchive &zip, const std::string &sheet, const SheetBlock &block);

#pragma once

#include "csv_table.h"

// Whether the CSV file's first record is a header line. Torvel writes its
// header as the result's column names without quotes, and every text or
// date value of its rows in quotes, so a first record whose fields are all
// unquoted, not empty, and neither numbers nor dates is the header. A file
// of one record holds no rows under it and has none.
bool startsWithHeaderLine(const CsvTable &table);

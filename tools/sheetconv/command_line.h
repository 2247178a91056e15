#pragma once

#include "failure.h"

#include <cstdint>
#include <string>
#include <vector>

// The sheet as the user typed it. A number N picks the N-th sheet; when
// there are fewer, a sheet named "N" is taken, else sheets are added up to
// the N-th (up to kMaxSheetNumber; a larger number is a name). Anything
// else is a sheet name, added when missing. Empty means the first sheet.
struct SheetSelector {
    std::string name;  // UTF-8, blanks around it removed
    int number = 0;    // the name read as a number, 0 when it is not all digits
};

struct Options {
    std::string csvPath;
    std::string workbookPath;
    SheetSelector sheet;
    int row = 0;
    int column = 0;
    std::int64_t maxRecords = 0;  // 0: no maximum
    bool clear = false;
};

// sheetconv CSV WORKBOOK -Sheet:S -Row:R -Col:C [-Max:M [-Clear]] [-NoDisp] [-NoSave]
//
// The caller builds one command line and quotes a file name with blanks;
// the arguments may come split by a shell-like splitter (quotes removed) or
// split at blanks only (quotes kept). A sheet name is never quoted, so its
// blanks leave it in several words after -Sheet:.
Outcome parseCommandLine(const std::vector<std::string> &args, Options &options);

constexpr int kMaxSheetNumber = 255;
constexpr int kMaxSheetPosition = 1 << 20;

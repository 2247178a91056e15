#pragma once

#include "common/replacement_file.h"
#include "core/list_entry.h"
#include "export/csv_format.h"

#include <QString>

#include <atomic>

struct AppState;
struct RunSeams;

struct ExportRequest {
    QString statement;
    QString fileName;
    ReplacementFile::Link link = ReplacementFile::Link::Follow; // Replace for a name from a condition file
    EntryList items;        // the output items with their type codes, in output order
    bool writeHeader = true;
    qint32 rowLimit = 0;    // 0: every row
    csv_format::Encoding encoding = csv_format::Encoding::Cp932;
    bool blockFetch = true; // false: one row per call and every value through SQLGetData
    // The file is written but does not take the name (the name keeps what it
    // held) when the run gives fewer rows than this, or when refuseReplaced
    // and a character became "?".
    qint32 minRows = 0;
    bool refuseReplaced = false;
    bool formulaGuard = false; // a text value that a spreadsheet would read as a formula gets a leading "'"
};

// Where the CSV writer first put "?" for a character: the file's line and
// column (1 for the first), and the character.
struct ReplacedPlace {
    qint64 line = 0;
    int column = 0;
    char32_t character = 0;
};

// Why a file that was written whole did not take its name.
enum class Withheld { None, TooFewRows, CharactersReplaced };

struct ExportResult {
    qint16 result = -1;  // 0 rows written, 9 cancelled (the rows so far stay), -1 anything else
    qint32 rows = 0;
    bool noRows = false; // -1 because the statement gave no row at all
    bool fileNotOpened = false; // -1 because the CSV file could not be opened
    bool connectionDiscarded = false; // the driver kept the connection after a cancel: a new one is needed
    qint64 bytes = 0;                 // written into the file
    qint64 replaced = 0;              // characters written as "?" (CP932 lacks them, or they were no UTF-8)
    ReplacedPlace firstReplaced;
    Withheld withheld = Withheld::None; // -1 because the file was kept from its name
};

// Runs the statement on the session and writes its rows into the CSV file;
// every failure has shown its message when this returns. A set `cancelled`
// ends the run after the row in progress, keeping the rows written. What runs
// it, and where, is ExportJob's (export_job.h).
ExportResult runExport(AppState &app, RunSeams &seams, const ExportRequest &request, const std::atomic<bool> &cancelled);

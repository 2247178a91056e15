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
};

struct ExportResult {
    qint16 result = -1;  // 0 rows written, 9 cancelled (the rows so far stay), -1 anything else
    qint32 rows = 0;
    bool noRows = false; // -1 because the statement gave no row at all
    bool fileNotOpened = false; // -1 because the CSV file could not be opened
    bool connectionDiscarded = false; // the driver kept the connection after a cancel: a new one is needed
};

// Runs the statement on the session and writes its rows into the CSV file;
// every failure has shown its message when this returns. A set `cancelled`
// ends the run after the row in progress, keeping the rows written. What runs
// it, and where, is ExportJob's (export_job.h).
ExportResult runExport(AppState &app, RunSeams &seams, const ExportRequest &request, const std::atomic<bool> &cancelled);

#pragma once

#include "db/catalog.h"
#include "export/csv_export.h"
#include "sql/statement_design.h"

#include <QDate>
#include <QList>
#include <QString>

struct QueryDesign;

// What a run takes beside the design itself.
struct RunSettings {
    QDate today = QDate::currentDate();
    bool rowLimitAsked = false;     // the limit option is on
    QString rowLimitText;           // the limit as typed (a condition file's number as text)
    QList<int> conditionRows;       // the designer's row of each condition, to name the box to correct; empty: 0, 1, 2, …
    QString fileName;               // the CSV file
    ReplacementFile::Link link = ReplacementFile::Link::Follow;
    bool writeHeader = true;
    csv_format::Encoding encoding = csv_format::Encoding::Cp932;
};

enum class PlanStatus {
    Ready,            // the statement is built and the export request filled
    TableMissing,     // the design's table is not listed by the data source
    DesignWidened,    // a sort key, a condition or a grouping column is gone: the run would be wider than saved
    CheckRefused,     // the design's checks refused it: message and focus say why
    StatementRefused, // the built statement does not read back as one statement
};

// An item of the design that the table as it is now cannot serve.
struct DroppedItem {
    enum class Kind {
        Item,            // an output item: the export is only narrower without it
        GroupColumn,     // a grouping column of an aggregate design
        SortColumn,
        ConditionColumn,
    };
    Kind kind = Kind::Item;
    QString name;
};

struct RunPlan {
    PlanStatus status = PlanStatus::TableMissing;
    QString message;                       // the refusal, for CheckRefused and StatementRefused
    QString focus;                         // the control to correct (object names, such as "txtKey10")
    QList<DroppedItem> dropped;            // in the design's order: items, then sort keys, then conditions
    QList<CatalogFailure> catalogFailures; // of the table and column listings, in order
    StatementDesign statementDesign;       // the design as the table serves it
    qint32 rowLimit = 0;                   // once checked; 0 for none
    ExportRequest request;                 // statement, file and options; complete when Ready
};

// A design made into a run: its table and columns are looked up in the
// catalog (a designer shows its own lists through one), each item, sort key
// and condition is matched to a column of the table as it is now, and the
// result is checked and built into one statement. Nothing runs and nothing
// is shown: the caller tells the user what the plan says.
RunPlan prepareRun(const QueryDesign &design, Catalog &catalog, const RunSettings &settings = {});

#pragma once

#include "export/csv_format.h"

#include <QDate>
#include <QString>

class DesignerModel;
struct RunSeams;

struct RunOutcome {
    qint16 result = -1;  // 0 rows written, 9 cancelled, -1 anything else
    QString focus;       // the control to correct when the check failed or the file could not be opened
    QString statement;   // what was built, when it got that far
    qint32 rows = 0;     // rows written
    bool noRows = false; // the statement ran and gave no row
    bool fileNotOpened = false; // the CSV file could not be created (the focus goes to txtName)
    bool connectionDiscarded = false; // the run was cancelled and left its connection behind: connect again
};

struct RunOptions {
    QDate today = QDate::currentDate();
    csv_format::Encoding encoding = csv_format::Encoding::Cp932;
    bool onlyBuild = false; // stop once the statement is built (torvel-batch --sql)
    bool csvNameFromFile = false; // txtName came from a condition file: a link at that name is replaced, not followed
};

// The designer's run: check the input, build the statement, show it when
// asked, execute it and write the CSV file. A second run while one is in
// progress is refused.
RunOutcome CreateCsv(DesignerModel &designer, RunSeams &seams, const RunOptions &options = {});

#pragma once

#include "sql/statement_design.h"

#include <QList>
#include <QString>

class DesignerModel;
struct QueryDesign;

// The design of the designer's current state, as a run reads it.
StatementDesign statementDesignOf(const DesignerModel &designer);

// The designer's rows as a design, as a condition file keeps it: the rows
// that name a column, gaps closed, each carrying the connector that the
// statement puts before the next one; values as the user meant them
// (condition_value::asMeant). `rows`, when given, gets the designer's
// row of each condition.
QueryDesign queryDesignOf(const DesignerModel &designer, QList<int> *rows = nullptr);

struct CheckResult {
    qint16 result = 0;  // 0 acceptable, -1 a problem was reported in lblMsg
    QString focus;      // the control to correct
};

// Checks the designer's input before a run; the first problem found is put
// into lblMsg. On success the row limit of the run is set in the settings
// (0 when no limit is asked for).
CheckResult CheckDesign(DesignerModel &designer);

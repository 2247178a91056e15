#pragma once

#include "sql/statement_design.h"

#include <QString>

struct DesignCheck {
    QString message; // the first problem found; empty when the design can run
    QString focus;   // the control to correct (object names, such as "txtKey10")
    qint32 rowLimit = 0; // the run's row limit when acceptable; 0 when no limit is asked for
};

// Checks a design before a run, stopping at the first problem.
DesignCheck checkStatementDesign(const StatementDesign &design);

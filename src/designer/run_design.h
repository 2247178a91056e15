#pragma once

#include "sql/statement_design.h"

#include <QString>

class DesignerModel;

// The design of the designer's current state, as a run reads it.
StatementDesign statementDesignOf(const DesignerModel &designer);

struct CheckResult {
    qint16 result = 0;  // 0 acceptable, -1 a problem was reported in lblMsg
    QString focus;      // the control to correct
};

// Checks the designer's input before a run; the first problem found is put
// into lblMsg. On success the row limit of the run is set in the settings
// (0 when no limit is asked for).
CheckResult CheckDesign(DesignerModel &designer);

#pragma once

#include "db/identifiers.h"
#include "sql/query_guard.h"
#include "sql/statement_design.h"

#include <QString>

struct DesignCheck {
    QString message; // the first problem found; empty when the design can run
    QString focus;   // the control to correct (object names, such as "txtKey10")
    qint32 rowLimit = 0; // the run's row limit when acceptable; 0 when no limit is asked for
};

// Checks a design before a run, stopping at the first problem: first what
// the user is used to being told (a missing value, a text without quotes, a
// number that is none), then that every value is one literal (see
// condition_value.h) and every alias a name the driver can quote.
DesignCheck checkStatementDesign(const StatementDesign &design, const IdentifierRules &names = IdentifierRules(),
                                 const SqlDialect &dialect = SqlDialect());

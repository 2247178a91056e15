#pragma once

#include "sql/date_parameter.h"
#include "sql/statement_design.h"

#include <QDate>
#include <QString>

class IdentifierRules;

// The SELECT statement of a design: output items, FROM, WHERE, GROUP BY,
// ORDER BY. Values go in as the user typed them, without the blanks around
// them (date parameters expanded, wildcards translated); names from the
// catalog and aliases are quoted where the driver needs it. Date parameters in
// conditions on date and timestamp columns are written in dateColumnFormat,
// all others with slashes.
QString buildStatement(const StatementDesign &design, const IdentifierRules &names, const QDate &today,
                       DateFormat dateColumnFormat = DateFormat::Slashes);

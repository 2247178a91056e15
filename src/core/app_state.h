#pragma once

#include "core/query_design.h"
#include "core/settings.h"
#include "db/odbc_session.h"

#include <QString>

class Prompts;

// The process-wide state: one instance, owned by main() (or by a test) and
// passed by reference to whatever needs it.
struct AppState {
    explicit AppState(Prompts &prompts) : prompts(prompts) {}

    Prompts &prompts;
    QString productTitle = QStringLiteral("Torvel for ODBC");
    Settings settings;
    QueryDesign design;
    OdbcSession odbc;
    qint16 cancelRequested = 0;
    QString statementText;
};

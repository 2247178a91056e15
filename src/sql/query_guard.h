#pragma once

#include <QChar>
#include <QStringView>

class Catalog;

// How the connected database reads the quotes of a statement, as far as it
// decides where a statement ends.
struct SqlDialect {
    // The driver's quote for names; a name in it holds anything, its own
    // quote doubled. Null when unknown: every quote is then read as the
    // strictest database reads it.
    QChar identifierQuote;
    // A backslash in '…' escapes the next character (MariaDB, and any
    // database not known to keep it).
    bool backslashEscapes = true;
};

// Asks the catalog; an unconnected ODBC session gives the strict reading.
SqlDialect sqlDialectOf(Catalog &catalog);

// Whether SQL text is one statement for every driver the program meets, read
// conservatively: quoted literals and names are skipped, and outside them the
// text holds no ";". Anything whose reading differs between databases in a
// way that could hide a ";" (a backslash outside a name, an unterminated
// quote, a block comment, dollar quoting, a quote character inside a line
// comment) counts as not one statement. Names in the dialect's own quote are
// read as that database reads them; a backslash in '…' passes only where the
// database keeps it, and never right before a quote.
bool isSingleStatement(QStringView sql, const SqlDialect &dialect = {});

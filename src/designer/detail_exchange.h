#pragma once

#include <QString>

class Prompts;

// What passes between the designer and the value detail dialog. One exchange
// lives as long as the designer: the notation and extraction choices carry
// over from one opening to the next.
struct DetailExchange {
    // Set by the designer at each opening.
    QString sourceTable;       // the designer's tableReference
    QString sourceOwner;       // the owner part of it; empty when the table is named alone
    QString sourceTableName;   // the name part, without surrounding spaces
    QString sourceColumn;      // without surrounding spaces
    qint16 sourceTypeCode = 0; // the column's ODBC type code, as its list entry carries it
    bool isDateColumn = false;

    // Set by the dialog.
    QString resultText;        // empty: nothing was chosen
    // Dates in "'" rather than "#": no driver here accepts #…#, so ODBC notation comes first.
    bool odbcNotation = true;
    qint16 extractMode = 0;    // 0 date, 1 date and time, 2 time, -1 date parameter
};

// The value box a contents button serves: cmdDetail(k) serves row k / 2, the
// first box for an even k and the second for an odd one.
struct DetailTarget {
    int row = 0;
    bool secondBox = false;
};
DetailTarget detailTargetOf(int buttonIndex);

// What the designer knows when a contents button is pressed.
struct DetailSource {
    QString tableName;      // the picked table; empty when none is picked
    QString owner;          // as the column listing gives it (empty when the table is named alone)
    QString tableReference; // as the column listing gives it
    QString columnName;     // the condition row's column; empty when the row has none
    qint16 typeCode = 0;    // that column's type code
};

// Empties resultText and fills the exchange for an opening. False, after
// showing why, when there is nothing to read values from: the dialog stays shut.
bool prepareDetail(DetailExchange &exchange, const DetailSource &source, Prompts &prompts);

// What the value box holds after the dialog has closed: its current text when
// nothing was chosen, else the result enclosed for the column's type.
QString detailValueBoxText(const DetailExchange &exchange, const QString &currentText);

// The result as the value box gets it: date and time values cut by the
// extraction mode and enclosed in "#" (ACCESS notation) or "'" (ODBC
// notation); text values enclosed in "'"; anything else unchanged. An
// apostrophe inside "'" is doubled so that the condition stays one literal.
QString formatDetailResult(const QString &resultText, qint16 typeCode, bool odbcNotation, qint16 extractMode);

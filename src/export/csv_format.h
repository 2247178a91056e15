#pragma once

#include <QByteArray>
#include <QByteArrayView>

// How values become CSV fields: "," between fields, CR LF after each line,
// character and date/time columns in double quotes, and every field that
// holds ",", a double quote, CR or LF in double quotes with its own double
// quotes doubled, so the file reads back as the values written.
namespace csv_format {

enum class Encoding { Cp932, Utf8, Utf8Bom };

// 1 for the character and date/time type codes, whose values are quoted.
qint16 Type_Cnvt(qint32 typeCode);

bool needsQuotes(QByteArrayView utf8);

// Appends one field from a UTF-8 value in the file's encoding.
void appendField(QByteArray &line, QByteArrayView utf8, bool quoted, Encoding encoding);

// What a file in this encoding starts with.
QByteArray preamble(Encoding encoding);

} // namespace csv_format

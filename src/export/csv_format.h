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

// The most bytes writeField can write for this value: every byte a doubled
// quote, and the two that enclose the field.
inline qsizetype fieldRoom(QByteArrayView utf8)
{
    return 2 * utf8.size() + 2;
}

// Writes one field from a UTF-8 value, in the file's encoding, at w (which
// has fieldRoom(utf8) bytes free) and returns the end of what was written.
char *writeField(char *w, QByteArrayView utf8, bool quoted, Encoding encoding);

// What a file in this encoding starts with.
QByteArray preamble(Encoding encoding);

} // namespace csv_format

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
qint16 csvTypeClass(qint32 typeCode);

bool needsQuotes(QByteArrayView utf8);

// Values from this size on have their room counted rather than guessed.
constexpr qsizetype kCountedRoomFrom = 64 * 1024;

// The room of a long value: its bytes, one more for each double quote, and
// the two that enclose the field (CP932 never takes more bytes than UTF-8).
qsizetype countedFieldRoom(QByteArrayView utf8);

// The most bytes writeField can write for this value. A short one gets a
// bound without a look at it: every byte a doubled quote, and the two that
// enclose the field. A long one, which may need a buffer of its own, is
// counted, so that the buffer is little more than the value.
inline qsizetype fieldRoom(QByteArrayView utf8)
{
    return utf8.size() < kCountedRoomFrom ? 2 * utf8.size() + 2 : countedFieldRoom(utf8);
}

// Writes one field from a UTF-8 value, in the file's encoding, at w (which
// has fieldRoom(utf8) bytes free) and returns the end of what was written.
char *writeField(char *w, QByteArrayView utf8, bool quoted, Encoding encoding);

// writeField for a quoted value known to hold no double quote.
char *writeQuotedWithoutQuotes(char *w, QByteArrayView utf8, Encoding encoding);

// What a file in this encoding starts with.
QByteArray preamble(Encoding encoding);

} // namespace csv_format

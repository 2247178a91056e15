#pragma once

#include <QByteArray>
#include <QString>

// The one place where text becomes bytes and back. Files (settings, condition
// files, CSV) speak CP932 so they move unchanged between this program and its
// Windows counterpart; ODBC speaks UTF-8, which every Linux driver expects.
namespace codec {

// Characters that CP932 cannot hold become "?".
QByteArray toCp932(QStringView text);
QString fromCp932(QByteArrayView bytes);
// True when CP932 holds every character, so toCp932 puts no "?" in.
bool fitsCp932(QStringView text);

// Files of our own (settings file, condition files) stay CP932 while every
// character fits, so they read the same in the Windows program; text with a
// character CP932 cannot hold is written whole as UTF-8 behind a byte-order
// mark, rather than lose it to "?". Reading takes either.
inline constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF", 3);
QByteArray encodeFileText(QStringView text);
QString decodeFileText(QByteArrayView bytes);

QByteArray toOdbc(QStringView text);
QString fromOdbc(QByteArrayView bytes);

// True when the byte opens a double-byte character in CP932.
constexpr bool isCp932LeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Writes UTF-8 text as CP932 ("?" for what CP932 cannot hold, and for
// broken UTF-8) at w and returns the end of what was written. CP932 never
// takes more bytes than UTF-8 for the same text, so utf8.size() bytes of room
// are enough. This is the export's per-value path: a table lookup per
// character, no intermediate QString.
char *writeUtf8AsCp932(QByteArrayView utf8, char *w);
void appendUtf8AsCp932(QByteArrayView utf8, QByteArray &out);

// The characters the two above have put "?" for on this thread: how many,
// and the first (U+FFFD for bytes that were no UTF-8) with the field the
// caller said it was writing then. Counted where the "?" is written, so that
// text CP932 holds costs nothing; a run resets it first.
struct Replacements {
    qint64 count = 0;
    char32_t first = 0;
    int field = 0;      // set by the caller before each field
    int firstField = 0; // field when the first was replaced
};
inline thread_local Replacements t_replacements;

} // namespace codec

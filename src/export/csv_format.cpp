#include "export/csv_format.h"

#include "common/codec.h"
#include "db/type_codes.h"

#include <cstring>

namespace csv_format {
namespace {

void appendText(QByteArray &line, QByteArrayView utf8, Encoding encoding)
{
    if (encoding == Encoding::Cp932)
        codec::appendUtf8AsCp932(utf8, line);
    else
        line.append(utf8);
}

} // namespace

qint16 Type_Cnvt(qint32 typeCode)
{
    switch (type_codes::normalise(qint16(typeCode))) {
    case 1: case 9: case 10: case 11: case 12:
        return 1;
    default:
        return 0;
    }
}

bool needsQuotes(QByteArrayView utf8)
{
    for (const char c : utf8) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

void appendField(QByteArray &line, QByteArrayView utf8, bool quoted, Encoding encoding)
{
    if (!quoted && !needsQuotes(utf8)) {
        appendText(line, utf8, encoding);
        return;
    }
    line.append('"');
    // Double quotes are ASCII in both encodings, so doubling them in the
    // UTF-8 bytes doubles them in the output as well.
    qsizetype start = 0;
    for (;;) {
        const void *hit = start < utf8.size() ? std::memchr(utf8.data() + start, '"', size_t(utf8.size() - start)) : nullptr;
        if (!hit) {
            appendText(line, utf8.sliced(start), encoding);
            break;
        }
        const qsizetype at = static_cast<const char *>(hit) - utf8.data();
        appendText(line, utf8.sliced(start, at + 1 - start), encoding);
        line.append('"');
        start = at + 1;
    }
    line.append('"');
}

QByteArray preamble(Encoding encoding)
{
    return encoding == Encoding::Utf8Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
}

} // namespace csv_format

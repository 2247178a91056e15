#include "export/csv_format.h"

#include "common/codec.h"
#include "db/type_codes.h"

#include <array>
#include <cstring>

namespace csv_format {
namespace {

char *writeText(QByteArrayView utf8, char *w, Encoding encoding)
{
    if (encoding == Encoding::Cp932)
        return codec::writeUtf8AsCp932(utf8, w);
    if (!utf8.isEmpty()) // a NULL comes as an empty view with no data at all
        std::memcpy(w, utf8.data(), size_t(utf8.size()));
    return w + utf8.size();
}

} // namespace

qint16 csvTypeClass(qint32 typeCode)
{
    switch (type_codes::normalise(qint16(typeCode))) {
    case 1: case 9: case 10: case 11: case 12:
        return 1;
    default:
        return 0;
    }
}

qsizetype countedFieldRoom(QByteArrayView utf8)
{
    qsizetype quotes = 0;
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    while (p < end && (p = static_cast<const char *>(std::memchr(p, '"', size_t(end - p))))) {
        ++quotes;
        ++p;
    }
    return utf8.size() + quotes + 2;
}

bool needsQuotes(QByteArrayView utf8)
{
    static constexpr auto special = [] {
        std::array<bool, 256> table{};
        table[','] = table['"'] = table['\r'] = table['\n'] = true;
        return table;
    }();
    for (const char c : utf8) {
        if (special[static_cast<unsigned char>(c)])
            return true;
    }
    return false;
}

namespace {

constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighs = 0x8080808080808080ULL;

// The high bit of each byte of x that equals c, and perhaps of a byte after
// one that does: enough to say "none here".
inline quint64 bytesEqual(quint64 x, unsigned char c)
{
    const quint64 diff = x ^ (kOnes * c);
    return (diff - kOnes) & ~diff & kHighs;
}

// The value in the file's encoding with each double quote doubled, in one
// pass: ASCII without a double quote goes eight bytes at a time, and each
// run of bytes outside ASCII goes to the encoding whole (an ASCII byte never
// lies inside a UTF-8 sequence, so a run holds whole characters).
char *writeDoubled(QByteArrayView utf8, char *w, Encoding encoding)
{
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    while (p < end) {
        quint64 x;
        while (end - p >= 8 && (std::memcpy(&x, p, 8), ((x & kHighs) | bytesEqual(x, '"')) == 0)) {
            std::memcpy(w, &x, 8);
            w += 8;
            p += 8;
        }
        if (p == end)
            break;
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x80) {
            *w++ = char(b);
            if (b == '"')
                *w++ = '"';
            ++p;
            continue;
        }
        const char *const run = p;
        while (p < end && static_cast<unsigned char>(*p) >= 0x80)
            ++p;
        w = writeText(QByteArrayView(run, p - run), w, encoding);
    }
    return w;
}

} // namespace

char *writeField(char *w, QByteArrayView utf8, bool quoted, Encoding encoding)
{
    if (!quoted) {
        // Numbers and most short texts are ASCII with nothing to quote: copied
        // as they are checked, eight bytes at a time, then one at a time.
        static constexpr auto plain = [] {
            std::array<bool, 256> table{};
            for (int c = 0; c < 0x80; ++c)
                table[c] = c != ',' && c != '"' && c != '\r' && c != '\n';
            return table;
        }();
        char *const start = w;
        const char *p = utf8.data();
        const char *const end = p + utf8.size();
        quint64 x;
        while (end - p >= 8 && (std::memcpy(&x, p, 8),
                                ((x & kHighs) | bytesEqual(x, ',') | bytesEqual(x, '"') | bytesEqual(x, '\r')
                                 | bytesEqual(x, '\n')) == 0)) {
            std::memcpy(w, &x, 8);
            w += 8;
            p += 8;
        }
        while (p < end && plain[static_cast<unsigned char>(*p)])
            *w++ = *p++;
        if (p == end)
            return w;
        w = start;
        if (!needsQuotes(utf8))
            return writeText(utf8, w, encoding);
    }
    *w++ = '"';
    w = writeDoubled(utf8, w, encoding);
    *w++ = '"';
    return w;
}

char *writeQuotedWithoutQuotes(char *w, QByteArrayView utf8, Encoding encoding)
{
    *w++ = '"';
    w = writeText(utf8, w, encoding);
    *w++ = '"';
    return w;
}

QByteArray preamble(Encoding encoding)
{
    return encoding == Encoding::Utf8Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
}

} // namespace csv_format

#include "common/codec.h"

#include <QStringDecoder>
#include <QStringList>

#include <cstring>
#include <vector>

#include <iconv.h>

namespace codec {
namespace {

constexpr const char *kCp932 = "windows-31j";

// CP932 as Windows reads it: ICU's "windows-31j" supplies the double-byte and
// katakana mappings, but it swaps the control codes 0x1A, 0x1C and 0x7F, which
// Windows passes through: ASCII is taken as it is.
std::vector<char16_t> buildDecodeTable()
{
    std::vector<char16_t> decode(0x10000, 0); // CP932 code (one byte, or lead << 8 | trail) -> character (0: none)
    QList<int> codes;
    QByteArray candidates;
    for (int b = 0xA1; b <= 0xDF; ++b) {
        codes << b;
        candidates.append(char(b)).append('\n');
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isCp932LeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F)
                continue;
            codes << (lead << 8 | trail);
            candidates.append(char(lead)).append(char(trail)).append('\n');
        }
    }
    // Every candidate is one unit to the decoder (trail bytes are all in
    // range), so the pieces line up with the codes.
    QStringDecoder decoder(kCp932);
    const QStringList pieces = QString(decoder.decode(candidates)).split(u'\n');
    for (qsizetype i = 0; i < codes.size() && i < pieces.size(); ++i) {
        const QString &piece = pieces[i];
        if (piece.size() != 1 || piece[0] == QChar(0xFFFD) || piece[0] == QChar(0x1A))
            continue;
        decode[codes[i]] = piece[0].unicode();
    }
    for (char16_t c = 0; c < 0x80; ++c)
        decode[c] = c;
    return decode;
}

// CP932 as Windows writes it. glibc's converter has the characters CP932
// holds only one way (the wave dash U+301C as 81 60, − U+2212 as 81 7C, ¢ as 81 91),
// which ICU's table turns into "?"; its ASCII is ASCII, control codes
// included. U+0000 stays "none" here like every character without a form:
// the writers pass NUL through before they look, as iconv does.
std::vector<quint16> buildEncodeTable()
{
    std::vector<quint16> encode(0x10000, 0); // BMP character -> CP932 code (0: none)
    // From glibc's own wide characters there is one conversion step rather
    // than two, which keeps the 64K single-character calls near a millisecond.
    const iconv_t cd = iconv_open("CP932", "WCHAR_T");
    if (cd == iconv_t(-1))
        qFatal("glibc has no CP932 converter (gconv modules missing?)");
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        wchar_t in = wchar_t(c);
        unsigned char out[2];
        char *inAt = reinterpret_cast<char *>(&in);
        char *outAt = reinterpret_cast<char *>(out);
        size_t inLeft = sizeof in;
        size_t outLeft = sizeof out;
        if (iconv(cd, &inAt, &inLeft, &outAt, &outLeft) == size_t(-1))
            continue;
        encode[c] = outLeft == 0 ? quint16(out[0] << 8 | out[1]) : out[0];
    }
    iconv_close(cd);
    return encode;
}

// Built when first needed, so that a program that only reads (sheetconv)
// never builds the other one.
const std::vector<char16_t> &decodeTable()
{
    static const std::vector<char16_t> table = buildDecodeTable();
    return table;
}

const std::vector<quint16> &encodeTable()
{
    static const std::vector<quint16> table = buildEncodeTable();
    return table;
}

void appendCode(quint16 code, QByteArray &out)
{
    if (code == 0 && !out.isNull())
        out.append('?');
    else if (code > 0xFF)
        out.append(char(code >> 8)).append(char(code & 0xFF));
    else
        out.append(char(code));
}

// CP932 of the text; complete is cleared when a character had to become "?".
QByteArray encodeCp932(QStringView text, bool &complete)
{
    const std::vector<quint16> &encode = encodeTable();
    QByteArray out;
    out.reserve(text.size() * 2);
    complete = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.append('?'); // nothing outside the BMP is in CP932
            complete = false;
            ++i;
            continue;
        }
        if (c == 0) {
            out.append('\0');
        } else if (const quint16 code = encode[c]) {
            appendCode(code, out);
        } else {
            out.append('?');
            complete = false;
        }
    }
    return out;
}

} // namespace

QByteArray toCp932(QStringView text)
{
    bool complete = true;
    return encodeCp932(text, complete);
}

bool fitsCp932(QStringView text)
{
    bool complete = true;
    encodeCp932(text, complete);
    return complete;
}

QByteArray encodeFileText(QStringView text)
{
    bool complete = true;
    QByteArray cp932 = encodeCp932(text, complete);
    if (complete)
        return cp932;
    return kUtf8Bom.toByteArray() + text.toUtf8();
}

QString decodeFileText(QByteArrayView bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return QString::fromUtf8(bytes.sliced(kUtf8Bom.size()));
    return fromCp932(bytes);
}

QString fromCp932(QByteArrayView bytes)
{
    const std::vector<char16_t> &decode = decodeTable();
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.append(QChar(char16_t(b)));
            continue;
        }
        char16_t c = 0;
        if (isCp932LeadByte(b)) {
            // A lead byte without a trail byte stands alone; what follows is read on its own.
            const auto trail = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
            if (trail >= 0x40 && trail != 0x7F && trail <= 0xFC) {
                c = decode[b << 8 | trail];
                ++i;
            }
        } else {
            c = decode[b];
        }
        out.append(c ? QChar(c) : QChar(u'?'));
    }
    return out;
}

QByteArray toOdbc(QStringView text)
{
    return text.toUtf8();
}

QString fromOdbc(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

namespace {

constexpr char32_t kBroken = 0xFFFD; // what bytes that are no UTF-8 are reported as

} // namespace

char *writeUtf8AsCp932(QByteArrayView utf8, char *w)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    // Looked up at the first character outside ASCII: a value of ASCII alone,
    // the common one, never pays for the table's guard.
    const quint16 *encode = nullptr;
    auto code = [&encode](char32_t cp) {
        if (!encode)
            encode = encodeTable().data();
        return encode[cp];
    };
    // The count lives in thread-local memory, which the per-character path
    // never touches; `what` tells what was replaced, and is only asked then.
    auto put = [&w](quint16 mapped, auto what) {
        if (mapped > 0xFF) {
            *w++ = char(mapped >> 8);
            *w++ = char(mapped & 0xFF);
        } else {
            *w++ = mapped ? char(mapped) : '?'; // unmappable, or a sequence cut short
            if (Q_UNLIKELY(mapped == 0)) {
                Replacements &r = t_replacements;
                if (r.count++ == 0) {
                    r.first = what();
                    r.firstField = r.field;
                }
            }
        }
    };
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            // Most of a typical value is ASCII, which passes through eight bytes at a time.
            quint64 eight;
            if (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080ULL) == 0)) {
                std::memcpy(w, &eight, 8);
                w += 8;
                p += 8;
            } else {
                *w++ = char(b);
                ++p;
            }
            continue;
        }
        // Kana and kanji are three bytes in UTF-8.
        if ((b & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const char32_t cp = ((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            put(cp >= 0x800 ? code(cp) : 0, [cp] { return cp >= 0x800 ? cp : kBroken; });
            p += 3;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            put(0, [] { return kBroken; });
            ++p;
            continue;
        }
        int taken = 1;
        while (taken <= extra && p + taken < end && (p[taken] & 0xC0) == 0x80) {
            cp = (cp << 6) | (p[taken] & 0x3F);
            ++taken;
        }
        // An over-long form (C0 A2 for a double quote) is broken UTF-8, not the
        // ASCII character: it must not slip past the quoting as one.
        const char32_t shortest = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        const bool whole = taken > extra && cp >= shortest && cp <= 0x10FFFF;
        put(whole && cp < 0x10000 ? code(cp) : 0, [whole, cp] { return whole ? cp : kBroken; });
        p += taken;
    }
    return w;
}

void appendUtf8AsCp932(QByteArrayView utf8, QByteArray &out)
{
    const qsizetype start = out.size();
    out.resize(start + utf8.size());
    out.resize(writeUtf8AsCp932(utf8, out.data() + start) - out.constData());
}

} // namespace codec

#include "common/codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace codec {
namespace {

constexpr const char *kCp932 = "windows-31j";

QByteArray encodeCharByChar(QStringView text)
{
    // ICU substitutes its own code (0xFCFC) for an unmappable character; the
    // files we share with the Windows program carry "?" there instead.
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        QStringEncoder encoder(kCp932); // its error flag never clears
        const QByteArray piece = encoder.encode(text.mid(i, len));
        out += encoder.hasError() || piece.isEmpty() ? QByteArray("?") : piece;
        i += len;
    }
    return out;
}

} // namespace

QByteArray toCp932(QStringView text)
{
    QStringEncoder encoder(kCp932);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError())
        return bytes;
    return encodeCharByChar(text);
}

QString fromCp932(QByteArrayView bytes)
{
    QStringDecoder decoder(kCp932);
    return decoder.decode(bytes);
}

QByteArray toOdbc(QStringView text)
{
    return text.toUtf8();
}

QString fromOdbc(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

QByteArray cutCp932(const QByteArray &bytes, int maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    int end = 0;
    while (end < maxBytes) {
        const int width = isCp932LeadByte(static_cast<unsigned char>(bytes[end])) ? 2 : 1;
        if (end + width > maxBytes)
            break;
        end += width;
    }
    return bytes.left(end);
}

} // namespace codec

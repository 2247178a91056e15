#include "db/type_codes.h"

#include <QStringList>

namespace type_codes {

qint16 fromDriver(qint16 code)
{
    switch (code) {
    case 91: return 9;
    case 92: return 10;
    case 93: return 11;
    default: return code;
    }
}

qint16 normalise(qint16 code)
{
    switch (fromDriver(code)) {
    case -1: return 12;
    case -8: return 1;
    case -9: return 12;
    case -10: return 12;
    default: return fromDriver(code);
    }
}

QString label(qint16 code)
{
    static const QStringList labels = {
        QStringLiteral("テキスト(CHAR)型"), QStringLiteral("数値(NUMERIC)型"), QStringLiteral("数値(DECIMAL)型"),
        QStringLiteral("数値(LONG)型"), QStringLiteral("数値(INT)型"), QStringLiteral("数値(単精度)型"),
        QStringLiteral("数値(実数)型"), QStringLiteral("数値(倍精度)型"), QStringLiteral("日付型"),
        QStringLiteral("時刻型"), QStringLiteral("日付(ｽﾀﾝﾌﾟ)型"), QStringLiteral("テキスト(VCHAR)型"),
    };
    const qint16 normalised = normalise(code);
    return normalised >= 1 && normalised <= 12 ? labels.at(normalised - 1) : QString();
}

TypeClass typeClass(qint16 code)
{
    const qint16 normalised = normalise(code);
    if (normalised == 1 || normalised == 12)
        return TypeClass::Text;
    if (normalised >= 2 && normalised <= 8)
        return TypeClass::Numeric;
    if (normalised >= 9 && normalised <= 11)
        return TypeClass::DateTime;
    return TypeClass::None;
}

} // namespace type_codes

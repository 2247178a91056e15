#pragma once

// The texts of the database layer: the type names the designer shows beside a
// column, and the start of a driver's message.

#include <QString>

namespace texts {

inline QString typeChar() { return QStringLiteral("テキスト(CHAR)型"); }
inline QString typeNumeric() { return QStringLiteral("数値(NUMERIC)型"); }
inline QString typeDecimal() { return QStringLiteral("数値(DECIMAL)型"); }
inline QString typeLong() { return QStringLiteral("数値(LONG)型"); }
inline QString typeInt() { return QStringLiteral("数値(INT)型"); }
inline QString typeSingle() { return QStringLiteral("数値(単精度)型"); }
inline QString typeReal() { return QStringLiteral("数値(実数)型"); }
inline QString typeDouble() { return QStringLiteral("数値(倍精度)型"); }
inline QString typeDate() { return QStringLiteral("日付型"); }
inline QString typeTime() { return QStringLiteral("時刻型"); }
inline QString typeTimestamp() { return QStringLiteral("日付(ｽﾀﾝﾌﾟ)型"); }
inline QString typeVarchar() { return QStringLiteral("テキスト(VCHAR)型"); }

// Put before the driver's records.
inline QString odbcErrorPrefix() { return QStringLiteral("ODBCエラー:"); }
// Instead of the records when the driver died while fetching; %1 is the signal.
inline QString driverDiedWhileFetching()
{
    return QStringLiteral("ODBCドライバーがデータの取得中に異常終了しました（シグナル %1）");
}

// The session reads statements in another character set than UTF-8; %1 is
// the setting and the set found ("character_set_client=cp932").
inline QString sessionNotUtf8()
{
    return QStringLiteral("接続先が UTF-8 以外の文字セットで文を読むため、接続を中止しました（%1）");
}

} // namespace texts

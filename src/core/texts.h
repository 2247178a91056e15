#pragma once

// The program's own texts: torvelo.ini's sections and keys as the file holds
// them, the design's list entries, and the messages of settings and connecting.

#include <QString>

namespace texts {

// torvelo.ini
inline QString iniEnvironmentSection() { return QStringLiteral("環境設定"); }
inline QString iniLinkageSection() { return QStringLiteral("外部連携"); }
inline QString iniDataSourceKey() { return QStringLiteral("データソース名"); }
inline QString iniConnectionStringKey() { return QStringLiteral("ＯＤＢＣ文字列"); }
inline QString iniCsvFileKey() { return QStringLiteral("ＣＳＶファイル"); }
inline QString iniShowStatementKey() { return QStringLiteral("ＳＱＬ表示"); }
inline QString iniFormulaGuardKey() { return QStringLiteral("数式ガード"); }
inline QString iniRowLimitKey() { return QStringLiteral("最大件数"); }
inline QString iniWriteHeaderKey() { return QStringLiteral("ヘッダー表示"); }
inline QString iniWorkFolderKey() { return QStringLiteral("作業フォルダ"); }
inline QString iniLoginTimeoutKey() { return QStringLiteral("ログインタイムアウト"); }
inline QString iniConverterKey() { return QStringLiteral("Ｅｘｃｅｌ連携"); }
inline QString iniWorkbookKey() { return QStringLiteral("Ｅｘｃｅｌファイル"); }
inline QString iniWorkbookCommandKey() { return QStringLiteral("Ｅｘｃｅｌ"); }
inline QString iniSheetKey() { return QStringLiteral("シート番号"); }
inline QString iniColumnKey() { return QStringLiteral("カラム位置"); }
inline QString iniRowKey() { return QStringLiteral("行位置"); }
inline QString iniMaxRecordsKey() { return QStringLiteral("最大レコード数"); }
inline QString iniClearToMaxKey() { return QStringLiteral("クリア有無"); }

// A converter named in torvelo.ini that is not there: these two lines, then
// detailsLabel() with the system's reason.
inline QString converterSettingUnreadable() { return QStringLiteral("ＳＨＥＥＴＣＯＮＶ連携情報の取得に失敗しました"); }
inline QString converterLinkDisabled()
{
    return QStringLiteral("ＳＨＥＥＴＣＯＮＶ連携は無効になります。ＩＮＩファイルを確認してください");
}
inline QString detailsLabel() { return QStringLiteral("詳細："); }

// The head entry of every condition and sort column list: no column.
inline QString noneEntry() { return QStringLiteral("（なし）"); }

inline QString operatorEqual() { return QStringLiteral("＝"); }
inline QString operatorNotEqual() { return QStringLiteral("≠"); }
inline QString operatorGreater() { return QStringLiteral("＞"); }
inline QString operatorGreaterOrEqual() { return QStringLiteral("≧"); }
inline QString operatorLess() { return QStringLiteral("＜"); }
inline QString operatorLessOrEqual() { return QStringLiteral("≦"); }
inline QString operatorRange() { return QStringLiteral("範囲"); }
inline QString operatorFuzzy() { return QStringLiteral("曖昧検索"); }

inline QString sortAscending() { return QStringLiteral("昇順"); }
inline QString sortDescending() { return QStringLiteral("降順"); }

inline QString aggregateSum() { return QStringLiteral("合計"); }
inline QString aggregateCount() { return QStringLiteral("カウント"); }
inline QString aggregateAverage() { return QStringLiteral("平均"); }
inline QString aggregateMaximum() { return QStringLiteral("最大値"); }
inline QString aggregateMinimum() { return QStringLiteral("最小値"); }

// The program ends after either.
inline QString odbcAreaAllocationFailed() { return QStringLiteral("ＯＤＢＣ領域の割り付けに失敗しました"); }
inline QString odbcEnvironmentAllocationFailed() { return QStringLiteral("ＯＤＢＣ環境の割り付けに失敗しました"); }

// Put before the driver's message when a connect fails.
inline QString connectErrorPrefix() { return QStringLiteral("error"); }
// The data source dialog and the condition file window, when the connect fails.
inline QString connectFailed() { return QStringLiteral("ＤＢ接続に失敗しました"); }
// Connecting again after a lost connection failed: these two lines.
inline QString reconnectFailed() { return QStringLiteral("ＤＢの復旧再接続に失敗しました。"); }
inline QString endingProcessing() { return QStringLiteral("処理を終了します"); }

} // namespace texts

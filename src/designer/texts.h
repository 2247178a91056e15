#pragma once

// The designer's texts: the messages of its lists and of a run, and those of
// the data source, value list and aggregate windows behind it.

#include <QString>

namespace texts {

// The selected items list.
inline QString noMoveWithSeveralSelected() { return QStringLiteral("複数選択の場合は位置の入れ替えはできません"); }

// A run. %1 is the number of rows, %2 the CSV file's full path.
inline QString csvWritten() { return QStringLiteral("%1件をＣＳＶファイルに出力しました：%2"); }
// %1 is the number of rows written before the stop.
// After csvWritten: %1 characters CP932 lacks were written as "?".
inline QString csvReplacedNote() { return QStringLiteral("（CP932 にない文字 %1 個を ? にしました）"); }
// %1 is the number of rows written before the stop.
inline QString csvStopped() { return QStringLiteral("ＣＳＶファイルの作成を中止しました（%1件出力済み）"); }

// Saving a design whose value holds a line break.
inline QString lineBreakInValue() { return QStringLiteral("改行を含む値は条件ファイルに保存できません"); }

// The data source window.
inline QString specifyDataSource() { return QStringLiteral("ＯＤＢＣ名を指定してください"); }
inline QString specifyCsvFile() { return QStringLiteral("ＣＳＶファイル名を指定してください"); }
inline QString csvFileTitle() { return QStringLiteral("ＣＳＶファイル名の指定"); }
inline QString csvFileFilter() { return QStringLiteral("ＣＳＶファイル(*.csv)"); }
inline QString allFilesFilter() { return QStringLiteral("全てのファイル(*.*)"); }

// The value list window: opening it, and how a line shows what it cannot show.
inline QString specifyTable() { return QStringLiteral("テーブル名を指定してください"); }
inline QString specifyColumn() { return QStringLiteral("項目名を指定してください"); }
// A line break and the statement follow.
inline QString valueStatementNotSingle() { return QStringLiteral("ＳＱＬ文が一つの文になりません"); }
inline QString nullMark() { return QStringLiteral("［NULL］"); }
inline QString emptyMark() { return QStringLiteral("［空文字］"); }

// The aggregate window. The head entry of its function list: no aggregate.
inline QString noAggregate() { return QStringLiteral("(なし)"); }
// The default alias of an expression; the item's place follows.
inline QString expressionAlias() { return QStringLiteral("式"); }
inline QString noArithmeticOnChar() { return QStringLiteral("テキスト(CHAR)型の為、算術計算は行えません"); }
inline QString noArithmeticOnVarchar() { return QStringLiteral("テキスト(VCHAR)型の為、算術計算は行えません"); }
inline QString aliasHasSeparator() { return QStringLiteral("別名に「:」「<」「>」や制御文字は使用できません"); }

} // namespace texts

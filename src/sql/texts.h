#pragma once

// The refusals of a design's checks, and the date parameter's units.

#include <QString>

namespace texts {

inline QString identifierQuoteUnreadable() { return QStringLiteral("ドライバーから識別子の引用符を読めないため、SQL文を作れません。"); }
inline QString selectAtLeastOneItem() { return QStringLiteral("選択項目は最低１項目選んでください"); }
inline QString enterCondition() { return QStringLiteral("検索条件を入力してください"); }
inline QString fuzzyOnlyOnText() { return QStringLiteral("曖昧検索はテキスト以外にはできません"); }
inline QString fuzzyNeedsWildcard() { return QStringLiteral("曖昧検索には'％(＊）'か'＿（？）'の記号が必要です"); }
inline QString quoteText() { return QStringLiteral("テキストデータは’で括ってください"); }
inline QString enterNumber() { return QStringLiteral("数字を入力してください"); }
inline QString quoteDate() { return QStringLiteral("日付データは’または＃で括ってください"); }
// The built statement, read back, is more than one statement.
inline QString statementNotSingle()
{
    return QStringLiteral("ＳＱＬ文が一つの文になりません（項目の別名などに「;」「\\」「$$」やコメント、閉じていない引用符があります）");
}
inline QString setRowLimit() { return QStringLiteral("最大取得件数をセットしてください"); }
// %1 is the row, %2 one of the value reasons below.
inline QString conditionValueWrong() { return QStringLiteral("検索条件%1行目の値が正しくありません（%2）"); }
inline QString specifyAlias() { return QStringLiteral("別名を指定してください"); }
// %1 is the item's place in the list.
inline QString aliasForbiddenCharacter()
{
    return QStringLiteral("選択項目%1番目の別名に「:」「<」「>」や制御文字は使用できません");
}
// %1 is the item's place in the list.
inline QString aliasOnlyPlainCharacters()
{
    return QStringLiteral("選択項目%1番目の別名は、このデータソースでは英数字と「_」だけで書いてください");
}
// Added to a refusal whose value holds a full-width character: %1 is it, or
// fullWidthSpace().
inline QString holdsFullWidth() { return QStringLiteral("（全角の %1 が含まれています）"); }
inline QString fullWidthSpace() { return QStringLiteral("空白"); }

// Why a condition value is refused.
inline QString valueNotOneLiteral()
{
    return QStringLiteral("書けるのは数値、'…' の文字列、#…#・{d '…'}・{ts '…'} の日付、日付パラメータ、NULL のどれか一つです");
}
inline QString valueControlCharacter() { return QStringLiteral("改行やタブなどの制御文字は使えません"); }
inline QString valueBackslash() { return QStringLiteral("このデータベースでは値に \\ を使えません"); }
inline QString valueBackslashBeforeQuote() { return QStringLiteral("\\ の直後に ' は書けません"); }

// The date parameter's units, in list order.
inline QString dateToday() { return QStringLiteral("当日"); }
inline QString dateDaysBefore() { return QStringLiteral("日前"); }
inline QString dateDaysAfter() { return QStringLiteral("日後"); }
inline QString dateMonthsBefore() { return QStringLiteral("月前"); }
inline QString dateMonthsAfter() { return QStringLiteral("月後"); }
inline QString dateYearsBefore() { return QStringLiteral("年前"); }
inline QString dateYearsAfter() { return QStringLiteral("年後"); }

} // namespace texts

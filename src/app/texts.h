#pragma once

// The sample data of the pictures of the windows: the names of the demo
// database's sales table and its columns, a sample design's entries, and the
// files the pictures name.

#include <QString>

namespace texts {

// The window that stands for another application when the focus leaves.
inline QString demoOtherApplication() { return QStringLiteral("別のアプリケーション"); }

// The demo database: the sales table and the columns the sample design uses.
inline QString demoSalesTable() { return QStringLiteral("売上"); }
inline QString demoDateColumn() { return QStringLiteral("日付"); }
inline QString demoProductColumn() { return QStringLiteral("商品名"); }
inline QString demoNotesColumn() { return QStringLiteral("備考"); }

// The sample design: a sum with an alias, and a fuzzy condition on the product.
inline QString demoSumEntry() { return QStringLiteral("合計金額:合計<金額>"); }
inline QString demoProductPattern() { return QStringLiteral("'*ん*'"); }

// The files the pictures name.
inline QString demoCsvFile() { return QStringLiteral("売上.csv"); }
inline QString demoWorkbookFile() { return QStringLiteral("売上集計.xlsx"); }
// A converter in a folder not made yet: its path needs more than one line.
inline QString demoMissingConverter()
{
    return QStringLiteral("変換プログラムの置き場所/まだ作られていないフォルダ/sheetconv");
}

} // namespace texts

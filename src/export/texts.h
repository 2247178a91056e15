#pragma once

// The texts of the export, the converter dialog and opening a written file.

#include <QString>

namespace texts {

// The export's messages. Where a driver's message exists, it follows on the
// next line.
inline QString cursorNotOpened() { return QStringLiteral("SQL TABLE Get Memory Error(No.1)"); }
inline QString statementFailed() { return QStringLiteral("SQL 起動エラー(No.2)"); }
inline QString columnCountFailed() { return QStringLiteral("SQL TABLE Get Error(No.3)"); }
inline QString columnDescriptionFailed() { return QStringLiteral("SQL TABLE Get Error(No.4)"); }
inline QString dataNotObtained() { return QStringLiteral("Unable to obtain Data."); }
inline QString cursorNotFreed() { return QStringLiteral("ODBC free Error(No.7)"); }
// The file name and the system's reason follow, a line each.
inline QString csvNotOpened() { return QStringLiteral("出力（ＣＳＶ）ファイルが開けませんでした"); }
// The file name and the system's reason follow, a line each.
inline QString csvNotWritten() { return QStringLiteral("出力（ＣＳＶ）ファイルへの書き込みに失敗しました"); }
inline QString noMatchingRows() { return QStringLiteral("該当データが１件も存在しません"); }
// A value holds a double quote: these two lines, then the value.
inline QString quoteInData() { return QStringLiteral("データ中に[\"]が含まれています。"); }
inline QString replaceQuoteQuestion() { return QStringLiteral("［’］に置き換えますか？"); }

// No program could open the written file; the path follows on the next line.
inline QString nothingOpensFile() { return QStringLiteral("ファイルを開けるプログラムが見つかりません"); }

// The converter dialog.
inline QString workbookFileTitle() { return QStringLiteral("Ｅｘｃｅｌ　Ｆｉｌｅの指定"); }
inline QString columnTooLarge() { return QStringLiteral("列番号は255以下を入力してください"); }
inline QString rowTooLarge() { return QStringLiteral("行番号は9999以下を入力してください"); }
inline QString maxRecordsTooLarge() { return QStringLiteral("最大レコード数は65536以下を入力してください"); }
inline QString maxRecordsPlusRowTooLarge() { return QStringLiteral("最大レコード数と先頭行番号の合計が65536を超えています"); }
inline QString columnBelowOne() { return QStringLiteral("列は１以上を指定してください"); }
inline QString rowBelowOne() { return QStringLiteral("行は１以上を指定してください"); }
inline QString conversionStarting() { return QStringLiteral("変換処理起動中..."); }
inline QString conversionFinished() { return QStringLiteral("変換処理が完了しました"); }
inline QString conversionFinishedOpenWorkbook() { return QStringLiteral("変換処理が完了しました。Excelを起動しますか？"); }
// A failed conversion: this text, then the converter's own message or one of
// the three below.
inline QString conversionFailed() { return QStringLiteral("Excelへの変換に失敗しました："); }
// %1 is the system's reason.
inline QString converterNotStarted() { return QStringLiteral("変換プログラムを起動できません（%1）"); }
inline QString converterCrashed() { return QStringLiteral("変換プログラムが異常終了しました"); }
// %1 is the exit code.
inline QString converterExitCode() { return QStringLiteral("変換プログラムが終了コード%1で終了しました"); }

} // namespace texts

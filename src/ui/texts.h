/*
 * Each caption, label, button and window-only message is held as an inline function that returns a
 * QString built by QStringLiteral, grouped under the window that shows it. A window names the
 * function rather than repeating the literal, so a text is changed in one place, and a text reused
 * by several windows changes for all of them. Each call gives a QString over literal data fixed at
 * compile time, with nothing converted at run time. The file must therefore be saved in an
 * encoding the compiler reads as UTF-8, or every text in it comes out garbled.
 */
#pragma once

// The windows' own texts: captions, labels and buttons, and the few messages
// that only a window gives.

#include <QString>

namespace texts {

// The data source list's first column.
inline QString dataSourceHeader() { return QStringLiteral("データソース名"); }

// Buttons that several windows share.
inline QString closeButton() { return QStringLiteral("閉じる"); }
// Shared by several windows: changing this text changes the cancel button everywhere that uses it,
// which is not the case for halfWidthCancelButton.
inline QString cancelButton() { return QStringLiteral("キャンセル"); }
// The gap between the two characters is a full-width space that is part of the text;
// loadDesignButton and saveDesignButton are spaced the same way.
inline QString runButton() { return QStringLiteral("実　行"); }
inline QString createFolderCaption() { return QStringLiteral("フォルダ作成"); }
// Ends with a full-width colon, which csvFileNameCaption does not, so the two cannot stand in for
// each other.
inline QString csvFileNameLabel() { return QStringLiteral("ＣＳＶファイル名："); }
inline QString loadDesignButton() { return QStringLiteral("読　込"); }

// The designer window.
inline QString writeHeaderCheck() { return QStringLiteral("ヘッダ作成"); }
// The designer's check boxes take their labels from here; the checked state is kept elsewhere.
inline QString showStatementCheck() { return QStringLiteral("ＳＱＬ表示"); }
inline QString environmentButton() { return QStringLiteral("環境設定"); }
inline QString csvFileNameCaption() { return QStringLiteral("ＣＳＶファイル名"); }
inline QString tableNameCaption() { return QStringLiteral("テーブル名"); }
inline QString saveDesignButton() { return QStringLiteral("保　存"); }
inline QString aggregateButton() { return QStringLiteral("拡張指定"); }
inline QString selectedItemsCaption() { return QStringLiteral("選択項目"); }
inline QString conditionsCaption() { return QStringLiteral("検索条件"); }
inline QString valueListButton() { return QStringLiteral("内容"); }
inline QString sortKeysCaption() { return QStringLiteral("ソートキー"); }
// The frame caption, the two radio choices and the two halves around the count are separate
// functions, so each can be changed without touching the others.
inline QString rowLimitFrame() { return QStringLiteral("最大件数の指定"); }
inline QString rowLimitOn() { return QStringLiteral("行う"); }
inline QString rowLimitOff() { return QStringLiteral("行わない"); }
inline QString rowLimitBefore() { return QStringLiteral("最大"); }
inline QString rowLimitAfter() { return QStringLiteral("件まで取り出す"); }
inline QString createButton() { return QStringLiteral("作成"); }
inline QString createAndOpenButton() { return QStringLiteral("ＣＳＶファイル作成後、起動"); }
inline QString convertButton() { return QStringLiteral("Excel に変換"); }
// A message, not a caption: it is shown while something is being waited for, not as a control's
// label.
inline QString readingTables() { return QStringLiteral("テーブル検索中です。しばらくお待ちください"); }
inline QString saveOnExitQuestion() { return QStringLiteral("終了時に内容を保存しますか？"); }

// The data source window.
inline QString dataSourceCaption() { return QStringLiteral("ＯＤＢＣ名指定"); }
inline QString connectionStringLabel() { return QStringLiteral("ＯＤＢＣ接続文字列："); }
// A separate text from runButton, so the data source window's button can be changed on its own.
inline QString connectButton() { return QStringLiteral("実行"); }

// The data source chooser.
inline QString chooseDataSourceCaption() { return QStringLiteral("データソースの選択"); }
inline QString chooseDataSourcePrompt() { return QStringLiteral("接続するデータソースを選んでください"); }
inline QString driverKindHeader() { return QStringLiteral("種類"); }
inline QString driverHeader() { return QStringLiteral("ドライバ"); }
inline QString systemDataSource() { return QStringLiteral("システム"); }
inline QString userDataSource() { return QStringLiteral("ユーザー"); }

// The login window.
inline QString loginCaption() { return QStringLiteral("ログイン"); }
inline QString loginDataSourceLabel() { return QStringLiteral("データソース："); }
inline QString loginDestinationLabel() { return QStringLiteral("接続先："); }
inline QString loginUserLabel() { return QStringLiteral("ユーザー名："); }
inline QString loginPasswordLabel() { return QStringLiteral("パスワード："); }

// The aggregate window.
inline QString aggregateCaption() { return QStringLiteral("拡張機能設定"); }
inline QString aggregateItemLabel() { return QStringLiteral("項目名："); }
inline QString aggregateFunctionLabel() { return QStringLiteral("拡張選択："); }
inline QString aggregateAliasLabel() { return QStringLiteral("別名："); }
inline QString registerButton() { return QStringLiteral("登録"); }
inline QString revokeButton() { return QStringLiteral("取消"); }

// The value list window.
inline QString valueListCaption() { return QStringLiteral("項目内容詳細"); }
inline QString pickFromDatabase() { return QStringLiteral("ＤＢ上の一覧から選択"); }
inline QString useDateParameter() { return QStringLiteral("日付パラメータ定数を利用"); }
inline QString dateOptionsFrame() { return QStringLiteral("日付に関するオプション"); }
inline QString fromToday() { return QStringLiteral("システムの日付(今日)から"); }
inline QString dateNotationFrame() { return QStringLiteral("記述形式"); }
inline QString accessNotation() { return QStringLiteral("ACCESS型記述(＃)"); }
inline QString odbcNotation() { return QStringLiteral("ODBC型記述(’)"); }
inline QString dateTakeFrame() { return QStringLiteral("データ取り出し方式"); }
inline QString takeDate() { return QStringLiteral("日付"); }
inline QString takeDateTime() { return QStringLiteral("日付＆時刻"); }
inline QString takeTime() { return QStringLiteral("時刻"); }
// A separate text from the shared OK-style buttons above, used by the value list window.
inline QString okButton() { return QStringLiteral("了解"); }

// The condition file window.
inline QString storedFileLabel() { return QStringLiteral("格納先ファイル名："); }
// The leading spaces and the long run between the two words are part of the text; the spacing sets
// where the second word sits, so it must be kept when the header is edited.
inline QString fileListHeader() { return QStringLiteral("   ファイル名                        コメント"); }
inline QString fileNameLabel() { return QStringLiteral("ファイル名："); }
inline QString conditionFileNote() { return QStringLiteral("【　識別子：～．tvd　　(Torvel Data）　】"); }
inline QString commentLabel() { return QStringLiteral("コメント："); }
inline QString deleteFileButton() { return QStringLiteral("ファイル削除"); }
inline QString copyFileButton() { return QStringLiteral("ファイル複写"); }

// The folder window.
inline QString folderPrompt() { return QStringLiteral("作成するフォルダ名を指定してください"); }
inline QString folderNameLabel() { return QStringLiteral("フォルダ名："); }

// The converter window.
inline QString converterCaption() { return QStringLiteral("ＳＨＥＥＴＣＯＮＶコンバータ環境設定画面"); }
// Made of full-width characters only, so it keeps a full-width width on the button.
inline QString browseButton() { return QStringLiteral("．．．"); }
inline QString clearToMaxCheck() { return QStringLiteral("最大位置までクリアする"); }
inline QString startConvertButton() { return QStringLiteral("変換開始"); }
inline QString workbookFileLabel() { return QStringLiteral("ＥＸＣＥＬファイル名："); }
inline QString sheetLabel() { return QStringLiteral("シート："); }
inline QString sheetHint() { return QStringLiteral("（Noまたはシート名入力）"); }
inline QString maxRowsLabel() { return QStringLiteral("最大行："); }
inline QString startCellLabel() { return QStringLiteral("先頭位置："); }

// The progress window, and the wait it stands for.
inline QString progressCaption() { return QStringLiteral("ＣＳＶファイル作成状況"); }
inline QString rowsInProgress() { return QStringLiteral("件処理中．．．"); }
inline QString creatingCsv() { return QStringLiteral("ＣＳＶファイル作成中"); }

// The statement window.
inline QString statementCaption() { return QStringLiteral("ＳＱＬ編集画面"); }
inline QString copyToClipboardButton() { return QStringLiteral("クリップボードにコピー"); }
inline QString continueButton() { return QStringLiteral("継続"); }
// Written in half-width characters, unlike cancelButton, so it takes less width on the statement
// window's button.
inline QString halfWidthCancelButton() { return QStringLiteral("ｷｬﾝｾﾙ"); }

// The version window.
inline QString versionCaption() { return QStringLiteral("バージョン情報"); }

} // namespace texts

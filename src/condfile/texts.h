#pragma once

// The texts of condition files: the section lines a file holds, and the
// messages of reading one and of making a folder for it.

#include <QString>

namespace texts {

// A condition file's section lines, in file order.
inline QString sectionStart() { return QStringLiteral("[TORVEL FOR ODBC START]"); }
inline QString commentSection() { return QStringLiteral("[コメント]"); }
inline QString dataSourceSection() { return QStringLiteral("[データソース名]"); }
inline QString connectionStringSection() { return QStringLiteral("[ＯＤＢＣ接続文字列名]"); }
inline QString csvFileSection() { return QStringLiteral("[ＣＳＶファイル名]"); }
inline QString workbookFileSection() { return QStringLiteral("[ＥＸＣＥＬファイル名]"); }
inline QString tableSection() { return QStringLiteral("[テーブル名]"); }
inline QString itemsSection() { return QStringLiteral("[項目情報]"); }
inline QString sortKeysSection() { return QStringLiteral("[キー情報]"); }
inline QString conditionsSection() { return QStringLiteral("[検索情報]"); }
inline QString showStatementSection() { return QStringLiteral("[ＳＱＬ表示]"); }
inline QString writeHeaderSection() { return QStringLiteral("[ヘッダー表示]"); }
inline QString sheetSection() { return QStringLiteral("[シート番号]"); }
inline QString columnSection() { return QStringLiteral("[カラム番号]"); }
inline QString rowSection() { return QStringLiteral("[行番号]"); }
inline QString maxRecordsSection() { return QStringLiteral("[最大レコード数]"); }
inline QString clearToMaxSection() { return QStringLiteral("[クリア有無]"); }
inline QString sectionEnd() { return QStringLiteral("[TORVEL FOR ODBC END]"); }

// A CSV file name from a condition file that does not end in .csv or .txt.
inline QString csvNameNotCsv() { return QStringLiteral("ＣＳＶファイル名は .csv か .txt で指定してください"); }
inline QString notConditionFile() { return QStringLiteral("Torvel for ODBC用ファイルではありません"); }
// %1 and %2 are the limits in MiB.
inline QString conditionFileTooLarge()
{
    return QStringLiteral("条件ファイルが大きすぎます（ファイルは %1 MiB、1 行は %2 MiB まで）");
}
inline QString conditionFileNotRead() { return QStringLiteral("条件ファイル読み込みに失敗しました"); }

// The folder dialog.
inline QString specifyFolder() { return QStringLiteral("フォルダ名を指定してください"); }
// Follows the folder's path.
inline QString createFolderQuestion() { return QStringLiteral("のフォルダを作成しますか"); }
inline QString folderNotCreated() { return QStringLiteral("フォルダの作成に失敗しました"); }
inline QString folderNameHasSlash() { return QStringLiteral("フォルダ名に「/」は使用できません"); }

// The condition file dialog: its captions, then the messages of loading,
// saving, copying and deleting.
inline QString loadCaption() { return QStringLiteral("条件ファイル読み込み"); }
inline QString saveCaption() { return QStringLiteral("条件ファイル保存"); }
inline QString loadButton() { return QStringLiteral("読み込み"); }
inline QString saveButton() { return QStringLiteral("保 存"); }
inline QString conditionFileExtensionNeeded() { return QStringLiteral("識別子は'.tvd'を指定してください"); }
inline QString selectFileFirst() { return QStringLiteral("ファイルを選択してください"); }
inline QString connectWithStringQuestion() { return QStringLiteral("この接続文字列で接続しますか？"); }
inline QString specifyFileName() { return QStringLiteral("ファイルを指定してください"); }
inline QString copySourceIsTarget() { return QStringLiteral("コピー元とコピー先のファイル名が同じです"); }
inline QString conditionFileExists() { return QStringLiteral("条件ファイルが既に存在します。"); }
inline QString overwriteQuestion() { return QStringLiteral("上書きしますか？"); }
// Follows the file name.
inline QString deleteFileQuestion() { return QStringLiteral("　を削除しますか？"); }
// Between the source and target names, then copyFileQuestion() follows.
inline QString copyFileJoin() { return QStringLiteral("　を "); }
inline QString copyFileQuestion() { return QStringLiteral("にコピーしますか？"); }
inline QString copyTargetTitle() { return QStringLiteral("コピー先ファイル名の指定"); }
inline QString conditionFileFilter() { return QStringLiteral("ＳＱＬ条件ファイル(*.tvd)"); }
inline QString fileNameHasSlash() { return QStringLiteral("ファイル名に「/」は使用できません"); }
inline QString conditionFileNotSaved() { return QStringLiteral("条件ファイルの保存に失敗しました"); }

} // namespace texts

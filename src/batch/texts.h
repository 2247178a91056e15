#pragma once

// The texts torvel-batch writes to standard error.

#include <QString>

namespace texts {

// The command line. Follows the option.
inline QString optionValueMissing() { return QStringLiteral(" の値がありません"); }
inline QString quotesOptionValues() { return QStringLiteral("--quotes は keep か replace です"); }
inline QString encodingOptionValues() { return QStringLiteral("--encoding は cp932、utf-8、utf-8-bom のどれかです"); }
// %1 is the longest timeout.
inline QString timeoutOptionValues() { return QStringLiteral("--timeout は 1 から %1 までの秒数です"); }
// %1 is the option, %2 the largest value.
inline QString countOptionValues() { return QStringLiteral("%1 は 0 から %2 までの整数です"); }
inline QString unmappableOptionValues() { return QStringLiteral("--unmappable は replace か fail です"); }
// The option follows.
inline QString unknownOption() { return QStringLiteral("不明なオプションです: "); }
inline QString oneConditionFileOnly() { return QStringLiteral("条件ファイルは一つだけ指定してください"); }
inline QString conditionFileMissing() { return QStringLiteral("条件ファイルを指定してください"); }
inline QString connectionOptionsTogether()
{
    return QStringLiteral("--connection と --connection-file は一緒に指定できません");
}

// The connection string file. %1 is the system's reason; ": " and the path follow each.
inline QString connectionFileNotOpened() { return QStringLiteral("接続文字列ファイルが開けません（%1）"); }
inline QString connectionFileNotRegular() { return QStringLiteral("接続文字列ファイルが通常のファイルではありません"); }
inline QString connectionFileNotOwned() { return QStringLiteral("接続文字列ファイルは実行するユーザーのものにしてください"); }
inline QString connectionFileWritableByOthers()
{
    return QStringLiteral("接続文字列ファイルはグループや他のユーザーが書き込めないようにしてください（chmod 600）");
}
inline QString connectionFileReadableByOthers()
{
    return QStringLiteral("接続文字列ファイルはグループや他のユーザーが読めないようにしてください（chmod 600）");
}
inline QString connectionFileNotRead() { return QStringLiteral("接続文字列ファイルが読めません（%1）"); }
inline QString connectionFileTooLarge() { return QStringLiteral("接続文字列ファイルが大きすぎます（64 KiB まで）"); }
inline QString connectionFileEmpty() { return QStringLiteral("接続文字列ファイルが空です"); }

// The design against the table as it is now; the name follows each.
inline QString groupColumnMissing() { return QStringLiteral("集計のグループにする列がテーブルにありません: "); }
inline QString itemDropped() { return QStringLiteral("テーブルにない項目を除きました: "); }
inline QString sortColumnMissing() { return QStringLiteral("ソートキーの列がテーブルにありません: "); }
inline QString conditionColumnMissing() { return QStringLiteral("検索条件の列がテーブルにありません: "); }
inline QString tableMissing() { return QStringLiteral("テーブルがデータソースにありません: "); }
inline QString wouldWidenDesign() { return QStringLiteral("保存した設計より広く出力することになるため、実行しません"); }
// The file's path follows.
inline QString conditionFileCutShort()
{
    return QStringLiteral("条件ファイルが途中で終わっています（[TORVEL FOR ODBC END] がありません）: ");
}
inline QString outputMissing() { return QStringLiteral("出力（ＣＳＶ）ファイル名がありません（--output で指定してください）"); }

// Runs nobody watches. The CSV file's path follows the first two.
inline QString csvLocked() { return QStringLiteral("別の実行がこのＣＳＶファイルに書いているため、実行しません（--lock）: "); }
// %1 is the system's reason; the lock file's path follows.
inline QString lockNotTaken() { return QStringLiteral("ロックファイルが使えません（%1）: "); }
// %1 is the rows written, %2 the least asked for; the CSV file's path follows.
inline QString tooFewRows() { return QStringLiteral("出力が %1 件で、--min-rows の %2 件に足りないため、前のＣＳＶファイルをそのままにしました: "); }
// %1 is the count, %2 replacedPlace.
inline QString replacedCharacters() { return QStringLiteral("CP932 にない文字 %1 個を ? に置き換えました（%2）"); }
inline QString replacedRefused() { return QStringLiteral("CP932 にない文字が %1 個あるため、前のＣＳＶファイルをそのままにしました（--unmappable fail、%2）"); }
// %1 is the file's line, %2 the column, %3 the character (U+1F600).
inline QString replacedPlace() { return QStringLiteral("最初: %1 行目 %2 列目 %3"); }
// %1 is the seconds, %2 the retry, %3 how many are allowed.
inline QString connectRetry() { return QStringLiteral("接続を %1 秒後にやり直します（%2/%3 回目）"); }
// %1 is the system's reason; the log's path follows.
inline QString logNotWritten() { return QStringLiteral("警告: 実行記録を書けません（%1）: "); }

// Connecting and logging in.
inline QString dataSourceMissing() { return QStringLiteral("接続文字列にデータソースがありません（--connection で指定してください）"); }
inline QString loginNeedsTerminal() { return QStringLiteral("ログインが必要ですが、端末がないため入力できません"); }
// %1 is the data source, %2 where it connects to.
inline QString dataSourceAt() { return QStringLiteral("%1（%2）"); }
// %1 is the data source, %2 the user the string names.
inline QString userPrompt() { return QStringLiteral("%1 のユーザー名 [%2]: "); }
inline QString passwordPrompt() { return QStringLiteral("パスワード: "); }

// Ending early.
inline QString interrupted() { return QStringLiteral("中断しました"); }
inline QString interruptedWithoutServer() { return QStringLiteral("サーバーの応答を待たずに中断しました"); }
// %1 is the seconds.
inline QString connectBeyondLoginTimeout() { return QStringLiteral("接続がログインタイムアウトの %1 秒以内に終わりませんでした"); }
inline QString connectBeyondTimeout() { return QStringLiteral("接続が --timeout の %1 秒以内に終わりませんでした"); }
inline QString serverBeyondTimeout() { return QStringLiteral("サーバーの応答が --timeout の %1 秒を超えたため中止しました"); }

// The row count on a terminal, as printf formats: while the export runs
// (rows, rows a second), and its last line (rows).
inline constexpr char rowsProgressFormat[] = "\r%d 件 (%.0f 件/秒)   ";
inline constexpr char rowsDoneFormat[] = "\r%d 件\n";

// --help, and after a usage error.
inline constexpr char usage[] =
    "usage: torvel-batch [--sql] [--output FILE] [--connection STRING | --connection-file FILE]\n"
    "                    [--trust-connection] [--quotes keep|replace] [--encoding cp932|utf-8|utf-8-bom]\n"
    "                    [--timeout SECONDS] [--convert] [--lock] [--log FILE] [--min-rows N]\n"
    "                    [--retry N] [--retry-wait SECONDS] [--unmappable replace|fail]\n"
    "                    [--formula-guard] DESIGN.tvd\n"
    "       torvel-batch --help | --version\n"
    "\n"
    "  The connection string: --connection, else --connection-file, else the\n"
    "  environment variable TORVEL_CONNECTION, else the condition file's.\n"
    "  Every local user can read --connection through ps: keep a password in a\n"
    "  data source of ~/.odbc.ini (chmod 600), in --connection-file (a file only\n"
    "  its owner may read) or in TORVEL_CONNECTION, or type it when asked.\n"
    "\n"
    "  --sql              print the statement and export nothing\n"
    "  --output FILE      write the CSV file there instead of the design's\n"
    "  --trust-connection connect with the condition file's connection string even\n"
    "                     when it loads code, runs statements at connect time,\n"
    "                     reads or writes other files, or leads elsewhere than\n"
    "                     its data source's entry (refused otherwise)\n"
    "  --timeout SECONDS  the longest the server may keep a call waiting (connecting,\n"
    "                     running the statement, fetching rows); the call is then\n"
    "                     cancelled and the run fails (status 3 or 6). Without it a\n"
    "                     connect may take 30 seconds, the other calls as long as\n"
    "                     they take\n"
    "  --convert          after the export, the conversion the design stores, with\n"
    "                     the sheetconv beside torvel-batch\n"
    "  --lock             hold a lock on .NAME.lock beside the CSV file for the run;\n"
    "                     when another run holds it, end at once (status 10)\n"
    "  --log FILE         append one line per run: start, seconds, status, rows,\n"
    "                     bytes, characters replaced, condition file, CSV file and\n"
    "                     the first line of the message, tab-separated\n"
    "  --min-rows N       fewer rows than N keep the previous CSV file (status 8)\n"
    "  --retry N          try a connect that failed for a reason that may pass\n"
    "                     (SQLSTATE 08..., HYT00, HYT01) again, up to N times\n"
    "  --retry-wait SECONDS  between those tries (default 60)\n"
    "  --unmappable replace|fail  characters that CP932 lacks become ? (replace,\n"
    "                     the default), or keep the previous CSV file (fail: status 6)\n"
    "  --formula-guard    a text value starting with = + - @, a tab or a carriage\n"
    "                     return gets a leading ' so that a spreadsheet shows it\n"
    "\n"
    "exit status: 0 rows written; 1 no row; 2 bad usage, an unreadable, too large or\n"
    "  cut-short condition file, or a connection file refused; 3 connection failed,\n"
    "  refused or timed out; 4 the design's table, or a column that its\n"
    "  conditions, sort keys or grouping use, is not in the data source; 5 the\n"
    "  design fails its checks; 6 the statement, a fetch, creating the CSV file or a\n"
    "  write failed or timed out, or --unmappable fail met a character CP932 lacks;\n"
    "  7 the conversion failed; 8 fewer rows than --min-rows; 9 interrupted (SIGINT,\n"
    "  SIGTERM, SIGHUP: the rows written so far stay); 10 another run holds the\n"
    "  lock (--lock)\n";

} // namespace texts

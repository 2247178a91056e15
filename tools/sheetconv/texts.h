/*
 * Builds each of the converter's user-facing messages as a UTF-8 Japanese string. Each function
 * joins a fixed phrase with the value, path, part or limit it quotes, using std::to_string for
 * numbers and doing no other formatting. usage holds the help text shown for the command line.
 */
#pragma once

// The converter's messages (UTF-8, to standard error) and its usage text.

#include <cstdint>
#include <string>

namespace texts {

// The command line.
inline std::string maxRecordsInvalid(const std::string &value) { return "最大レコード数が不正です: " + value; }
// value is the rejected encoding argument; the message names CP932 and UTF-8 as the accepted
// choices.
inline std::string encodingInvalid(const std::string &value) { return "文字コードが不正です（CP932 か UTF-8）: " + value; }
inline std::string argumentInvalid(const std::string &argument) { return "引数が不正です: " + argument; }
// extra is the surplus argument; the message also advises putting file names that contain spaces
// in double quotes.
inline std::string tooManyArguments(const std::string &extra)
{
    return "引数が多すぎます（空白を含むファイル名は \"\" で囲んでください）: " + extra;
}
inline std::string csvNameMissing() { return "CSVファイル名が指定されていません"; }
inline std::string workbookNameMissing() { return "ブックファイル名が指定されていません"; }
inline std::string sheetMissing() { return "シートが指定されていません（-Sheet:）"; }
inline std::string rowMissing() { return "行位置が指定されていません（-Row:）"; }
// maxRow is the sheet's last row number, shown as the top of the accepted range that starts at 1;
// value is the argument as given.
inline std::string rowInvalid(int maxRow, const std::string &value)
{
    return "行位置が不正です（1から" + std::to_string(maxRow) + "）: " + value;
}
inline std::string columnMissing() { return "列位置が指定されていません（-Col:）"; }
inline std::string columnInvalid(int maxColumn, const std::string &value)
{
    return "列位置が不正です（1から" + std::to_string(maxColumn) + "）: " + value;
}
// maxRow is quoted as the sheet's final row, which the rows to be written would pass.
inline std::string rowsBeyondSheet(int maxRow)
{
    return "書き込む行がシートの最終行（" + std::to_string(maxRow) + "）を超えます";
}
// Takes no number: the column limit is written as the column letters XFD.
inline std::string columnsBeyondSheet() { return "書き込む列がシートの最終列（XFD）を超えます"; }

// The CSV file.
inline std::string csvNotOpened(const std::string &path) { return "CSVファイルが開けません: " + path; }
inline std::string csvTooLarge(const std::string &path) { return "CSVファイルが大きすぎます: " + path; }
inline std::string csvNotRead(const std::string &path) { return "CSVファイルが読めません: " + path; }
// cell is the cell's address, length the value's length and maxLength the per-cell limit, both
// counted in characters and formatted with std::to_string.
inline std::string cellTooLong(const std::string &cell, std::size_t length, std::size_t maxLength)
{
    return "セル " + cell + " の値が長すぎます（" + std::to_string(length) + "文字。1つのセルに入るのは"
           + std::to_string(maxLength) + "文字までです）";
}

// The sheet's name.
inline std::string sheetNameNotUtf8() { return "シート名が UTF-8 の文字ではありません"; }
// code is the character as U+XXXX.
inline std::string sheetNameControlCharacter(const std::string &code)
{
    return "シート名に使えない文字（" + code + "）が含まれています";
}
inline std::string sheetNameForbiddenCharacter(const std::string &name)
{
    return "シート名に使えない文字（: \\ / ? * [ ]）が含まれています: " + name;
}
// name is quoted back whole, after a message stating the 1 to 31 character bound.
inline std::string sheetNameLength(const std::string &name) { return "シート名は1文字以上31文字以下にしてください: " + name; }
inline std::string sheetNameQuoteAtEnds(const std::string &name) { return "シート名の先頭と末尾に ' は使えません: " + name; }
inline std::string sheetNameHistory() { return "History はシート名に使えません"; }

// The workbook. Most of them get the workbook's path in parentheses() after them.
inline std::string parenthesized(const std::string &text) { return "（" + text + "）"; }
// Puts a sheet name inside full-width parentheses and corner brackets, to follow another message.
inline std::string inSheet(const std::string &name) { return "（シート「" + name + "」）"; }
inline std::string xlsNotSupported(const std::string &path) { return ".xls 形式には対応していません。.xlsx で保存してください: " + path; }
// The message covers both the .xls format and an encrypted workbook and asks for a save as .xlsx.
inline std::string compoundFileNotSupported(const std::string &path)
{
    return ".xls 形式（または暗号化されたブック）には対応していません。.xlsx で保存してください: " + path;
}
inline std::string extensionNotXlsx(const std::string &path) { return "ブックの拡張子は .xlsx か .xlsm にしてください: " + path; }
inline std::string workbookNotOpened(const std::string &path) { return "ブックが開けません: " + path; }
inline std::string workbookReadOnly(const std::string &path) { return "ブックが読み取り専用です: " + path; }
inline std::string workbookNotCreated(const std::string &path) { return "ブックを作成できません: " + path; }
inline std::string workbookNotSaved(const std::string &path) { return "ブックを保存できません: " + path; }
// what says what is wrong: a part, one of the texts below, or the path.
inline std::string workbookMalformed(const std::string &what) { return "ブックの形式が不正です: " + what; }
// partMissing and partUnreadable return only a phrase after the part name, suited to being the
// what of workbookMalformed.
inline std::string partMissing(const std::string &part) { return part + " がありません"; }
inline std::string partUnreadable(const std::string &part) { return part + " が読めません"; }
inline std::string sheetTargetMissing(const std::string &name) { return "シート「" + name + "」の参照先がありません"; }
inline std::string noSheets() { return "シートがありません"; }
inline std::string worksheetXmlCut() { return "ワークシートのXMLが途中で切れています"; }
inline std::string worksheetXmlBroken() { return "ワークシートのXMLが壊れています"; }
inline std::string sheetDataUnclosed()
{
    return "ワークシートの sheetData が閉じていません（XMLが途中で切れているか壊れています）";
}
// maxMegabytes is the limit on a part's uncompressed size.
inline std::string partTooLarge(const std::string &part, std::uint64_t maxMegabytes)
{
    return "ブックの部品が大きすぎます: " + part + "（展開後" + std::to_string(maxMegabytes) + "MBまで）";
}
// Opens like partTooLarge, but the parenthesis says the part has too many elements and attributes
// instead of giving a size.
inline std::string partTooManyNodes(const std::string &part)
{
    return "ブックの部品が大きすぎます: " + part + "（要素と属性が多すぎます）";
}
// The ratio comes before the part, unlike the other part messages; the text calls the part a
// suspected compression bomb.
inline std::string partTooCompressed(std::uint64_t maxRatio, const std::string &part)
{
    return "ブックの部品の圧縮率が異常です（" + std::to_string(maxRatio) + "倍を超えます。圧縮爆弾の疑い）: " + part;
}
inline std::string partNotRewritten(const std::string &part) { return "ブックの部品を書き換えられません: " + part; }
// maxMegabytes bounds the combined size of the other sheets that hold formulas; part is the sheet
// quoted at the end.
inline std::string otherSheetsTooLarge(std::uint64_t maxMegabytes, const std::string &part)
{
    return "ブックの数式のあるシートが大きすぎます（ほかのシートの合計で" + std::to_string(maxMegabytes) + "MBまで）: "
           + part;
}
// maxMegabytes bounds the total size of the charts that point at the written rows.
inline std::string chartsTooLarge(std::uint64_t maxMegabytes, const std::string &part)
{
    return "ブックの書き込んだ行を指すグラフが大きすぎます（合計で" + std::to_string(maxMegabytes) + "MBまで）: " + part;
}
// column is the table column a pivot table's calculated field uses; because of that use, the
// column cannot take its header's name.
inline std::string pivotFieldNotRenamed(const std::string &part, const std::string &column)
{
    return "ピボットテーブルの計算フィールドが列「" + column + "」を使っていて、列名を見出しに合わせられません: " + part;
}
// where: a sheet and cell, a table or a defined name.
inline std::string formulaNotRenamed(const std::string &where)
{
    return "数式のテーブル列の参照を、見出しに合わせた列名に直せません: " + where;
}
// The name Excel gives a table column whose header cell is empty.
inline std::string emptyColumnName(int n) { return "列" + std::to_string(n); }
// grown is the table widened to the written rows, and other is the table it would then overlap.
inline std::string tablesOverlap(const std::string &grown, const std::string &other)
{
    return "テーブル「" + grown + "」を書き込んだ行まで広げると、テーブル「" + other + "」と重なります";
}
inline std::string notWorksheet(const std::string &name) { return "ワークシートではないシートには書き込めません: " + name; }
// range is the array formula's range, which the write covers only in part.
inline std::string arrayFormulaPartly(const std::string &range) { return "配列数式の範囲の一部には書き込めません: " + range; }

// Besides the syntax, the text lists the exit codes: 1 for command-line errors, 2 for CSV errors
// (including over-long cell values) and forbidden sheet-name characters, 3 for workbook errors. It
// also states that -NoDisp and -NoSave are accepted and do nothing.
inline constexpr char usage[] =
    "使い方: sheetconv CSVファイル ブックファイル -Sheet:シート名 -Row:行 -Col:列\n"
    "                  [-Max:最大行数 [-Clear]] [-Encoding:CP932|UTF-8] [-NoDisp] [-NoSave]\n"
    "       sheetconv --help | --version\n"
    "\n"
    "CSV ファイルのレコードを、ブックのシートの指定の行・列から書き込みます。\n"
    "ブックがなければ作ります。CSV ファイルは CP932、先頭にバイト順マークが\n"
    "あるか -Encoding:UTF-8 のときは UTF-8 として読みます。\n"
    "  -Max:N    N 行まで書き込みます（-Clear で N 行までの残りの行を空にします）\n"
    "  -NoDisp, -NoSave  互換のために受け付け、何もしません\n"
    "\n"
    "終了コード: 0 成功; 1 コマンドラインの誤り; 2 CSV ファイルの誤り（セルに入らない長さの値を含む）、\n"
    "            シート名に使えない文字（制御文字、: \\ / ? * [ ]）;\n"
    "            3 ブックの誤り（壊れている、大きすぎる、保存できない）。\n"
    "SIGINT、SIGTERM、SIGHUP で止めたときは、ブックを元のまま残します。\n";

} // namespace texts

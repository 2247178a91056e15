/*
 * Tests the condition-file reader and writer: WriteConditionFile, ReadConditionFile,
 * conditionFileBytes and acceptableCsvName. Most cases build file bytes in one of two forms: CP932
 * lines ended by CRLF, or UTF-8 behind a byte-order mark. writeFile stores them in the one
 * temporary folder m_dir, and the reader loads them into a design and settings that start from
 * beforeDesign and beforeSettings. Results are compared through fields, which flattens both
 * objects into "name=value" entries. withChanges builds the expected list as the starting values
 * with only the named fields replaced, so the fields the reader must leave alone are checked too.
 * Round trips write first and then read the same file back into the starting values.
 */
#include "condfile/condition_file.h"

#include "common/codec.h"
#include "support/small_tmpfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Registering both types lets roundTrip_data use them as data columns and lets QFETCH copy them
// out for each row.
Q_DECLARE_METATYPE(QueryDesign)
Q_DECLARE_METATYPE(Settings)

namespace {

// The start marker must be the file's first line exactly as written here: a trailing blank, lower
// case or a blank line before it all give -2 in reads_data.
const QString kStart = u"[TORVEL FOR ODBC START]"_s;
// Lines after the end marker are not read, and a file without it still reads with result 0; the
// optional flag in completeness reports whether it was met.
const QString kEnd = u"[TORVEL FOR ODBC END]"_s;

// The worked example, line by line.
const QStringList kExampleLines = {
    kStart,
    u"[コメント]"_s,            u"月次売上"_s,
    u"[データソース名]"_s,      u"売上DB"_s,
    u"[ＯＤＢＣ接続文字列名]"_s, u"DSN=売上DB;"_s,
    u"[ＣＳＶファイル名]"_s,    u"C:\\work\\uriage.csv"_s,
    u"[ＥＸＣＥＬファイル名]"_s, u""_s,
    u"[テーブル名]"_s,          u"URIAGE"_s,
    u"[項目情報]"_s,            u" 2"_s, u"SHOHIN"_s, u"式2:合計<KINGAKU>"_s,
    u"[キー情報]"_s,            u" 1"_s, u"SHOHIN"_s, u" 0 "_s,
    u"[検索情報]"_s,            u" 1"_s, u"KINGAKU"_s, u" 3 "_s, u"500"_s, u""_s, u" 0 "_s,
    u"[ＳＱＬ表示]"_s,          u" 1 "_s,
    u"[ヘッダー表示]"_s,        u" 1 "_s,
    u"[シート番号]"_s,          u"1"_s,
    u"[カラム番号]"_s,          u" 1 "_s,
    u"[行番号]"_s,              u" 1 "_s,
    u"[最大レコード数]"_s,      u" 0 "_s,
    u"[クリア有無]"_s,          u" 0 "_s,
    kEnd,
};

// Converts each line to CP932 and ends every line, the last one included, with CRLF; an empty list
// gives empty bytes. This is the exact layout the writer must produce for the worked example.
QByteArray fileBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += codec::toCp932(line) + "\r\n";
    return bytes;
}

// The same lines as UTF-8 behind a byte-order mark.
QByteArray utf8FileBytes(const QStringList &lines)
{
    // Joins with CRLF and adds one more CRLF, so the line structure matches fileBytes. Callers
    // that take .mid(3) drop the three mark bytes to get a piece they can search for inside a
    // written file.
    return codec::kUtf8Bom.toByteArray() + (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
}

// A file that starts right and goes on with these lines.
QByteArray afterStart(const QStringList &lines)
{
    // Prefixes the start marker so that a row lists only the lines that matter to it.
    return fileBytes(QStringList{kStart} + lines);
}

// What a reading starts from: every field set, and different from the example.
QueryDesign beforeDesign()
{
    // Each field gets a value the example never has. After a read, a field still at its value here
    // was left alone, and a field that changed was set by the file. The condition entry is column,
    // operator index, two values and the joinOr flag, in the order fields prints them.
    QueryDesign d;
    d.comment = u"前"_s;
    d.tableName = u"T0"_s;
    d.selectedItems = {u"A"_s};
    d.sortKeys = {{u"K"_s, 1}};
    d.conditions = {{u"C"_s, 7, u"x"_s, u"y"_s, true}};
    return d;
}

// Also fills exportRowLimit, workFolder, converterPath and excelCommand, which the condition file
// does not carry; a read that touched them would fail every comparison against exampleSettings.
Settings beforeSettings()
{
    Settings s;
    s.dataSourceName = u"ds0"_s;
    s.connectionString = u"DSN=ds0;"_s;
    s.csvFileName = u"/tmp/a.csv"_s;
    s.showStatement = false;
    s.exportRowLimit = 5;
    s.writeHeader = true;
    s.workFolder = u"/work/"_s;
    s.converterPath = u"/opt/sheetconv"_s;
    s.excelFileName = u"/tmp/a.xlsx"_s;
    s.excelCommand = u"libreoffice"_s;
    s.sheet = u"S"_s;
    s.columnPosition = 7;
    s.rowPosition = 8;
    s.maxRecords = 99;
    s.clearToMax = 1;
    return s;
}

// The design the worked example encodes. Its condition section holds count 1, then KINGAKU,
// operator " 3 ", value 500, an empty second value and " 0 " for joinOr; this is how
// OpGreaterOrEqual and false are written.
QueryDesign exampleDesign()
{
    QueryDesign d;
    d.comment = u"月次売上"_s;
    d.tableName = u"URIAGE"_s;
    d.selectedItems = {u"SHOHIN"_s, u"式2:合計<KINGAKU>"_s};
    d.sortKeys = {{u"SHOHIN"_s, 0}};
    d.conditions = {{u"KINGAKU"_s, design::OpGreaterOrEqual, u"500"_s, QString(), false}};
    return d;
}

// The fields the file does not carry keep the values a reading starts from.
Settings exampleSettings()
{
    Settings s = beforeSettings();
    s.dataSourceName = u"売上DB"_s;
    s.connectionString = u"DSN=売上DB;"_s;
    s.csvFileName = u"C:\\work\\uriage.csv"_s;
    // The empty line after the Excel section reads back as an empty string, not as the starting
    // value.
    s.excelFileName = QString();
    s.showStatement = true;
    s.writeHeader = true;
    // The sheet is text, so it is "1" with no blanks, while the numeric fields below are written
    // as " 1 ".
    s.sheet = u"1"_s;
    s.columnPosition = 1;
    s.rowPosition = 1;
    s.maxRecords = 0;
    s.clearToMax = 0;
    return s;
}

// Every field as "name=value", so that a failed comparison names the field.
QStringList fields(const QueryDesign &d, const Settings &s)
{
    // The count goes first, so an empty list ("0:") and a list of one empty entry ("1:") print
    // differently; two empty entries print as "2:|".
    const auto list = [](qsizetype size, const QStringList &entries) {
        return QString::number(size) + u':' + entries.join(u'|');
    };
    QStringList keys;
    // Each sort key prints as name/orderIndex, "SHOHIN/0" for the example.
    for (const SortKeyRow &k : d.sortKeys)
        keys << k.columnName + u'/' + QString::number(k.orderIndex);
    QStringList conditions;
    // Each condition prints as column/operator/value1/value2/joinOr, with the flag as 0 or 1; the
    // example gives "KINGAKU/3/500//0".
    for (const ConditionRow &c : d.conditions)
        conditions << QStringList{c.columnName, QString::number(c.operatorIndex), c.value1, c.value2, QString::number(c.joinOr)}.join(u'/');
    // The order is fixed and every entry starts with its field name, so the first differing entry
    // QCOMPARE reports names the field.
    return {
        u"comment="_s + d.comment,
        u"tableName="_s + d.tableName,
        u"selectedItems="_s + list(d.selectedItems.size(), d.selectedItems),
        u"sortKeys="_s + list(d.sortKeys.size(), keys),
        u"conditions="_s + list(d.conditions.size(), conditions),
        u"dataSourceName="_s + s.dataSourceName,
        u"connectionString="_s + s.connectionString,
        u"csvFileName="_s + s.csvFileName,
        u"showStatement="_s + QString::number(s.showStatement),
        u"exportRowLimit="_s + QString::number(s.exportRowLimit),
        u"writeHeader="_s + QString::number(s.writeHeader),
        u"workFolder="_s + s.workFolder,
        u"converterPath="_s + s.converterPath,
        u"excelFileName="_s + s.excelFileName,
        u"excelCommand="_s + s.excelCommand,
        u"sheet="_s + s.sheet,
        u"columnPosition="_s + QString::number(s.columnPosition),
        u"rowPosition="_s + QString::number(s.rowPosition),
        u"maxRecords="_s + QString::number(s.maxRecords),
        u"clearToMax="_s + QString::number(s.clearToMax),
    };
}

// Replaces entries by field name, taken as the text up to and including the first '='. For
// "connectionString=DSN=売上DB;" that name is "connectionString=", so an '=' inside the value does
// no harm. Because the '=' is part of the name, "conditions=" cannot match "connectionString=". A
// change whose name matches no entry changes nothing.
QStringList withChanges(QStringList all, const QStringList &changes)
{
    for (const QString &change : changes) {
        const QString name = change.left(change.indexOf(u'=') + 1);
        for (QString &field : all) {
            if (field.startsWith(name))
                field = change;
        }
    }
    return all;
}

// TORVEL_FIXTURES, when set, names the fixture folder; otherwise QFINDTESTDATA looks for
// ../fixtures. The files sit in its condfile subfolder.
QString fixture(const QString &name)
{
    QString dir = qEnvironmentVariable("TORVEL_FIXTURES");
    if (dir.isEmpty())
        dir = QFINDTESTDATA("../fixtures");
    return dir + u"/condfile/"_s + name;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields empty bytes, so the comparison fails instead of the test
    // stopping here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each slot writes its files into m_dir, one file per test function and data row.
class TestConditionFile : public QObject {
    Q_OBJECT
private:
    // Created with the test object and removed with it, so files from earlier slots stay until the
    // run ends.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QString writeFile(const QByteArray &bytes)
    {
        // The name joins the slot name and the data tag, so rows of one slot never share a file,
        // and Truncate empties a file left under the same name. An empty path comes back if the
        // file cannot be opened.
        const QString p = path(QString::fromLatin1(QTest::currentTestFunction()) + u'_' + QString::fromUtf8(QTest::currentDataTag()));
        QFile file(p);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(bytes);
        return p;
    }

private Q_SLOTS:
    void writesTheWorkedExample()
    {
        // A longer file in the way must be cut back, not overwritten in part.
        const QString p = writeFile(QByteArray(4096, 'x'));
        // The 4096 'x' bytes are more than the example takes, so any of them left behind the
        // written bytes would show in the next comparison.
        QCOMPARE(WriteConditionFile(p, exampleDesign(), exampleSettings()), qint16(0));
        QCOMPARE(contents(p), fileBytes(kExampleLines));
        // The count is 43: thirteen single-value sections with one value line each (26), the item
        // list with its count and two names (4), and the key list with count, name and order (4).
        // The condition list adds its count and five fields (7), and the two markers make up the
        // rest.
        QCOMPARE(kExampleLines.size(), 43);
        // The stored fixture must hold the same bytes, so the fixture and kExampleLines cannot
        // drift apart.
        QCOMPARE(contents(fixture(u"worked_example.tvd"_s)), fileBytes(kExampleLines));
    }

    void readsFixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        const QStringList example = fields(exampleDesign(), exampleSettings());
        QTest::newRow("worked example") << u"worked_example.tvd"_s << example;
        // The reordered sections read to the same result, so sections are found by their section
        // lines, not by position.
        QTest::newRow("sections reordered") << u"sections_reordered.tvd"_s << example;
        // The cut record keeps what its lines gave; later sections are not met.
        QTest::newRow("truncated in a list")
            << u"truncated_in_list.tvd"_s
            << withChanges(fields(beforeDesign(), beforeSettings()),
                           {u"comment=月次売上"_s, u"dataSourceName=売上DB"_s, u"connectionString=DSN=売上DB;"_s,
                            u"csvFileName=C:\\work\\uriage.csv"_s, u"excelFileName="_s, u"tableName=URIAGE"_s,
                            u"selectedItems=2:SHOHIN|式2:合計<KINGAKU>"_s, u"sortKeys=1:SHOHIN/0"_s,
                            u"conditions=1:KINGAKU/3///0"_s});
    }
    // Every row expects result 0, the truncated file included.
    void readsFixtures()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        QueryDesign d = beforeDesign();
        Settings s = beforeSettings();
        QCOMPARE(ReadConditionFile(fixture(file), d, s), qint16(0));
        QCOMPARE(fields(d, s), expected);
    }

    // Each row gives the bytes, the expected result and the fields the read changes; every other
    // field must keep its starting value.
    void reads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("changes");

        const QByteArray example = fileBytes(kExampleLines);
        // These four rows give -2 with nothing changed: no bytes, a blank behind the marker, the
        // marker in lower case, and a blank line before it. The marker must be the first line,
        // exactly.
        QTest::newRow("empty file") << QByteArray() << -2 << QStringList();
        QTest::newRow("blank behind start marker") << fileBytes({kStart + u' ', u"[コメント]"_s, u"c"_s}) << -2 << QStringList();
        QTest::newRow("start marker in lower case") << fileBytes({kStart.toLower(), u"[コメント]"_s, u"c"_s}) << -2 << QStringList();
        QTest::newRow("blank line first") << fileBytes({QString(), kStart, u"[コメント]"_s, u"c"_s}) << -2 << QStringList();
        // A byte-order mark switches the whole file to UTF-8, and the example then reads as it
        // does from CP932.
        QTest::newRow("UTF-8 behind a byte order mark") << utf8FileBytes(kExampleLines) << 0
                                                        << fields(exampleDesign(), exampleSettings());
        // The mark says UTF-8, the rest is CP932: the start marker is read, and
        // no section line matches what the Japanese bytes become.
        QTest::newRow("byte order mark before CP932") << codec::kUtf8Bom.toByteArray() + example << 0 << QStringList();
        // Each byte that breaks the UTF-8 reads as U+FFFD.
        QTest::newRow("broken UTF-8 behind a byte order mark")
            << utf8FileBytes({kStart, u"[コメント]"_s}) + "a\xFF\xE3\x81" "b\r\n" + utf8FileBytes({u"[テーブル名]"_s, u"t"_s}).mid(3) << 0
            << QStringList{u"comment=a\uFFFD\uFFFD\uFFFDb"_s, u"tableName=t"_s};
        // Two of the three mark bytes are no mark, so the first line is those bytes plus the
        // marker and does not match: -2.
        QTest::newRow("byte order mark cut short") << "\xEF\xBB" + example << -2 << QStringList();
        // The mark with nothing behind it reads like an empty file.
        QTest::newRow("byte order mark alone") << codec::kUtf8Bom.toByteArray() << -2 << QStringList();
        // With LF alone and no CR, no line ever ends, so the first line is the whole file and
        // cannot equal the marker: -2.
        QTest::newRow("line feeds alone") << QByteArray(example).replace("\r\n", "\n") << -2 << QStringList();

        // The marker without a line end still counts; nothing follows it, so nothing changes.
        QTest::newRow("start marker alone") << codec::toCp932(kStart) << 0 << QStringList();
        // A lone CR ends a line, so the marker, the section line and "c" are three lines and the
        // comment becomes "c".
        QTest::newRow("carriage returns alone") << codec::toCp932(kStart + u"\r[コメント]\rc\r"_s) << 0 << QStringList{u"comment=c"_s};
        // CR followed by CRLF is two line ends. The section line ends at the first CR, and the
        // empty line ended by CRLF is its value. "c" is then an unknown line and is skipped.
        QTest::newRow("CR CR LF") << codec::toCp932(kStart + u"\r\n[コメント]\r\r\nc\r\n"_s) << 0 << QStringList{u"comment="_s};
        // A double-byte lead byte right before CR does not take the CR with it; that line is
        // unknown, and reading goes on with the comment section.
        QTest::newRow("line cut inside a double-byte character")
            << fileBytes({kStart}) + "\x82\r\n" + fileBytes({u"[コメント]"_s, u"c"_s}) << 0 << QStringList{u"comment=c"_s};
        // A lone LF ends no line, so both LFs stay inside the value.
        QTest::newRow("lone LF is part of the value") << afterStart({u"[コメント]"_s, u"a\nb\n"_s}) << 0 << QStringList{u"comment=a\nb\n"_s};

        // With no end marker, the result is still 0 and everything up to the end of the file is
        // applied.
        QTest::newRow("no end marker") << afterStart({u"[コメント]"_s, u"新"_s}) << 0 << QStringList{u"comment=新"_s};
        // Once the end marker is met, the lines after it are not read.
        QTest::newRow("lines after end marker") << afterStart({kEnd, u"[コメント]"_s, u"c"_s}) << 0 << QStringList();
        // Empty lines, an unknown section line and a line of one blank between sections are
        // skipped.
        QTest::newRow("blank and unknown lines")
            << afterStart({QString(), u"[不明]"_s, u"[コメント]"_s, u"c"_s, u" "_s, u"[テーブル名]"_s, u"t"_s}) << 0
            << QStringList{u"comment=c"_s, u"tableName=t"_s};
        // Section lines match only character for character. A trailing blank, half-width ODBC and
        // half-width katakana each make an unknown line, and their values are skipped with them.
        QTest::newRow("section lines compared exactly")
            << afterStart({u"[コメント] "_s, u"c"_s, u"[ODBC接続文字列名]"_s, u"x"_s, u"[ﾃｰﾌﾞﾙ名]"_s, u"t"_s}) << 0 << QStringList();
        // The line after a section line is its value even when it looks like a section line.
        QTest::newRow("value that looks like a section line") << afterStart({u"[コメント]"_s, u"[テーブル名]"_s}) << 0
                                                              << QStringList{u"comment=[テーブル名]"_s};
        // Values keep their blanks, and an empty line sets an empty string.
        QTest::newRow("blanks kept, empty text read")
            << afterStart({u"[コメント]"_s, u" a "_s, u"[ＥＸＣＥＬファイル名]"_s, QString()}) << 0
            << QStringList{u"comment= a "_s, u"excelFileName="_s};
        // The later occurrence of a section wins.
        QTest::newRow("section met twice") << afterStart({u"[コメント]"_s, u"a"_s, u"[コメント]"_s, u"b"_s}) << 0
                                           << QStringList{u"comment=b"_s};
        // A list met again is replaced, not extended: A and B give way to C alone.
        QTest::newRow("list met twice")
            << afterStart({u"[項目情報]"_s, u" 2"_s, u"A"_s, u"B"_s, u"[項目情報]"_s, u" 1"_s, u"C"_s}) << 0
            << QStringList{u"selectedItems=1:C"_s};

        // The thirteen sections that take one value line.
        const QStringList singleValueSections = {
            u"[コメント]"_s, u"[データソース名]"_s, u"[ＯＤＢＣ接続文字列名]"_s, u"[ＣＳＶファイル名]"_s,
            u"[ＥＸＣＥＬファイル名]"_s, u"[テーブル名]"_s, u"[ＳＱＬ表示]"_s, u"[ヘッダー表示]"_s, u"[シート番号]"_s,
            u"[カラム番号]"_s, u"[行番号]"_s, u"[最大レコード数]"_s, u"[クリア有無]"_s,
        };
        // A file ending right after such a section line leaves that field at its starting value
        // instead of clearing it.
        for (const QString &section : singleValueSections)
            QTest::addRow("ends after %s", qPrintable(section)) << afterStart({section}) << 0 << QStringList();

        // The row holds a section line and one value line. An empty change means the value is
        // refused and the field keeps its starting value.
        const auto number = [](const char *tag, const QString &section, const QString &line, const QString &change) {
            QTest::newRow(tag) << afterStart({section, line}) << 0 << (change.isEmpty() ? QStringList() : QStringList{change});
        };
        const QString column = u"[カラム番号]"_s;
        // A number may have blanks or tabs around it and a plus or minus sign before it, but no
        // blank between sign and digits.
        number("blank digits blank", column, u" 1 "_s, u"columnPosition=1"_s);
        number("digits alone", column, u"1"_s, u"columnPosition=1"_s);
        number("two blanks before", column, u"  1"_s, u"columnPosition=1"_s);
        number("tabs around", column, u"\t1\t"_s, u"columnPosition=1"_s);
        number("plus sign", column, u"+1"_s, u"columnPosition=1"_s);
        number("minus sign", column, u"-1 "_s, u"columnPosition=-1"_s);
        // The column position holds 16 bits. 32767 and -32768 read, while 32768 and -32769 further
        // down are refused instead of wrapping.
        number("16-bit top", column, u" 32767 "_s, u"columnPosition=32767"_s);
        number("16-bit bottom", column, u"-32768 "_s, u"columnPosition=-32768"_s);
        // Refused values: letters, an empty line, a decimal point, two numbers, hexadecimal,
        // full-width digits, a sign alone and anything past the field's range.
        number("letters", column, u"abc"_s, QString());
        number("empty line", column, QString(), QString());
        number("decimal point", column, u"1.0"_s, QString());
        number("two numbers", column, u"1 2"_s, QString());
        number("hexadecimal", column, u"0x1"_s, QString());
        number("full-width digit", column, u"１"_s, QString());
        number("blank after sign", column, u"- 1"_s, QString());
        number("sign alone", column, u"-"_s, QString());
        number("over 16 bits", column, u" 32768 "_s, QString());
        number("under 16 bits", column, u"-32769 "_s, QString());
        number("huge", column, u"99999999999999999999999"_s, QString());
        // Max records holds 32 bits, so its limits are those of qint32.
        number("32-bit top", u"[最大レコード数]"_s, u" 2147483647 "_s, u"maxRecords=2147483647"_s);
        number("32-bit bottom", u"[最大レコード数]"_s, u"-2147483648 "_s, u"maxRecords=-2147483648"_s);
        number("over 32 bits", u"[最大レコード数]"_s, u" 2147483648 "_s, QString());
        // Flags read as numbers: 0 gives false, and any other number gives true, as " 2 " shows;
        // letters are refused.
        number("flag off", u"[ヘッダー表示]"_s, u" 0 "_s, u"writeHeader=0"_s);
        number("flag other than 1", u"[ＳＱＬ表示]"_s, u" 2 "_s, u"showStatement=1"_s);
        number("flag of letters", u"[ヘッダー表示]"_s, u"on"_s, QString());

        // Count 0 gives an empty list where before there was one key.
        QTest::newRow("empty list") << afterStart({u"[キー情報]"_s, u" 0"_s}) << 0 << QStringList{u"sortKeys=0:"_s};
        // A count that is not a number, on the first list of the file, gives an empty list.
        // Reading goes on with the next line, which is taken as a section line.
        QTest::newRow("first count not a number")
            << afterStart({u"[キー情報]"_s, u"x"_s, u"[テーブル名]"_s, u"t"_s}) << 0
            << QStringList{u"sortKeys=0:"_s, u"tableName=t"_s};
        // The refused "?" leaves the count at 2 from the item list. The four lines after it are
        // therefore read as two key records: K1 with order 1 and K2 with order 0.
        QTest::newRow("count not a number keeps the previous count")
            << afterStart({u"[項目情報]"_s, u" 2"_s, u"A"_s, u"B"_s, u"[キー情報]"_s, u"?"_s, u"K1"_s, u" 1 "_s, u"K2"_s, u" 0 "_s})
            << 0 << QStringList{u"selectedItems=2:A|B"_s, u"sortKeys=2:K1/1|K2/0"_s};
        // A negative count gives an empty list, and no lines are taken as records.
        QTest::newRow("negative count")
            << afterStart({u"[項目情報]"_s, u"-3"_s, u"[テーブル名]"_s, u"t"_s}) << 0
            << QStringList{u"selectedItems=0:"_s, u"tableName=t"_s};
        // Numeric record fields that do not parse read as 0: "≧" for the operator and "Or" for
        // joinOr. The text fields are still taken.
        QTest::newRow("record field not a number")
            << afterStart({u"[検索情報]"_s, u" 1"_s, u"C"_s, u"≧"_s, u"v"_s, QString(), u"Or"_s}) << 0
            << QStringList{u"conditions=1:C/0/v//0"_s};
        // A list section with nothing after it clears the list, unlike a single-value section at
        // the end of the file.
        QTest::newRow("ends after list section line") << afterStart({u"[検索情報]"_s}) << 0 << QStringList{u"conditions=0:"_s};
        // Count 3, with the file ending in the second record. The first record is whole. The
        // second has its column and operator 4, empty values and joinOr 0. No third record is
        // made.
        QTest::newRow("ends inside a record")
            << afterStart({u"[検索情報]"_s, u" 3"_s, u"C1"_s, u" 2 "_s, u"v1"_s, u"v2"_s, u" 1 "_s, u"C2"_s, u" 4 "_s}) << 0
            << QStringList{u"conditions=2:C1/2/v1/v2/1|C2/4///0"_s};
        // A count larger than the lines left yields only the records read; no empty entries fill
        // up the count.
        QTest::newRow("count beyond the file") << afterStart({u"[項目情報]"_s, u" 32767"_s, u"A"_s}) << 0
                                               << QStringList{u"selectedItems=1:A"_s};
        // Record lines are taken as values, so an end marker inside a list becomes an item and the
        // comment section after it is still read.
        QTest::newRow("record lines are values")
            << afterStart({u"[項目情報]"_s, u" 1"_s, kEnd, u"[コメント]"_s, u"c"_s}) << 0
            << QStringList{u"selectedItems=1:"_s + kEnd, u"comment=c"_s};
    }
    // Stores the row's bytes, reads them into the starting values and checks both the result and
    // every field.
    void reads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        QFETCH(QStringList, changes);
        QueryDesign d = beforeDesign();
        Settings s = beforeSettings();
        QCOMPARE(ReadConditionFile(writeFile(bytes), d, s), qint16(result));
        QCOMPARE(fields(d, s), withChanges(fields(beforeDesign(), beforeSettings()), changes));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QueryDesign>("design");
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<QByteArray>("written");      // a piece of the file
        QTest::addColumn<bool>("utf8");               // written as UTF-8 behind a byte order mark
        QTest::addColumn<QStringList>("changes");     // read back differently from what was written

        // A default-constructed design: empty lists and texts.
        QueryDesign empty;
        Settings cleared = beforeSettings();
        // Every text the file carries is emptied and every number it carries set to 0, while the
        // fields it does not carry keep their values.
        cleared.dataSourceName = cleared.connectionString = cleared.csvFileName = cleared.excelFileName = cleared.sheet = QString();
        cleared.showStatement = cleared.writeHeader = false;
        cleared.columnPosition = cleared.rowPosition = cleared.clearToMax = 0;
        cleared.maxRecords = 0;
        // Empty lists are still written, as their section line and count " 0". Reading them gives
        // back the empty values instead of the starting ones.
        QTest::newRow("empty lists and texts")
            << empty << cleared << fileBytes({u"[キー情報]"_s, u" 0"_s, u"[検索情報]"_s, u" 0"_s, u"[ＳＱＬ表示]"_s})
            << false << QStringList();

        // Values that look like file syntax: blanks at both ends, the end marker as the table
        // name, a section line, an empty item and an item with an LF. They read back unchanged
        // because a value line is taken whole and a lone LF ends no line.
        QueryDesign odd = exampleDesign();
        odd.comment = u" 前後に空白 "_s;
        odd.tableName = kEnd;
        odd.selectedItems = {u"[テーブル名]"_s, QString(), u"a\nb"_s};
        // Nine sort keys with orders alternating 1 and -1 check a longer list and negative
        // numbers.
        for (int i = 0; i < 9; ++i)
            odd.sortKeys.append({u"K%1"_s.arg(i), qint16(i % 2 ? -1 : 1)});
        odd.conditions.append({u"C"_s, 8, u"  "_s, u"\n"_s, true});
        Settings limits = exampleSettings();
        // Each numeric field sits at a limit of its range; the written piece shows -32768 followed
        // by one blank.
        limits.columnPosition = -32768;
        limits.rowPosition = 32767;
        limits.maxRecords = std::numeric_limits<qint32>::min();
        limits.clearToMax = -1;
        QTest::newRow("odd values and limits") << odd << limits << fileBytes({u"[カラム番号]"_s, u"-32768 "_s}) << false
                                               << QStringList();

        // The written piece ends after UID, so the PWD entry is not saved and the read-back string
        // lacks it. This is the one change the row expects.
        Settings password = exampleSettings();
        password.connectionString = u"DSN=pg;UID=u;PWD=secret;"_s;
        QTest::newRow("password not written")
            << exampleDesign() << password << fileBytes({u"[ＯＤＢＣ接続文字列名]"_s, u"DSN=pg;UID=u;"_s}) << false
            << QStringList{u"connectionString=DSN=pg;UID=u;"_s};

        // A character CP932 cannot hold makes the whole file UTF-8 behind a mark, and every field
        // then reads back unchanged.
        QueryDesign unmappable = exampleDesign();
        unmappable.comment = u"aé\U0001F600b"_s;
        QTest::newRow("characters CP932 cannot hold")
            << unmappable << exampleSettings() << utf8FileBytes({u"[コメント]"_s, u"aé\U0001F600b"_s}).mid(3) << true
            << QStringList();

        // The file also turns to UTF-8 when such characters appear only in list entries, a
        // condition or the CSV path.
        QueryDesign foreign = exampleDesign();
        foreign.selectedItems = {u"SHOHIN"_s, u"café"_s};
        foreign.sortKeys = {{u"이름"_s, 1}};
        foreign.conditions = {{u"이름"_s, design::OpEqual, u"\U0001F600"_s, u"é"_s, false}};
        Settings foreignPath = exampleSettings();
        foreignPath.csvFileName = u"/home/josé/데이터/\U0001F4C8.csv"_s;
        QTest::newRow("column name, value and path outside CP932")
            << foreign << foreignPath << utf8FileBytes({u"[ＣＳＶファイル名]"_s, u"/home/josé/데이터/\U0001F4C8.csv"_s}).mid(3)
            << true << QStringList();

        // What CP932 holds one way is written in CP932 and reads back as its counterpart.
        QueryDesign oneWay = exampleDesign();
        oneWay.comment = u"10〜20−"_s;
        // utf8 stays false, so characters with a one-way CP932 mapping do not switch the file to
        // UTF-8.
        QTest::newRow("characters CP932 holds one way")
            << oneWay << exampleSettings() << fileBytes({u"[コメント]"_s, u"10～20－"_s}) << false
            << QStringList{u"comment=10～20－"_s};
    }
    // Writes into a file named after the row and checks that the bytes hold the expected piece and
    // start with a mark only in UTF-8 rows. It then reads into the starting values and expects the
    // written values apart from the listed changes.
    void roundTrip()
    {
        QFETCH(QueryDesign, design);
        QFETCH(Settings, settings);
        QFETCH(QByteArray, written);
        QFETCH(bool, utf8);
        QFETCH(QStringList, changes);
        const QString p = path(u"round trip "_s + QString::fromUtf8(QTest::currentDataTag()));
        QCOMPARE(WriteConditionFile(p, design, settings), qint16(0));
        QVERIFY(contents(p).contains(written));
        QCOMPARE(contents(p).startsWith(codec::kUtf8Bom), utf8);

        QueryDesign d = beforeDesign();
        Settings s = beforeSettings();
        QCOMPARE(ReadConditionFile(p, d, s), qint16(0));
        QCOMPARE(fields(d, s), withChanges(fields(design, settings), changes));
    }

    void unopenablePaths()
    {
        // The folder "missing" does not exist, so the write gives -1 and no file appears.
        const QString missing = path(u"missing/file.tvd"_s);
        QCOMPARE(WriteConditionFile(missing, exampleDesign(), exampleSettings()), qint16(-1));
        QVERIFY(!QFile::exists(missing));
        // A device is no file to save into.
        QCOMPARE(WriteConditionFile(u"/dev/full"_s, exampleDesign(), exampleSettings()), qint16(-1));

        QueryDesign d = beforeDesign();
        Settings s = beforeSettings();
        // Reading a missing file and reading a folder both give -1, and neither read changes a
        // field.
        QCOMPARE(ReadConditionFile(missing, d, s), qint16(-1));
        QCOMPARE(ReadConditionFile(m_dir.path(), d, s), qint16(-1));
        QCOMPARE(fields(d, s), fields(beforeDesign(), beforeSettings()));
    }

    // A save replaces the file whole: its permission bits stay, and a save
    // that fails on a full disk leaves the file saved before as it was.
    void saveReplacesTheFileWhole()
    {
        const QString p = path(u"replaced.tvd"_s);
        // The first save creates the file, and chmod then sets 0600. The second save must keep
        // exactly those bits while it replaces the contents.
        QCOMPARE(WriteConditionFile(p, QueryDesign(), Settings()), qint16(0));
        QCOMPARE(::chmod(QFile::encodeName(p).constData(), 0600), 0);
        QCOMPARE(WriteConditionFile(p, exampleDesign(), exampleSettings()), qint16(0));
        QCOMPARE(contents(p), fileBytes(kExampleLines));
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(p).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0600));

        // Needs the small file system the support header sets up; what follows checks that a save
        // the disk cannot hold leaves the earlier save intact.
        REQUIRE_SMALL_TMPFS(disk, 4);
        const QString full = disk.filePath(u"full.tvd"_s);
        QCOMPARE(WriteConditionFile(full, exampleDesign(), exampleSettings()), qint16(0));
        QueryDesign big = exampleDesign();
        big.comment = QString(8192, u'x');
        // An 8192-character comment makes this save fail with -1 on that file system.
        QCOMPARE(WriteConditionFile(full, big, exampleSettings()), qint16(-1));
        QCOMPARE(contents(full), fileBytes(kExampleLines));
        // The listing includes hidden files, so the failed save must leave no extra file of any
        // kind behind.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"full.tvd"_s});
    }

    // The CSV name a condition file brings: a .csv or .txt file, not a link.
    void acceptableCsvNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("none") << QString() << true;
        QTest::newRow(".csv") << u"売上.csv"_s << true;
        // Extensions match regardless of case, and a relative path is accepted.
        QTest::newRow(".CSV") << u"OUT.CSV"_s << true;
        QTest::newRow(".Txt") << u"out.Txt"_s << true;
        QTest::newRow("relative") << u"reports/out.csv"_s << true;
        QTest::newRow("a file there") << u"@existing.csv"_s << true;
        // A FIFO standing at the name is accepted by this check.
        QTest::newRow("a pipe there (the writer refuses it)") << u"@pipe.csv"_s << true;
        // Links are refused whether or not their target exists.
        QTest::newRow("a link") << u"@link.csv"_s << false;
        QTest::newRow("a link to nothing") << u"@dangling.csv"_s << false;
        // A regular file named .bashrc is refused for its name.
        QTest::newRow("shell start-up file") << u"@.bashrc"_s << false;
        QTest::newRow("autostart entry") << u"x.desktop"_s << false;
        QTest::newRow("no extension") << u"out"_s << false;
        QTest::newRow("extension only inside") << u"out.csv.sh"_s << false;
        // Anything after the extension, a trailing slash, a NUL or a line break makes the name
        // unacceptable.
        QTest::newRow("blank after") << u"out.csv "_s << false;
        QTest::newRow("folder") << u"out.csv/"_s << false;
        QTest::newRow("NUL before the extension") << u".bashrc"_s + QChar(0) + u".csv"_s << false;
        QTest::newRow("line break") << u"a\nb.csv"_s << false;
    }
    // Names starting with '@' are first created in a fresh temporary folder. existing.csv and
    // .bashrc become regular files, and pipe.csv becomes a FIFO. link.csv becomes a link to an
    // existing target.csv, and any other name a link to a missing file.
    void acceptableCsvNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        if (name.startsWith(u'@')) {
            name = dir.filePath(name.mid(1));
            const QByteArray at = QFile::encodeName(name);
            if (name.endsWith(u"existing.csv"_s) || name.endsWith(u".bashrc"_s)) {
                QFile f(name);
                QVERIFY(f.open(QIODevice::WriteOnly));
            } else if (name.endsWith(u"pipe.csv"_s)) {
                QCOMPARE(::mkfifo(at.constData(), 0600), 0);
            } else if (name.endsWith(u"link.csv"_s)) {
                QFile f(dir.filePath(u"target.csv"_s));
                QVERIFY(f.open(QIODevice::WriteOnly));
                QCOMPARE(::symlink("target.csv", at.constData()), 0);
            } else {
                QCOMPARE(::symlink("nothing.csv", at.constData()), 0);
            }
        }
        QCOMPARE(acceptableCsvName(name), accepted);
    }

    // Files from elsewhere: a pipe nobody writes to, an endless device, a
    // file that claims gigabytes, a line longer than any design needs. Each
    // is refused at once, with memory bounded, and changes nothing.
    void hostileFiles_data()
    {
        // The kind picks what stands at the path, and result is the code ReadConditionFile must
        // give.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");
        QTest::newRow("pipe") << "pipe" << -1;
        QTest::newRow("endless device") << "/dev/zero" << -1;
        QTest::newRow("link to a device") << "link" << -1;
        QTest::newRow("huge without the marker") << "huge bare" << -2;
        // The marker is checked before the size: a 4 GiB file gives -2 without the marker and -3
        // behind it.
        QTest::newRow("huge behind the marker") << "huge" << -3;
        QTest::newRow("line over the bound") << "long line" << -3;
        QTest::newRow("line at the bound") << "bounded line" << 0;
    }
    void hostileFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, result);
        // The file name uses the last part of the kind, so "/dev/zero" gives "hostile zero.tvd";
        // device kinds then replace the path with the device itself.
        QString p = path(u"hostile "_s + kind.section(u'/', -1) + u".tvd"_s);
        const QByteArray marker = "[TORVEL FOR ODBC START]\r\n";
        if (kind == u"pipe"_s) {
            QVERIFY(::mkfifo(QFile::encodeName(p).constData(), 0600) == 0);
        } else if (kind.startsWith(u'/')) {
            p = kind;
        } else if (kind == u"link"_s) {
            QVERIFY(QFile::link(u"/dev/zero"_s, p));
        } else {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind != u"huge bare"_s)
                f.write(marker);
            if (kind.startsWith(u"huge"_s)) {
                QVERIFY(f.resize(qint64(4) << 30)); // sparse: claims 4 GiB, takes no room
            } else {
                // One byte over kMaxConditionLineBytes gives -3, while a line of exactly that many
                // bytes reads whole.
                const qsizetype line = kind == u"long line"_s ? kMaxConditionLineBytes + 1 : kMaxConditionLineBytes;
                f.write(codec::toCp932(u"[コメント]\r\n"));
                f.write(QByteArray(line, 'x'));
                f.write("\r\n");
            }
        }
        QueryDesign d = beforeDesign();
        Settings s = beforeSettings();
        QCOMPARE(ReadConditionFile(p, d, s), qint16(result));
        // Any refusal must leave every field at its starting value; the line at the bound becomes
        // the whole comment.
        if (result != 0)
            QCOMPARE(fields(d, s), fields(beforeDesign(), beforeSettings()));
        else
            QCOMPARE(d.comment.size(), kMaxConditionLineBytes);
    }

    // Whether the end marker was there: a file cut short still reads as far
    // as it goes, and says so.
    void completeness()
    {
        // The bytes a save would write for the example.
        const QByteArray whole = conditionFileBytes(exampleDesign(), exampleSettings());
        for (const bool cut : {false, true}) {
            // Cutting right before the end marker keeps every section and loses only the marker.
            const QByteArray bytes = cut ? whole.left(whole.indexOf("[TORVEL FOR ODBC END]")) : whole;
            QueryDesign d;
            Settings s;
            bool complete = cut; // the opposite of what must come back
            // The optional fourth argument reports whether the end marker was read.
            QCOMPARE(ReadConditionFile(writeFile(bytes), d, s, &complete), qint16(0));
            QCOMPARE(complete, !cut);
            // In both cases the table name was read, so a cut file still yields its sections.
            QCOMPARE(d.tableName, exampleDesign().tableName);
        }
    }
};

// Runs the slots without a GUI application. The moc include below is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestConditionFile)
#include "test_condition_file.moc"

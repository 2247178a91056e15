// sheetconv and what else in a template looks at the block: conditional
// formats, data validations, charts, pivot caches and a table's column
// names follow the rows written; what does not cover the block stays as
// it was, byte for byte.

#include "follow_scripts.h"
#include "sheetconv_support.h"

#include <QFileInfo>
#include <QTest>

using namespace follow_scripts;
using namespace sheetconv_test;
using namespace Qt::StringLiterals;

namespace {

// One column from row 2 to `last`, as an sqref writes it (one cell alone).
QString rows(const QString &column, int last)
{
    return last == 2 ? column + u"2"_s : column + u"2:"_s + column + QString::number(last);
}

QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &s : v.toArray())
        out << s.toString();
    return out;
}

} // namespace

class TestSheetconvFollow : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    QString m_report;
    int m_serial = 0;

    QString csvWith(const Records &records)
    {
        const QString path = m_tmp.filePath(u"データ %1.csv"_s.arg(++m_serial));
        if (!writeCsv(path, records))
            qFatal("cannot write the CSV file");
        return path;
    }

    QString copyOf(const QString &book)
    {
        const QString path = m_tmp.filePath(u"ブック %1.xlsx"_s.arg(++m_serial));
        QFile::copy(book, path);
        return path;
    }

    QString tableTemplate(const QString &calculatedField)
    {
        const QString path = m_tmp.filePath(u"テーブル %1.xlsx"_s.arg(++m_serial));
        const QJsonObject made = runPython(kMakeTable, {path, calculatedField});
        if (made.contains(u"error"_s))
            qWarning("%s", qPrintable(made[u"error"_s].toString()));
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_report = m_tmp.filePath(u"報告 ひな形.xlsx"_s);
        const QJsonObject made = runPython(kMakeReport, {m_report});
        QVERIFY2(!made.contains(u"error"_s), qPrintable(made[u"error"_s].toString()));
        QCOMPARE(dumpWorkbook(m_report)[u"problems"_s].toArray(), QJsonArray());
    }

    // Rules, validations, series and caches over the data rows end on the
    // last row written, whether the block starts under the template's
    // header or the CSV's header line is written over it; a first record
    // that is data is no header, and the ranges below it stay.
    void rangesFollowTheRows_data()
    {
        QTest::addColumn<bool>("header");  // the CSV starts with its header line
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("records");  // data rows
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("dataLast");   // last row of the ranges from row 2
        QTest::addColumn<int>("sourceLast");  // last row of the pivot's source and of the ranges from row 1
        QTest::addColumn<int>("headerLast");  // last row of those over the template's header row alone
        QTest::newRow("header line written on row 1") << true << 1 << 20 << 0 << 21 << 21 << 1;
        QTest::newRow("rows under the template's header") << false << 2 << 20 << 0 << 21 << 21 << 1;
        QTest::newRow("header and one row, cleared") << true << 1 << 1 << 6 << 2 << 2 << 1;
        // Row 1 then holds data, and what covers it grows.
        QTest::newRow("data from row 1: no header line") << false << 1 << 20 << 0 << 4 << 20 << 20;
    }
    void rangesFollowTheRows()
    {
        QFETCH(bool, header);
        QFETCH(int, row);
        QFETCH(int, records);
        QFETCH(int, max);
        QFETCH(int, dataLast);
        QFETCH(int, sourceLast);
        QFETCH(int, headerLast);
        Records data;
        if (header)
            data.append({{u"code"_s, false}, {u"name"_s, false}, {u"qty"_s, false}, {u"price"_s, false}});
        for (int i = 1; i <= records; ++i)
            data.append({{QString::number(i), false}, {u"品%1"_s.arg(i), true}, {QString::number(i), false}, {u"5"_s, false}});
        const QString book = copyOf(m_report);
        QStringList args{csvWith(data), book, u"-Sheet:売上 表"_s, u"-Row:%1"_s.arg(row), u"-Col:1"_s};
        if (max)
            args << u"-Max:%1"_s.arg(max) << u"-Clear"_s;
        const Run run = runSheetconv(args);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QJsonObject dump = dumpWorkbook(book);
        QVERIFY2(!dump.contains(u"error"_s), qPrintable(dump[u"error"_s].toString()));
        QCOMPARE(dump[u"problems"_s].toArray(), QJsonArray());

        const QJsonObject f = runPython(kFollowers, {m_report, book});
        QVERIFY2(!f.contains(u"error"_s), qPrintable(f[u"error"_s].toString()));
        const QString d = QString::number(dataLast);
        const QString c = rows(u"C"_s, dataLast);
        const QString h = QString::number(headerLast);
        QCOMPARE(strings(f[u"formats"_s]), (QStringList{c, u"G2:G4"_s, u"A1:D"_s + h, u"C3"_s, u"A2:B%1 F2:F4"_s.arg(d)}));
        QCOMPARE(strings(f[u"validations"_s]), (QStringList{c, u"H2:H4"_s}));
        QCOMPARE(strings(f[u"extensions"_s]), (QStringList{c, rows(u"B"_s, dataLast), u"H2:H4"_s, u"E2"_s}));
        QCOMPARE(f[u"sparkline"_s].toString(), u"&apos;売上 表&apos;!C2:C4"_s);
        const QJsonObject names = f[u"names"_s].toObject();
        QCOMPARE(names[u"Rows"_s].toString(), u"'売上 表'!$A$2:$D$"_s + d);
        QCOMPARE(names[u"Header"_s].toString(), u"'売上 表'!$A$1:$D$"_s + h);

        const QJsonObject charts = f[u"charts"_s].toObject();
        const QJsonObject byCode = charts[u"xl/charts/chart1.xml"_s].toObject();
        QCOMPARE(strings(byCode[u"f"_s]),
                 (QStringList{u"'売上 表'!C1"_s, u"'売上 表'!$A$2:$A$"_s + d, u"'売上 表'!$C$2:$C$"_s + d}));
        QCOMPARE(byCode[u"cached"_s].toInt(), dataLast == 4 ? 1 : 0);
        QVERIFY(charts[u"xl/charts/chart2.xml"_s][u"same"_s].toBool());  // column F is not the block's
        QCOMPARE(strings(charts[u"xl/charts/chart3.xml"_s][u"f"_s]), QStringList{u"'売上 表'!$C$2:$C$"_s + d});

        const QJsonObject caches = f[u"caches"_s].toObject();
        const QJsonObject source = caches[u"xl/pivotCache/pivotCacheDefinition1.xml"_s].toObject();
        QCOMPARE(source[u"ref"_s].toString(), u"A1:D%1"_s.arg(sourceLast));
        QVERIFY(source[u"refreshOnLoad"_s].toBool());
        QVERIFY(!source[u"saveData"_s].toBool());
        QVERIFY(!source[u"records"_s].toBool());
        const QJsonObject elsewhere = caches[u"xl/pivotCache/pivotCacheDefinition2.xml"_s].toObject();
        QVERIFY(elsewhere[u"same"_s].toBool());
        QVERIFY(elsewhere[u"records"_s].toBool());
    }

    // A header written over a table's header row names its columns, made
    // unique as Excel does; the table's calculated column, the totals on
    // another sheet, a name and the pivot cache over the table follow the
    // new names; a string that only looks like a reference stays.
    void tableColumnsTakeTheHeader_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("qty");    // what T_Data[qty] becomes
        QTest::addColumn<QString>("price");  // and T_Data[price]
        QTest::addColumn<QString>("name");   // and t_data[NAME]
        QTest::newRow("a repeated name gets 2") << QStringList{u"品名"_s, u"数量"_s, u"数量"_s}
                                                 << QStringList{u"品名"_s, u"数量"_s, u"数量2"_s, u"amount"_s}
                                                 << u"数量"_s << u"数量2"_s << u"品名"_s;
        QTest::newRow("an empty name gets 列1; names trade places")
            << QStringList{QString(), u"qty"_s, u"Name"_s} << QStringList{u"列1"_s, u"qty"_s, u"Name"_s, u"amount"_s}
            << u"qty"_s << u"Name"_s << u"列1"_s;
        QTest::newRow("a name taken by a column beside the block gets 2")
            << QStringList{u"amount"_s, u"q[1]"_s, u"price"_s}
            << QStringList{u"amount2"_s, u"q[1]"_s, u"price"_s, u"amount"_s} << u"q'[1']"_s << u"price"_s << u"amount2"_s;
    }
    void tableColumnsTakeTheHeader()
    {
        QFETCH(QStringList, header);
        QFETCH(QStringList, columns);
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, name);
        const QString book = tableTemplate(QString());
        Records data{{}};
        for (const QString &h : header)
            data[0].append({h, false});
        data.append({{u"a"_s, true}, {u"1"_s, false}, {u"2"_s, false}});
        QVERIFY(QFileInfo::exists(book));
        const Run run = runSheetconv({csvWith(data), book, u"-Sheet:Data"_s, u"-Row:1"_s, u"-Col:1"_s});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(dumpWorkbook(book)[u"problems"_s].toArray(), QJsonArray());
        const QJsonObject t = runPython(kTableParts, {book});
        QVERIFY2(!t.contains(u"error"_s), qPrintable(t[u"error"_s].toString()));
        QCOMPARE(strings(t[u"columns"_s]), columns);
        const QString amount = u"T_Data[[#This Row],[%1]]*T_Data[[#This Row],[%2]]"_s.arg(qty, price);
        QCOMPARE(strings(t[u"calculated"_s]), (QStringList{amount, u"SUM(T_Data[%1])*2"_s.arg(qty)}));
        QCOMPARE(strings(t[u"cells"_s]), (QStringList{amount, amount, amount}));  // beside the block
        QCOMPARE(strings(t[u"totals"_s]),
                 (QStringList{u"SUM(T_Data[%1])"_s.arg(qty), u"SUMPRODUCT(T_Data[%1],T_Data[%2])"_s.arg(qty, price),
                              u"SUM(T_Data[%1])*2"_s.arg(qty),
                              u"SUM(T_Data[[#Data],[%1]:[%2]])"_s.arg(qty, price), u"LEN(\"T_Data[qty]\")"_s,
                              u"COUNTA(t_data[%1])"_s.arg(name)}));
        QCOMPARE(strings(t[u"names"_s]), QStringList{u"T_Data[%1]"_s.arg(qty)});
        QCOMPARE(strings(t[u"fields"_s]), columns);
        QVERIFY(t[u"refreshOnLoad"_s].toBool());
    }

    // A pivot's calculated field over a column the header renames cannot be
    // kept right: refused, and the workbook stays as it was.
    void calculatedPivotFieldIsRefused()
    {
        const QString book = tableTemplate(u"qty*2"_s);
        const QByteArray before = fileBytes(book);
        QVERIFY(!before.isEmpty());
        const Records data{{{u"品名"_s, false}, {u"数量"_s, false}, {u"単価"_s, false}},
                           {{u"a"_s, true}, {u"1"_s, false}, {u"2"_s, false}}};
        const Run run = runSheetconv({csvWith(data), book, u"-Sheet:Data"_s, u"-Row:1"_s, u"-Col:1"_s});
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.startsWith(u"ピボットテーブルの計算フィールドが列「qty」を使っていて"_s), qPrintable(run.err));
        QCOMPARE(fileBytes(book), before);
    }
};

QTEST_GUILESS_MAIN(TestSheetconvFollow)
#include "test_sheetconv_follow.moc"

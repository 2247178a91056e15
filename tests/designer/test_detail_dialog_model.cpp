/*
 * Tests the detail dialog model, which lists a column's distinct values or builds a date parameter
 * and hands the chosen text back to a value box. Each opening follows the same order:
 * prepareDetail fills a DetailExchange from the source, a DetailDialogModel is built on a catalog,
 * prompts and that exchange, then load() sets the controls and activate() runs the value
 * statement. The user's choices end in confirm, pickValueAndConfirm or cancel, which leave the
 * result, notation and extract mode in the exchange. detailValueBoxText and formatDetailResult
 * then turn that state into the text written back. Backend rows run against live ODBC connections,
 * and the other rows use an in-memory catalog or a session that is never connected.
 */
#include "core/session_connect.h"
#include "core/settings.h"
#include "db/catalog.h"
#include "db/odbc_catalog.h"
#include "db/odbc_session.h"
#include "designer/detail_dialog_model.h"
#include "designer/detail_exchange.h"
#include "support/backends.h"
#include "support/connected_app.h"
#include "support/memory_catalog.h"
#include "support/scripted_prompts.h"
#include "designer/texts.h"

#include <QTest>

#include <array>

namespace {

// One ASCII byte plus 349525 three-byte UTF-8 characters gives 1 + 1048575 = 1048576 bytes, so the
// value is exactly 1 MiB once encoded.
const QString kOneMiB = QStringLiteral("x") + QString(349525, QChar(u'あ'));
// 1 + 100 × 3 = 301 bytes in UTF-8, just past a 300-byte boundary.
const QString k301Bytes = QStringLiteral("x") + QString(100, QChar(u'あ'));

// Takes the list by value and returns a sorted copy, so GROUP BY results can be compared whatever
// order the server returns.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Needed so QTest::addColumn<DetailSource> in openingRefused_data can carry the source as a test
// column.
Q_DECLARE_METATYPE(DetailSource)

class TestDetailDialogModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "#" dates fail on every driver here: a first pick must not produce them.
    void firstPickUsesOdbcNotation()
    {
        const DetailExchange fresh;
        // A default-constructed exchange must start in ODBC notation, and type code 9 with extract
        // mode 0 then gives a quoted date rather than a "#" one.
        QVERIFY(fresh.odbcNotation);
        QCOMPARE(formatDetailResult(QStringLiteral("2024-01-05"), 9, fresh.odbcNotation, 0), QStringLiteral("'2024-01-05'"));
    }

    // The value statement and the values, NULL included, read whole however long.
    void distinctValues_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("values");
        const QList<Backend> backends = testBackends();
        if (backends.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        for (const Backend &b : backends) {
            // "public" is an ODBC reserved word.
            const QString owner = b.name == QLatin1String("postgresql") ? QStringLiteral("\"public\".") : QString();
            // MariaDB quotes identifiers with backticks, and the rest with double quotes; %2 in
            // the expected statements takes this character.
            const QChar q = b.name == QLatin1String("mariadb") ? u'`' : u'"';
            QTest::addRow("%s: Japanese names stay bare", qPrintable(b.name))
                << b << QStringLiteral("売上") << QStringLiteral("商品名")
                << QStringLiteral("SELECT 商品名 FROM %1売上 GROUP BY 商品名").arg(owner)
                << QStringList{"りんご", "みかん, 箱入り", "特選\"極\"茶", "ぶどう", "メロン", "波ダッシュ～と丸数字①", "", "ABC商品"};
            QTest::addRow("%s: multi-line, quotes, empty and NULL", qPrintable(b.name))
                << b << QStringLiteral("売上") << QStringLiteral("備考")
                << QStringLiteral("SELECT 備考 FROM %1売上 GROUP BY 備考").arg(owner)
                << QStringList{"初回", "カンマ入り", "引用符 \"二重\" と '一重'", "一行目\n二行目LF",
                               "一行目\r\n二行目CRLF", "①②③～", "", ""};
            // The table and column names contain a space, so they must be quoted, unlike the
            // Japanese names above.
            QTest::addRow("%s: long values under quoted names", qPrintable(b.name))
                << b << QStringLiteral("長い 値") << QStringLiteral("Long Text")
                << QStringLiteral("SELECT %2Long Text%2 FROM %1%2長い 値%2 GROUP BY %2Long Text%2").arg(owner, q)
                << QStringList{k301Bytes, kOneMiB, QString()};
            // "table" and "user" are reserved words, so they are quoted even though they hold only
            // letters.
            QTest::addRow("%s: reserved words quoted", qPrintable(b.name))
                << b << QStringLiteral("table") << QStringLiteral("user")
                << QStringLiteral("SELECT %2user%2 FROM %1%2table%2 GROUP BY %2user%2").arg(owner, q)
                << QStringList{"alice", "bob", "carol", "dave", "erin", "frank", "grace"};
            QTest::addRow("%s: the column named group", qPrintable(b.name))
                << b << QStringLiteral("table") << QStringLiteral("group")
                << QStringLiteral("SELECT %2group%2 FROM %1%2table%2 GROUP BY %2group%2").arg(owner, q)
                << QStringList{"x", "y"};
        }
    }
    void distinctValues()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, statement);
        QFETCH(QStringList, values);
        ConnectedApp db(backend);
        DetailExchange exchange;
        // prepareDetail must succeed before the model is built, because the model reads its source
        // from the exchange.
        QVERIFY(prepareDetail(exchange, sourceFor(db.app.odbc, table, column), db.prompts));
        DetailDialogModel dialog(db.catalog, db.prompts, exchange);
        dialog.load();
        dialog.activate();
        QCOMPARE(dialog.statement(), statement);
        QCOMPARE(sorted(dialog.lstData()), sorted(values));
        // No value is selected after loading, so confirming without a pick has nothing to hand
        // over.
        QCOMPARE(dialog.lstDataIndex(), -1);
        QVERIFY(db.prompts.messages.isEmpty());
        // The list mode is applied once the values are in.
        QVERIFY(dialog.lstDataEnabled());
        QVERIFY(!dialog.txtNumEnabled());
        QVERIFY(!dialog.dateUnitEnabled());
    }

    // From the picked value to the value box, through the driver's own type codes.
    void pickAndHandOver_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<bool>("odbc");
        // The index picks a member of the extractions array in pickAndHandOver; the comment gives
        // the order.
        QTest::addColumn<int>("extraction"); // 0 optDate, 1 optDateTime, 2 optTime
        QTest::addColumn<QString>("written");
        const QList<Backend> backends = testBackends();
        if (backends.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        const QString stamp = QStringLiteral("2024-01-02 13:14:15");
        for (const Backend &b : backends) {
            const QByteArray name = b.name.toUtf8();
            const char *n = name.constData();
            QTest::addRow("%s: text", n) << b << "売上" << "商品名" << "特選\"極\"茶" << false << 0 << "'特選\"極\"茶'";
            // The single quotes inside the value are doubled in the written literal, and the
            // double quotes are left as they are.
            QTest::addRow("%s: apostrophe doubled", n) << b << "売上" << "備考" << "引用符 \"二重\" と '一重'" << false << 0
                                                       << "'引用符 \"二重\" と ''一重'''";
            QTest::addRow("%s: numeric bare", n) << b << "売上" << "数量" << "10" << false << 0 << "10";
            // The 1 MiB value must come back whole through the list and the hand-over, with no cut
            // at any driver buffer size.
            QTest::addRow("%s: 1 MiB long text", n) << b << "長い 値" << "Long Text" << kOneMiB << true << 1
                                                    << QStringLiteral("'%1'").arg(kOneMiB);
            // With ACCESS notation and date extraction, the timestamp is cut to its date and
            // wrapped in "#".
            QTest::addRow("%s: timestamp, date, ACCESS", n) << b << "t_types" << "c_timestamp" << stamp << false << 0 << "#2024-01-02#";
            QTest::addRow("%s: timestamp, time, ODBC", n) << b << "t_types" << "c_timestamp" << stamp << true << 2 << "'13:14:15'";
            QTest::addRow("%s: timestamp whole, ACCESS", n) << b << "t_types" << "c_timestamp" << stamp << false << 1
                                                            << "#2024-01-02 13:14:15#";
            QTest::addRow("%s: time column, time", n) << b << "t_types" << "c_time" << "13:14:15" << true << 2 << "'13:14:15'";
            // A date column has no time part to extract, so time extraction leaves the whole date,
            // in quotes.
            QTest::addRow("%s: date column, time", n) << b << "売上" << "日付" << "2024-01-05" << true << 2 << "'2024-01-05'";
            // Picking the empty entry (the NULL) writes no result, so detailValueBoxText returns
            // the fallback "before" unchanged.
            QTest::addRow("%s: NULL writes nothing", n) << b << "売上" << "商品名" << "" << false << 0 << "before";
        }
    }
    void pickAndHandOver()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, pick);
        QFETCH(bool, odbc);
        QFETCH(int, extraction);
        QFETCH(QString, written);
        ConnectedApp db(backend);
        DetailExchange exchange;
        QVERIFY(prepareDetail(exchange, sourceFor(db.app.odbc, table, column), db.prompts));
        DetailDialogModel dialog(db.catalog, db.prompts, exchange);
        dialog.load();
        dialog.activate();
        // The pick is found by text rather than position, because the order of the GROUP BY result
        // is not fixed.
        const int index = int(dialog.lstData().indexOf(pick));
        // On failure, the message shows the first 300 characters of the list, joined with "|", so
        // a 1 MiB value does not flood the log.
        QVERIFY2(index >= 0, qPrintable(dialog.lstData().join(u'|').left(300)));
        odbc ? dialog.chooseOdbcStyle() : dialog.chooseAccessStyle();
        // Member-function pointers let a single data column choose which extraction option is
        // clicked.
        const std::array<void (DetailDialogModel::*)(), 3> extractions = {
            &DetailDialogModel::chooseDate, &DetailDialogModel::chooseDateTime, &DetailDialogModel::chooseTime};
        (dialog.*extractions[extraction])();
        // Picking also confirms, and the dialog must close with the formatted value left in the
        // exchange.
        dialog.pickValueAndConfirm(index);
        QVERIFY(dialog.isClosed());
        QCOMPARE(detailValueBoxText(exchange, QStringLiteral("before")), written);
        QVERIFY(db.prompts.messages.isEmpty());
    }

    void refusedStatement_data() { addBackendRows(); }
    void refusedStatement()
    {
        QFETCH(Backend, backend);
        ConnectedApp db(backend);
        DetailExchange exchange;
        DetailSource source = sourceFor(db.app.odbc, QStringLiteral("売上"), QStringLiteral("数量"));
        // prepareDetail only checks that names are present, so a column that does not exist passes
        // it, and the error comes from the driver at activate.
        source.columnName = QStringLiteral("no_such_column");
        QVERIFY(prepareDetail(exchange, source, db.prompts));
        DetailDialogModel dialog(db.catalog, db.prompts, exchange);
        dialog.load();
        dialog.activate();
        QCOMPARE(db.prompts.messages.size(), 1);
        const QString prefix = QStringLiteral("SQL TABLE Get Memory Error(No.1)\rODBCエラー:");
        // The message must carry the driver's error text after the fixed prefix, not the prefix
        // alone.
        QVERIFY2(db.prompts.messages[0].startsWith(prefix) && db.prompts.messages[0].size() > prefix.size(),
                 qPrintable(db.prompts.messages[0]));
        QVERIFY(dialog.lstData().isEmpty());
        // The mode is not applied: every control stays usable until a mode is clicked.
        QVERIFY(dialog.lstDataEnabled() && dialog.txtNumEnabled() && dialog.dateUnitEnabled());
        dialog.chooseKind(1);
        // Choosing parameter mode still works after the failure: the list is disabled and the
        // number and unit controls stay enabled.
        QVERIFY(!dialog.lstDataEnabled() && dialog.txtNumEnabled() && dialog.dateUnitEnabled());
        // The connection is still good for the next opening.
        QVERIFY(prepareDetail(exchange, sourceFor(db.app.odbc, QStringLiteral("売上"), QStringLiteral("数量")), db.prompts));
        DetailDialogModel again(db.catalog, db.prompts, exchange);
        again.load();
        again.activate();
        // A second opening on the same connection reads all seven values, and no new message is
        // added.
        QCOMPARE(again.lstData().size(), 7); // 10, 3, 1, 2, 5, 0 and NULL
        QCOMPARE(db.prompts.messages.size(), 1);
    }

    // The value list on a catalog in memory: the statement is written with
    // the catalog's quoting, read once, and a statement that is not one
    // statement is never handed to the catalog.
    void valuesThroughTheCatalog_data()
    {
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("asked");
        QTest::newRow("quoted name") << "\"" << "item name" << "SELECT \"item name\" FROM s1.sales GROUP BY \"item name\"" << true;
        QTest::newRow("regular name") << "\"" << "item" << "SELECT item FROM s1.sales GROUP BY item" << true;
        // With no quote character, "a;b" stays bare and the statement holds a ";", so it is
        // refused before the catalog is asked.
        QTest::newRow("no quote, name with ;") << "" << "a;b" << "SELECT a;b FROM s1.sales GROUP BY a;b" << false;
    }
    void valuesThroughTheCatalog()
    {
        QFETCH(QString, quote);
        QFETCH(QString, column);
        QFETCH(QString, statement);
        QFETCH(bool, asked);
        ScriptedPrompts prompts;
        MemoryCatalog catalog;
        // The in-memory catalog quotes with the given character and does not fold case, so the
        // expected statements depend only on the quote.
        catalog.rules = IdentifierRules(quote, IdentifierRules::Folding::None);
        DistinctValueListing listing;
        listing.values = {QStringLiteral("apple"), QString(), QString()};
        // The flags tell NULL apart from an empty string: entry 1 is NULL and entry 2 is empty,
        // though both have empty text.
        listing.nulls = {false, true, false};
        // The catalog answers only a statement that matches this key exactly, so a wrongly quoted
        // statement would find no values.
        catalog.values.insert(statement, listing);
        DetailExchange exchange;
        // The fields are table name, owner, full table name, column and type code; 12 is the ODBC
        // code for varchar.
        QVERIFY(prepareDetail(exchange, {QStringLiteral("sales"), QStringLiteral("s1"), QStringLiteral("s1.sales"), column, 12}, prompts));
        DetailDialogModel dialog(catalog, prompts, exchange);
        dialog.load();
        dialog.activate();
        dialog.activate(); // once per opening
        QCOMPARE(dialog.statement(), statement);
        if (!asked) {
            QVERIFY(catalog.asked.isEmpty());
            // The refusal message is the fixed text, then "\r", then the refused statement.
            QCOMPARE(prompts.messages, QStringList({QStringLiteral("ＳＱＬ文が一つの文になりません\r") + statement}));
            QVERIFY(dialog.lstData().isEmpty());
            QVERIFY(dialog.lstDataEnabled() && dialog.txtNumEnabled()); // nothing ran: every control stays usable
            return;
        }
        // The catalog records each request; a single entry, after two activate calls, shows the
        // values are read once per opening.
        QCOMPARE(catalog.asked, QStringList({QStringLiteral("values ") + statement}));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(dialog.lstData(), listing.values);
        QCOMPARE(dialog.lstDataShown(1), texts::nullMark());
        // The shown text marks NULL and empty differently, though lstData holds an empty string
        // for both.
        QCOMPARE(dialog.lstDataShown(2), texts::emptyMark());
        QVERIFY(dialog.lstDataEnabled() && !dialog.txtNumEnabled());
        dialog.pickValueAndConfirm(0);
        QVERIFY(dialog.isClosed());
        // The picked text goes into resultText as it is; formatting happens later, in
        // detailValueBoxText.
        QCOMPARE(exchange.resultText, QStringLiteral("apple"));
    }

    void noStatementHandleEndsTheProgram()
    {
        ScriptedPrompts prompts;
        OdbcSession session;
        OdbcCatalog catalog(session);
        Odbc_Open(session, prompts); // never connected: the driver manager refuses a statement handle
        DetailExchange exchange;
        QVERIFY(prepareDetail(exchange, {QStringLiteral("売上"), {}, QStringLiteral("売上"), QStringLiteral("商品名"), 12}, prompts));
        DetailDialogModel dialog(catalog, prompts, exchange);
        dialog.load();
        // A missing statement handle ends the program instead of leaving the dialog open with an
        // empty list.
        QVERIFY_THROWS_EXCEPTION(ProgramEnded, dialog.activate());
        // This message has no ODBC error text after it, unlike the failed statement in
        // refusedStatement.
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("SQL TABLE Get Memory Error(No.1)")});
    }

    void openingRefused_data()
    {
        QTest::addColumn<DetailSource>("source");
        QTest::addColumn<QString>("message");
        // The fields are table name, owner, full name, column and type code; an empty table name
        // is refused before the column is checked.
        QTest::newRow("no table") << DetailSource{{}, {}, {}, QStringLiteral("金額"), 2} << QStringLiteral("テーブル名を指定してください");
        QTest::newRow("no column") << DetailSource{QStringLiteral("売上"), {}, QStringLiteral("売上"), {}, 0}
                                   << QStringLiteral("項目名を指定してください");
    }
    void openingRefused()
    {
        QFETCH(DetailSource, source);
        QFETCH(QString, message);
        ScriptedPrompts prompts;
        DetailExchange exchange;
        exchange.resultText = QStringLiteral("earlier");
        QVERIFY(!prepareDetail(exchange, source, prompts));
        QCOMPARE(prompts.messages, QStringList{message});
        // After a refused opening, the earlier result is not handed over, and the box keeps its
        // own text.
        QCOMPARE(detailValueBoxText(exchange, QStringLiteral("kept")), QStringLiteral("kept"));
    }

    void preparedExchange()
    {
        ScriptedPrompts prompts;
        DetailExchange exchange;
        exchange.resultText = QStringLiteral("earlier");
        // The table and column names come with spaces around them, and the stored names must be
        // trimmed.
        QVERIFY(prepareDetail(exchange, {QStringLiteral(" 売上 "), QStringLiteral("public"), QStringLiteral("public.売上"),
                                         QStringLiteral(" 日付 "), 91}, prompts));
        QCOMPARE(exchange.sourceTable, QStringLiteral("public.売上"));
        QCOMPARE(exchange.sourceOwner, QStringLiteral("public"));
        QCOMPARE(exchange.sourceTableName, QStringLiteral("売上"));
        QCOMPARE(exchange.sourceColumn, QStringLiteral("日付"));
        QVERIFY(exchange.isDateColumn); // 91: the ODBC 3 code of a date
        // A successful preparation clears any result left from an earlier opening.
        QVERIFY(exchange.resultText.isEmpty());
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(detailTargetOf(0).row, 0);
        QVERIFY(!detailTargetOf(0).secondBox);
        // Target index 9 maps to row 4 and the second box, and index 0 to row 0 and the first box.
        QCOMPARE(detailTargetOf(9).row, 4);
        QVERIFY(detailTargetOf(9).secondBox);
    }

    void handOverFormatting_data()
    {
        // Type codes are ODBC SQL types: 11 and 93 are timestamps, 9 is a date, 10 is a time, 1,
        // 12, -1, -9 and -10 are character types, 2 and 4 are numeric, and -4 is binary.
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<bool>("odbcNotation");
        QTest::addColumn<int>("extractMode");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("written");
        const QString stamp = QStringLiteral("2000-08-15 10:20:30");
        QTest::newRow("timestamp, date, ACCESS") << 11 << false << 0 << stamp << "#2000-08-15#";
        QTest::newRow("timestamp, time, ODBC") << 11 << true << 2 << stamp << "'10:20:30'";
        QTest::newRow("timestamp, whole, ACCESS") << 11 << false << 1 << stamp << "#2000-08-15 10:20:30#";
        QTest::newRow("ODBC 3 timestamp code") << 93 << true << 0 << stamp << "'2000-08-15'";
        // Extract mode -1 marks a date parameter, which is never cut: it is wrapped in "#" for
        // ACCESS and in quotes for ODBC.
        QTest::newRow("parameter, date, ACCESS") << 9 << false << -1 << "%%TODAY-3D%%" << "#%%TODAY-3D%%#";
        QTest::newRow("parameter, date, ODBC") << 9 << true << -1 << "%%TODAY-3D%%" << "'%%TODAY-3D%%'";
        QTest::newRow("parameter, text") << 12 << true << -1 << "%%TODAY-3D%%" << "'%%TODAY-3D%%'";
        // A parameter on a numeric column is written bare, like any number.
        QTest::newRow("parameter, numeric") << 4 << true << -1 << "%%TODAY-3D%%" << "%%TODAY-3D%%";
        QTest::newRow("numeric ignores the date options") << 2 << false << 0 << "1234567.89" << "1234567.89";
        QTest::newRow("char") << 1 << false << 0 << "abc" << "'abc'";
        QTest::newRow("apostrophe doubled") << 12 << false << 0 << "O'Brien" << "'O''Brien'";
        QTest::newRow("MariaDB wide varchar") << -9 << false << 0 << "abc" << "'abc'";
        QTest::newRow("long text") << -1 << false << 0 << "a b" << "'a b'";
        QTest::newRow("wide long text") << -10 << false << 0 << "a b" << "'a b'";
        // Binary values are written unchanged, without quotes.
        QTest::newRow("binary unchanged") << -4 << false << 0 << "deadbeef" << "deadbeef";
        // A time column is not cut by the date option, so its fractional seconds stay.
        QTest::newRow("time column not cut") << 10 << true << 0 << "13:14:15.123456" << "'13:14:15.123456'";
        QTest::newRow("date alone, time") << 9 << false << 2 << "2000-08-15" << "#2000-08-15#";
    }
    void handOverFormatting()
    {
        QFETCH(int, typeCode);
        QFETCH(bool, odbcNotation);
        QFETCH(int, extractMode);
        QFETCH(QString, result);
        QFETCH(QString, written);
        // The free function and the exchange path must give the same text for the same inputs.
        QCOMPARE(formatDetailResult(result, qint16(typeCode), odbcNotation, qint16(extractMode)), written);
        DetailExchange exchange;
        exchange.sourceTypeCode = qint16(typeCode);
        exchange.odbcNotation = odbcNotation;
        exchange.extractMode = qint16(extractMode);
        exchange.resultText = result;
        // The fallback "old" is used only when there is no result, so every row here writes the
        // formatted value.
        QCOMPARE(detailValueBoxText(exchange, QStringLiteral("old")), written);
    }

    // updatePreview runs at load, on the unit and (so that the preview is what comes
    // back) on the number; "了解" in parameter mode returns the preview.
    void dateParameter_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("unitFirst");
        QTest::addColumn<QString>("preview");
        QTest::newRow("as opened") << QString() << 0 << false << "%%TODAY%%";
        QTest::newRow("5 months after") << "5" << 4 << false << "%%TODAY+5M%%";
        // A count of 0 drops the offset, giving the same preview as today.
        QTest::newRow("0 days before") << "0" << 1 << false << "%%TODAY%%";
        // Setting the unit first and the number second must still refresh the preview, because the
        // number edit also recomputes it.
        QTest::newRow("unit, then number") << "7" << 1 << true << "%%TODAY-7D%%";
        QTest::newRow("10 years before") << "10" << 5 << true << "%%TODAY-10Y%%";
        QTest::newRow("today whatever the number") << "3" << 0 << false << "%%TODAY%%";
        // Text that is not a number, and a negative number below, give no offset.
        QTest::newRow("no number") << "abc" << 2 << false << "%%TODAY%%";
        QTest::newRow("negative number") << "-5" << 1 << false << "%%TODAY%%";
        QTest::newRow("no unit") << "5" << -1 << false << "%%TODAY";
    }
    void dateParameter()
    {
        QFETCH(QString, number);
        QFETCH(int, unit);
        QFETCH(bool, unitFirst);
        QFETCH(QString, preview);
        ScriptedPrompts prompts;
        OdbcSession session;
        OdbcCatalog catalog(session);
        DetailExchange exchange;
        exchange.isDateColumn = true;
        exchange.sourceTypeCode = 9;
        DetailDialogModel dialog(catalog, prompts, exchange);
        dialog.load();
        // Unit indexes follow this list: 0 is today, and the rows use 1 for days before, 4 for
        // months after and 5 for years before.
        QCOMPARE(dialog.dateUnits(), QStringList({"当日", "日前", "日後", "月前", "月後", "年前", "年後"}));
        QCOMPARE(dialog.cmbTani(), 0);
        QCOMPARE(dialog.lblKekka(), QStringLiteral("%%TODAY%%"));
        // Parameter mode must be chosen first; otherwise the number and unit controls are disabled
        // and ignore input.
        dialog.chooseKind(1);
        if (unitFirst)
            dialog.chooseDateUnit(unit);
        dialog.editDayCount(number);
        if (!unitFirst)
            dialog.chooseDateUnit(unit);
        QCOMPARE(dialog.lblKekka(), preview);
        dialog.chooseOdbcStyle();
        dialog.confirm();
        QVERIFY(dialog.isClosed());
        QCOMPARE(exchange.resultText, preview);
        // Confirming in parameter mode sets extract mode -1, so the preview is never cut as a date
        // later.
        QCOMPARE(exchange.extractMode, qint16(-1));
        QVERIFY(exchange.odbcNotation);
        // Type 9 with ODBC notation wraps the parameter in single quotes.
        QCOMPARE(detailValueBoxText(exchange, QString()), u'\'' + preview + u'\'');
    }

    void modeSwitchAndDisabledControls()
    {
        ScriptedPrompts prompts;
        OdbcSession session;
        OdbcCatalog catalog(session);
        DetailExchange exchange;
        DetailDialogModel dialog(catalog, prompts, exchange);
        dialog.load();
        // Selection 0 is list mode, which is the starting mode.
        QCOMPARE(dialog.optSel(), 0);
        dialog.chooseKind(1);
        QVERIFY(!dialog.lstDataEnabled() && dialog.txtNumEnabled() && dialog.dateUnitEnabled());
        dialog.chooseKind(0);
        QVERIFY(dialog.lstDataEnabled() && !dialog.txtNumEnabled() && !dialog.dateUnitEnabled());
        // A disabled control takes no input.
        dialog.editDayCount(QStringLiteral("5"));
        dialog.chooseDateUnit(2);
        // The edits made while disabled left the number empty and the unit at 0.
        QVERIFY(dialog.txtNum().isEmpty());
        QCOMPARE(dialog.cmbTani(), 0);
        // Not a date column: the date options are disabled and keep the form's design.
        QVERIFY(!dialog.frameDateEnabled() && !dialog.frameDetailEnabled());
        dialog.chooseAccessStyle();
        dialog.chooseTime();
        // The date options of a column that is not a date ignore clicks, so the design defaults
        // (ODBC and date) stay selected.
        QVERIFY(dialog.optODBC() && dialog.optDate());
        int enter = 13, digit = '7';
        // keyPress is static and changes the key code in place: Enter (13) is swallowed as 0, and
        // other keys pass through unchanged.
        DetailDialogModel::keyPress(enter);
        DetailDialogModel::keyPress(digit);
        QCOMPARE(enter, 0);
        QCOMPARE(digit, int('7'));
    }

    void loadPreselects_data()
    {
        QTest::addColumn<bool>("isDateColumn");
        QTest::addColumn<bool>("odbcNotation");
        QTest::addColumn<int>("extractMode");
        QTest::addColumn<bool>("optAccess");
        QTest::addColumn<int>("extraction");
        QTest::newRow("first opening") << true << false << 0 << true << 0;
        QTest::newRow("ODBC, date and time") << true << true << 1 << false << 1;
        // After a parameter (mode -1), the extraction preselected is time, not date.
        QTest::newRow("after a parameter") << true << false << -1 << true << 2;
        QTest::newRow("time") << true << true << 2 << false << 2;
        // A column that is not a date ignores the stored choices and shows the design defaults,
        // ODBC and date.
        QTest::newRow("not a date column") << false << false << 2 << false << 0;
    }
    void loadPreselects()
    {
        QFETCH(bool, isDateColumn);
        QFETCH(bool, odbcNotation);
        QFETCH(int, extractMode);
        QFETCH(bool, optAccess);
        QFETCH(int, extraction);
        ScriptedPrompts prompts;
        OdbcSession session;
        OdbcCatalog catalog(session);
        DetailExchange exchange;
        exchange.isDateColumn = isDateColumn;
        exchange.odbcNotation = odbcNotation;
        exchange.extractMode = qint16(extractMode);
        DetailDialogModel dialog(catalog, prompts, exchange);
        dialog.load();
        QCOMPARE(dialog.frameDateEnabled(), isDateColumn);
        QCOMPARE(dialog.frameDetailEnabled(), isDateColumn);
        QCOMPARE(dialog.optAccess(), optAccess);
        QCOMPARE(dialog.optODBC(), !optAccess);
        QCOMPARE(dialog.optDate(), extraction == 0);
        QCOMPARE(dialog.optDateTime(), extraction == 1);
        QCOMPARE(dialog.optTime(), extraction == 2);
    }

    // What "了解" and "閉じる" leave in the exchange, which outlives each opening.
    void confirmAndCarryOver()
    {
        ScriptedPrompts prompts;
        OdbcSession session;
        OdbcCatalog catalog(session);
        DetailExchange exchange;

        // A date column, list mode, nothing picked: no result, but the choices stay.
        exchange.isDateColumn = true;
        DetailDialogModel first(catalog, prompts, exchange);
        first.load();
        first.chooseOdbcStyle();
        // The choices clicked here are stored even though no value is picked.
        first.chooseDateTime();
        first.confirm();
        QVERIFY(exchange.resultText.isEmpty());
        QVERIFY(exchange.odbcNotation);
        QCOMPARE(exchange.extractMode, qint16(1));

        // Another column in list mode leaves them alone.
        exchange.isDateColumn = false;
        DetailDialogModel second(catalog, prompts, exchange);
        second.load();
        // Confirming in list mode on a column that is not a date does not reset the stored
        // notation and extract mode.
        second.confirm();
        QVERIFY(exchange.odbcNotation);
        QCOMPARE(exchange.extractMode, qint16(1));

        // Parameter mode on it: the design selection optODBC counts.
        exchange.odbcNotation = false;
        DetailDialogModel third(catalog, prompts, exchange);
        third.load();
        third.chooseKind(1);
        third.confirm();
        QCOMPARE(exchange.resultText, QStringLiteral("%%TODAY%%"));
        // The date options are disabled on this column, so the design's ODBC selection is stored,
        // replacing the false set just above.
        QVERIFY(exchange.odbcNotation);
        QCOMPARE(exchange.extractMode, qint16(-1));

        // Closing returns nothing.
        exchange.isDateColumn = true;
        DetailDialogModel fourth(catalog, prompts, exchange);
        fourth.load();
        // After the parameter left mode -1, load preselects ODBC and time, as in loadPreselects.
        QVERIFY(fourth.optODBC() && fourth.optTime());
        fourth.chooseKind(1);
        fourth.cancel();
        QVERIFY(fourth.isClosed());
        // The "%%TODAY%%" left by the third opening is gone after this opening is cancelled, so
        // nothing is handed over.
        QVERIFY(exchange.resultText.isEmpty());
        QCOMPARE(detailValueBoxText(exchange, QStringLiteral("kept")), QStringLiteral("kept"));
    }
};

// The model needs no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestDetailDialogModel)
#include "test_detail_dialog_model.moc"

#include "condfile/condition_file.h"
#include "db/identifiers.h"
#include "designer/create_csv.h"
#include "designer/design_capture.h"
#include "designer/designer_model.h"
#include "support/connected_app.h"
#include "support/csv_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A designer on the real catalog of one backend, run as the designer runs.
struct Run {
    QTemporaryDir dir;
    RunOutcome outcome;
    QList<QStringList> rows;

    void go(DesignerModel &d, const QString &file)
    {
        d.txtName = dir.filePath(file);
        d.chkSql = false;
        d.chkHeader = true;
        RecordingSeams seams(d.app());
        RunSeams s = seams.seams();
        RunOptions options;
        options.encoding = csv_format::Encoding::Utf8;
        outcome = CreateCsv(d, s, options);
        QFile csv(d.txtName);
        rows = csv.open(QIODevice::ReadOnly) ? readCsv(QString::fromUtf8(csv.readAll())) : QList<QStringList>();
    }
};

} // namespace

class TestNamesAndValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Names as a catalog may have them, holding the condition file's own
    // separators, quotes, comment and statement marks, or spelled like a
    // function: each is exported, grouped, counted, compared and sorted, and
    // the design comes back the same from its condition file.
    void namesAsTheCatalogHasThem_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("name");
        const QStringList names = {
            QStringLiteral("a:b"),       QStringLiteral("a<b>"),     QStringLiteral("x:y<z"),
            QStringLiteral("it's"),      QStringLiteral("say \"hi\""), QStringLiteral("a;b"),
            QStringLiteral("a--b"),      QStringLiteral("$1 $$"),    QStringLiteral("[br]"),
            QStringLiteral("back\\slash"), QStringLiteral("back`tick"), QStringLiteral("with space"),
            QStringLiteral("readfile"),  QStringLiteral("dblink_id"), QStringLiteral("/*c*/ #h"),
        };
        for (const Backend &backend : testBackends()) {
            for (const QString &name : names)
                QTest::addRow("%s %s", qPrintable(backend.name), qPrintable(name)) << backend << name;
        }
        if (testBackends().isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
    }
    void namesAsTheCatalogHasThem()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, name);
        ConnectedApp db(backend);
        const IdentifierRules rules = IdentifierRules::of(db.app.odbc);
        // A text column to show, compare, sort and group by, and a number
        // column of a name as odd to count under an alias.
        const QString numbers = name + QStringLiteral(" n");
        const QString column = rules.quoted(name);
        db.exec(QStringLiteral("DROP TABLE IF EXISTS t_names"));
        db.exec(QStringLiteral("CREATE TABLE t_names (id INTEGER, %1 VARCHAR(20), %2 INTEGER)").arg(column, rules.quoted(numbers)));
        db.exec(QStringLiteral("INSERT INTO t_names VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3), (4, 'c', 4)"));

        DesignerModel d(db.app, db.catalog);
        pickTableNamed(d, QStringLiteral("t_names"));
        const EntryList &columns = d.conditions[0].cmbSitem.entries;
        const int index = entryIndex(columns, name);
        QVERIFY2(index > 0, qPrintable(name));
        const int numbersIndex = entryIndex(columns, numbers);
        QVERIFY2(numbersIndex > 0, qPrintable(numbers));
        const QString counted = QStringLiteral("件数 計:カウント<%1>").arg(numbers);
        d.lstSelected = {{name, columns[index].typeCode, false}, {counted, columns[numbersIndex].typeCode, false}};
        d.lstSel.removeIf([&](const ListEntry &e) { return e.text == name || e.text == numbers; });
        d.selectConditionColumn(0, index);
        d.selectOperator(0, 3);
        d.conditions[0].txtKey1 = QStringLiteral("'b'");
        d.selectSortColumn(0, entryIndex(d.sorts[0].cmbKitem.entries, name));
        d.selectSortOrder(0, 1);

        const QList<QStringList> expected = {{name, QStringLiteral("件数 計")}, {"c", "2"}, {"b", "1"}};
        Run first;
        first.go(d, QStringLiteral("first.csv"));
        QVERIFY2(first.outcome.result == 0, qPrintable(d.lblMsg + u' ' + first.outcome.statement));
        QCOMPARE(first.rows, expected);

        captureDesign(d);
        QueryDesign loaded;
        QCOMPARE(readConditionBytes(conditionFileBytes(db.app.design, db.app.settings), loaded, db.app.settings), qint16(0));
        QCOMPARE(loaded.selectedItems, QStringList({name, counted}));
        db.app.design = loaded;
        DesignerModel fresh(db.app, db.catalog);
        fresh.refreshTables();
        applyDesign(fresh);
        Run second;
        second.go(fresh, QStringLiteral("second.csv"));
        QCOMPARE(second.outcome.statement, first.outcome.statement);
        QCOMPARE(second.rows, expected);
        db.exec(QStringLiteral("DROP TABLE t_names"));
    }

    // Text values that hold what a statement uses for its own ends (a quote,
    // ";", "--", "$") are one literal and find their row on every database.
    // A backslash is kept where the database keeps it; MariaDB would read it
    // as an escape, so there it is refused.
    void valuesFindTheirRow_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("value");
        const QStringList values = {
            QStringLiteral("'O''Brien'"), QStringLiteral("'a;b'"),       QStringLiteral("'http://x/a--b'"),
            QStringLiteral("'$100'"),     QStringLiteral("'山田--太郎'"), QStringLiteral("'C:\\dir'"),
            QStringLiteral("'/*x*/ #y'"),
        };
        for (const Backend &backend : testBackends()) {
            for (const QString &value : values)
                QTest::addRow("%s %s", qPrintable(backend.name), qPrintable(value)) << backend << value;
        }
        if (testBackends().isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
    }
    void valuesFindTheirRow()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, value);
        ConnectedApp db(backend);
        const bool escapes = backend.name == QLatin1String("mariadb") && value.contains(u'\\');
        db.exec(QStringLiteral("DROP TABLE IF EXISTS t_values"));
        db.exec(QStringLiteral("CREATE TABLE t_values (id INTEGER, s VARCHAR(40))"));
        db.exec(QStringLiteral("INSERT INTO t_values VALUES (1, 'other'), (2, %1)").arg(escapes ? QStringLiteral("'x'") : value));
        DesignerModel d(db.app, db.catalog);
        pickTableNamed(d, QStringLiteral("t_values"));
        const EntryList &columns = d.conditions[0].cmbSitem.entries;
        // An alias in mixed case keeps it in the header, also where the database folds names.
        d.lstSelected = {{QStringLiteral("id"), columns[entryIndex(columns, QStringLiteral("id"))].typeCode, false},
                         {QStringLiteral("Total:カウント<s>"), columns[entryIndex(columns, QStringLiteral("s"))].typeCode, false}};
        d.selectConditionColumn(0, entryIndex(columns, QStringLiteral("s")));
        d.selectOperator(0, 0);
        d.conditions[0].txtKey1 = value;
        Run run;
        run.go(d, QStringLiteral("values.csv"));
        if (escapes) {
            QCOMPARE(run.outcome.focus, QStringLiteral("txtKey10"));
            QVERIFY2(d.lblMsg.startsWith(QStringLiteral("検索条件1行目の値が正しくありません")), qPrintable(d.lblMsg));
        } else {
            QVERIFY2(run.outcome.result == 0, qPrintable(d.lblMsg + u' ' + run.outcome.statement));
            QCOMPARE(run.rows, (QList<QStringList>{{"id", "Total"}, {"2", "1"}}));
        }
        db.exec(QStringLiteral("DROP TABLE t_values"));
    }
};

QTEST_GUILESS_MAIN(TestNamesAndValues)
#include "test_names_and_values.moc"

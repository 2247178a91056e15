/*
 * Tests RowBlock, which binds an executed statement's result columns to buffers and fetches rows
 * in blocks. boundWidth decides each buffer's width from a column's SQL type, size and display
 * size. The integration test runs a statement through a Cursor, takes its raw statement handle
 * from a StatementWatch made before the execute, and binds, fetches, reads and releases the block
 * before closing the cursor.
 */
#include "db/row_block.h"
#include "support/connected_app.h"
#include "support/statement_watch.h"

#include <QTest>

#include <sqlext.h>

class TestRowBlock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // How wide a bound buffer is, in bytes with the NUL; 0: read whole.
    void boundWidth_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<qlonglong>("display");
        QTest::addColumn<qlonglong>("width");
        // Text widths allow 4 bytes a character plus the NUL: varchar(100) gives 100 × 4 + 1 =
        // 401, char(1000) gives 4001.
        QTest::newRow("varchar(100): 4 bytes a character") << int(SQL_VARCHAR) << 100ull << 0ll << 401ll;
        QTest::newRow("char(1000), the widest bound") << int(SQL_CHAR) << 1000ull << 0ll << 4001ll;
        // Past 1000 characters, or with no size, text is read whole: width 0.
        QTest::newRow("varchar(1001)") << int(SQL_VARCHAR) << 1001ull << 0ll << 0ll;
        QTest::newRow("varchar of no size") << int(SQL_VARCHAR) << 0ull << 0ll << 0ll;
        // Long text and binary are read whole whatever their sizes.
        QTest::newRow("long text") << int(SQL_LONGVARCHAR) << 8190ull << 8190ll << 0ll;
        QTest::newRow("binary") << int(SQL_VARBINARY) << 16ull << 32ll << 0ll;
        // An integer's display size 11 gives 12 bytes, below the floor of 33; a numeric's display
        // size 67 gives 67 + 1 = 68, above it.
        QTest::newRow("integer: the floor") << int(SQL_INTEGER) << 10ull << 11ll << 33ll;
        QTest::newRow("numeric(65,30): its display size") << int(SQL_DECIMAL) << 65ull << 67ll << 68ll;
        QTest::newRow("timestamp without a display size") << int(SQL_TIMESTAMP) << 26ull << 0ll << 33ll;
    }
    void boundWidth()
    {
        QFETCH(int, type);
        QFETCH(qulonglong, size);
        QFETCH(qlonglong, display);
        QFETCH(qlonglong, width);
        QCOMPARE(qlonglong(RowBlock::boundWidth(SQLSMALLINT(type), SQLULEN(size), SQLLEN(display))), width);
    }

    // Blocks of many rows where the driver reads a value again inside one,
    // one row of bound buffers elsewhere; long columns are bound too.
    void blocksFollowTheDriver_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<qint32>("rowsWanted");
        QTest::addColumn<qulonglong>("rows");
        QTest::addColumn<qlonglong>("bound");
        QTest::addColumn<int>("count"); // every row of the table, across blocks
        const QList<Backend> backends = testBackends();
        if (backends.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        const QString sales = QStringLiteral("SELECT 伝票番号,商品名,金額,日付,備考 FROM 売上");
        for (const Backend &b : backends) {
            const bool pg = b.name == QLatin1String("postgresql");
            // The table and column names hold spaces: MariaDB quotes them with backticks, the
            // others with double quotes.
            const QString longText = QStringLiteral("SELECT 番号,%1Long Text%1,番号 AS n2 FROM %1長い 値%1")
                                         .arg(b.name == QLatin1String("mariadb") ? QStringLiteral("`") : QStringLiteral("\""));
            // PostgreSQL fetches 100 rows a block, or the row limit (7) when one is given; the
            // other drivers fetch one row at a time.
            QTest::addRow("%s", qPrintable(b.name)) << b << sales << 0 << (pg ? 100ull : 1ull) << 5ll << 8;
            QTest::addRow("%s row limit", qPrintable(b.name)) << b << sales << 7 << (pg ? 7ull : 1ull) << 5ll << 8;
            QTest::addRow("%s long column", qPrintable(b.name)) << b << longText << 0 << (pg ? 100ull : 1ull) << 3ll << 3;
        }
    }
    void blocksFollowTheDriver()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, statement);
        QFETCH(qint32, rowsWanted);
        QFETCH(qulonglong, rows);
        QFETCH(qlonglong, bound);
        QFETCH(int, count);
        ConnectedApp db(backend);
        DbResult<Cursor> cursor = db.app.odbc.openCursor();
        QVERIFY(cursor.ok());
        StatementWatch watch(db.app.odbc);
        QCOMPARE(cursor->execute(statement).rc(), short(SQL_SUCCESS));
        RowBlock block;
        QVERIFY(block.bind(db.app.odbc.connectionHandle(), watch.statement(), rowsWanted));
        QCOMPARE(qulonglong(block.rowsPerBlock()), rows);
        QCOMPARE(qlonglong(block.boundColumns()), bound);
        int fetched = 0;
        // SQL_SUCCEEDED also accepts SQL_SUCCESS_WITH_INFO, so a row whose value was cut still
        // counts; its first column must still read cleanly.
        while (SQL_SUCCEEDED(block.fetch())) { // a row with a value cut by its buffer warns
            ++fetched;
            QCOMPARE(block.read(1).rc, short(SQL_SUCCESS));
        }
        QCOMPARE(fetched, count);
        // The block is released before the cursor that owns the statement is closed.
        block.release();
        cursor->close();
    }
};

QTEST_GUILESS_MAIN(TestRowBlock)
#include "test_row_block.moc"

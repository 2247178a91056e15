#include "db/db_error.h"
#include "db/odbc_session.h"
#include "support/backends.h"
#include "support/connected_app.h"

#include <QCoreApplication>
#include <QTest>

class TestDbError : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void utf8Prefix_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray a = QByteArrayLiteral("\xE3\x81\x82");         // あ, three bytes
        const QByteArray face = QByteArrayLiteral("\xF0\x9F\x98\x80"); // four bytes
        QTest::newRow("fits") << QByteArray("abc") << 5 << QByteArray("abc");
        QTest::newRow("ascii cut") << QByteArray("abc") << 2 << QByteArray("ab");
        QTest::newRow("between characters") << a + a << 3 << a;
        QTest::newRow("inside the second") << a + a << 5 << a;
        QTest::newRow("after its first byte") << a + a << 4 << a;
        QTest::newRow("four-byte character cut") << "x" + face << 4 << QByteArray("x");
        QTest::newRow("four-byte character whole") << "x" + face << 5 << "x" + face;
        QTest::newRow("nothing fits") << a << 2 << QByteArray();
        QTest::newRow("already cut") << a + a.left(2) << 10 << a;
        QTest::newRow("stray continuation kept") << QByteArray("a\x81") << 10 << QByteArray("a\x81");
    }
    void utf8Prefix()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, maxBytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(::utf8Prefix(text, maxBytes).toByteArray(), expected);
    }

    // PostgreSQL names the refused value in its message: the message comes
    // whole however long, and a long one that psqlODBC hands over in several
    // records is joined without a broken character where they meet.
    void driverMessageWhole_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<bool>("severalRecords");
        QTest::newRow("beyond 255 bytes") << 100 << false;
        QTest::newRow("beyond the first buffer") << 1000 << true;
    }
    void driverMessageWhole()
    {
        QFETCH(int, characters);
        QFETCH(bool, severalRecords);
        REQUIRE_BACKEND("postgresql");
        ConnectedApp db(*backend);
        const QString value = QString(characters, QChar(u'あ'));
        DbResult<Cursor> cursor = db.app.odbc.openCursor();
        QVERIFY(cursor.ok());
        const DbStatus executed = cursor->execute(QStringLiteral("SELECT CAST('%1' AS integer)").arg(value));
        QVERIFY(!executed.ok());
        const DbError &error = executed.error();
        QCOMPARE(error.operation, QStringLiteral("SQLExecDirect"));
        QCOMPARE(error.returnCode, short(-1));
        QVERIFY(!error.records.isEmpty());
        QCOMPARE(error.records.first().state, QStringLiteral("22P02"));
        QCOMPARE(error.records.size() > 1, severalRecords);
        const QString text = odbcErrorText(error);
        QVERIFY2(text.startsWith(QStringLiteral("ODBCエラー:ERROR: invalid input syntax for type integer: \"") + value + u'"'),
                 qPrintable(text));
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        QString joined;
        for (const DiagnosticRecord &record : error.records)
            joined += record.message;
        QCOMPARE(QStringLiteral("ODBCエラー:") + joined, text);
    }

    // A message longer than the driver keeps (about 4 KB in psqlODBC) is cut
    // by the driver wherever its bytes end; the program shows it up to the
    // last whole character, never a replacement mark. The message comes from
    // a function a view calls, as a user's own database may raise one.
    void longDriverMessageEndsBetweenCharacters_data()
    {
        QTest::addColumn<int>("offset"); // ASCII bytes before the Japanese, so that the cut falls on each byte of a character
        QTest::newRow("cut after a whole character") << 0;
        QTest::newRow("cut after its first byte") << 1;
        QTest::newRow("cut after its second byte") << 2;
    }
    void longDriverMessageEndsBetweenCharacters()
    {
        QFETCH(int, offset);
        REQUIRE_BACKEND("postgresql");
        ConnectedApp db(*backend);
        const QString suffix = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(offset);
        const QString function = QStringLiteral("raise_long_") + suffix;
        const QString view = QStringLiteral("long_message_") + suffix;
        const QString text = QString(offset, u'x') + QString(1700, QChar(u'あ')); // over 5 KB of UTF-8
        db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS integer LANGUAGE plpgsql AS "
                               "$$ BEGIN RAISE EXCEPTION '%2'; END $$").arg(function, text));
        db.exec(QStringLiteral("CREATE OR REPLACE VIEW %1 AS SELECT %2() AS n").arg(view, function));
        DbResult<Cursor> cursor = db.app.odbc.openCursor();
        QVERIFY(cursor.ok());
        const DbStatus executed = cursor->execute(QStringLiteral("SELECT n FROM ") + view);
        cursor->close();
        db.exec(QStringLiteral("DROP VIEW ") + view);
        db.exec(QStringLiteral("DROP FUNCTION %1()").arg(function));
        QVERIFY(!executed.ok());
        const QString shown = odbcErrorText(executed.error());
        QVERIFY2(!shown.contains(QChar::ReplacementCharacter), qPrintable(shown.right(20)));
        QVERIFY2(shown.contains(QString(offset, u'x') + QString(100, QChar(u'あ'))), qPrintable(shown.left(200)));
        QVERIFY(shown.endsWith(u'あ'));
    }

    // A warning is a success that carries its records.
    void warningIsSuccessWithRecords()
    {
        REQUIRE_BACKEND("postgresql");
        ConnectedApp db(*backend);
        DbResult<Cursor> cursor = db.app.odbc.openCursor();
        QVERIFY(cursor.ok());
        const DbStatus executed = cursor->execute(QStringLiteral("DO $$ BEGIN RAISE NOTICE 'お知らせ'; END $$"));
        QVERIFY(executed.ok());
        QVERIFY(!executed.clean());
        QCOMPARE(executed.rc(), short(1));
        QVERIFY2(odbcErrorText(executed.error()).contains(QStringLiteral("お知らせ")), qPrintable(odbcErrorText(executed.error())));
    }
};

QTEST_GUILESS_MAIN(TestDbError)
#include "test_db_error.moc"

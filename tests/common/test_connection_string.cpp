/*
 * Tests connection_string::withoutPassword, which drops PWD and PASSWORD attributes whatever their
 * case and keeps every other attribute, and connection_string::value, which reads one attribute by
 * a case-insensitive key.
 */
#include "common/connection_string.h"

#include <QTest>

class TestConnectionString : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutPassword_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no password untouched") << "DSN=売上DB" << "DSN=売上DB";
        QTest::newRow("PWD") << "DSN=pg;UID=u;PWD=secret;Port=5432;" << "DSN=pg;UID=u;Port=5432;";
        QTest::newRow("lower case pwd last") << "DSN=pg;UID=u;pwd=secret" << "DSN=pg;UID=u;";
        // Blanks around the key and value go along with the attribute.
        QTest::newRow("PASSWORD with blanks") << "DSN=m; Password = x ;SERVER=h;" << "DSN=m;SERVER=h;";
        // Inside braces a doubled }} stands for one }, so the braced value runs to the single }
        // before ";UID".
        QTest::newRow("braced password with ; and }") << "DRIVER={PostgreSQL Unicode};PWD={a;b}}c};UID=u;" << "DRIVER={PostgreSQL Unicode};UID=u;";
        // Only whole key names match.
        QTest::newRow("key merely containing PWD") << "DSN=x;PWDHINT=1;" << "DSN=x;PWDHINT=1;";
    }
    void withoutPassword()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(connection_string::withoutPassword(text), expected);
    }

    void value()
    {
        const QString text = QStringLiteral("dsn=a;DRIVER={x;y}};z};Empty=;");
        QCOMPARE(connection_string::value(text, QStringLiteral("DSN")), std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(connection_string::value(text, QStringLiteral("driver")), std::optional<QString>(QStringLiteral("x;y};z")));
        // A present but empty value gives an engaged optional holding an empty string, unlike a
        // missing key.
        QCOMPARE(connection_string::value(text, QStringLiteral("EMPTY")), std::optional<QString>(QString()));
        QVERIFY(!connection_string::value(text, QStringLiteral("UID")));
    }
};

QTEST_GUILESS_MAIN(TestConnectionString)
#include "test_connection_string.moc"

#include "common/codec.h"
#include "export/csv_format.h"

#include <QTest>

// One field as it lands in the file: the fast paths (plain ASCII copied as
// checked, quotes doubled between CP932 pieces) against what the field must be.
class TestCsvFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void field_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("quotedClass");
        QTest::addColumn<QString>("field");
        QTest::newRow("number") << QStringLiteral("-1200.50") << false << QStringLiteral("-1200.50");
        QTest::newRow("empty number") << QString() << false << QString();
        QTest::newRow("empty text") << QString() << true << QStringLiteral("\"\"");
        QTest::newRow("text") << QStringLiteral("りんご") << true << QStringLiteral("\"りんご\"");
        // A value of a number column or an aggregate can still hold anything.
        QTest::newRow("comma in a number column") << QStringLiteral("1,200") << false << QStringLiteral("\"1,200\"");
        QTest::newRow("line break in a number column") << QStringLiteral("a\r\nb") << false << QStringLiteral("\"a\r\nb\"");
        QTest::newRow("Japanese in a number column") << QStringLiteral("合計12") << false << QStringLiteral("合計12");
        QTest::newRow("Japanese and comma in a number column") << QStringLiteral("一,二") << false << QStringLiteral("\"一,二\"");
        QTest::newRow("quote in a number column") << QStringLiteral("5\"") << false << QStringLiteral("\"5\"\"\"");
        QTest::newRow("quotes around kanji") << QStringLiteral("\"本社\"ビル、東京都千代田区") << true
                                             << QStringLiteral("\"\"\"本社\"\"ビル、東京都千代田区\"");
        QTest::newRow("only quotes") << QStringLiteral("\"\"") << true << QStringLiteral("\"\"\"\"\"\"");
        QTest::newRow("long ASCII") << QStringLiteral("Smith, John \"Jack\" #123456789") << true
                                    << QStringLiteral("\"Smith, John \"\"Jack\"\" #123456789\"");
        // Long enough for its room to be counted, not guessed.
        const QString counted = QStringLiteral("\"引用\"と,").repeated(10000);
        QTest::newRow("counted room") << counted << false << u'"' + QString(counted).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    void field()
    {
        QFETCH(QString, value);
        QFETCH(bool, quotedClass);
        QFETCH(QString, field);
        const QByteArray utf8 = value.toUtf8();
        const struct {
            csv_format::Encoding encoding;
            QByteArray expected;
        } encodings[] = {{csv_format::Encoding::Cp932, codec::toCp932(field)}, {csv_format::Encoding::Utf8, field.toUtf8()}};
        for (const auto &e : encodings) {
            // A guard byte past the room the field may take.
            QByteArray out(csv_format::fieldRoom(utf8) + 1, '#');
            const char *end = csv_format::writeField(out.data(), utf8, quotedClass, e.encoding);
            QVERIFY(end <= out.constData() + csv_format::fieldRoom(utf8));
            QCOMPARE(QByteArray(out.constData(), end - out.constData()), e.expected);
            QCOMPARE(out.back(), '#');
        }
    }

    // Bytes as drivers may hand them over, broken UTF-8 included, with each
    // special character and each byte outside ASCII at every place of the
    // eight bytes the writer takes at once: the field is the whole value
    // converted, with its double quotes doubled.
    void fieldBytes_data()
    {
        QTest::addColumn<QByteArray>("value");
        const QByteArray specials[] = {"\"", ",", "\r", "\n", "\xE3\x81\x82", "\xE3\x81", "\x80", "\xC0\xA2", "\xFF"};
        for (const QByteArray &special : specials) {
            for (int at = 0; at < 18; ++at) {
                QByteArray value = QByteArray("abcdefghijklmnopqrstuvwxyz").left(20);
                value.insert(at, special);
                QTest::addRow("%s at %d", special.toHex().constData(), at) << value;
            }
        }
        QTest::newRow("Japanese between ASCII") << QByteArray("ab\xE6\x9D\xB1\xE4\xBA\xAC\"cd\"efghij\xE3\x81\x82");
        QTest::newRow("cut at the end") << QByteArray("abcdefgh\xE3\x81");
    }
    void fieldBytes()
    {
        QFETCH(QByteArray, value);
        for (const bool quotedClass : {false, true}) {
            for (const auto encoding : {csv_format::Encoding::Cp932, csv_format::Encoding::Utf8}) {
                QByteArray doubled = value;
                doubled.replace("\"", "\"\"");
                const bool quoted = quotedClass || csv_format::needsQuotes(value);
                QByteArray expected;
                if (encoding == csv_format::Encoding::Cp932)
                    codec::appendUtf8AsCp932(quoted ? doubled : value, expected);
                else
                    expected = quoted ? doubled : value;
                if (quoted)
                    expected = '"' + expected + '"';
                QByteArray out(csv_format::fieldRoom(value) + 1, '#');
                const char *end = csv_format::writeField(out.data(), value, quotedClass, encoding);
                QCOMPARE(QByteArray(out.constData(), end - out.constData()), expected);
                QCOMPARE(out.back(), '#');
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestCsvFormat)
#include "test_csv_format.moc"

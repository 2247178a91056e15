#include "common/codec.h"

#include <QTest>

class TestCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cp932_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("abc") << QByteArray("abc");
        QTest::newRow("hiragana") << QStringLiteral("あ") << QByteArray("\x82\xa0");
        // CP932 rather than strict Shift_JIS: these are what Windows files hold.
        QTest::newRow("wave dash") << QStringLiteral("～") << QByteArray("\x81\x60");
        QTest::newRow("circled one") << QStringLiteral("①") << QByteArray("\x87\x40");
        QTest::newRow("half-width kana") << QStringLiteral("ｱ") << QByteArray("\xb1");
        QTest::newRow("unmappable latin") << QStringLiteral("aéb") << QByteArray("a?b");
        QTest::newRow("unmappable emoji") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
        // Windows passes the control codes through; ICU's table would swap these.
        QTest::newRow("controls") << QString::fromLatin1("\x1a\x1c\x7f") << QByteArray("\x1a\x1c\x7f");
    }
    void cp932()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(codec::toCp932(text), bytes);
        if (!bytes.contains('?'))
            QCOMPARE(codec::fromCp932(bytes), text);
    }

    // The export's fast path must give the bytes the general encoder gives.
    void fastPathAgreesWithEncoder()
    {
        QString all;
        for (char32_t c = 0x20; c < 0x10000; ++c) {
            if (c < 0xD800 || c > 0xDFFF)
                all.append(QChar(char16_t(c)));
        }
        all += QStringLiteral("\U0001F600");
        QByteArray fast;
        codec::appendUtf8AsCp932(all.toUtf8(), fast);
        QCOMPARE(fast, codec::toCp932(all));
        QByteArray broken;
        codec::appendUtf8AsCp932(QByteArray("a\xff\xe3\x81" "b\xe3"), broken);
        QCOMPARE(broken, QByteArray("a??b?"));
        // Over-long forms of '"', LF and ',' stay broken rather than becoming those characters.
        QByteArray overlong;
        codec::appendUtf8AsCp932(QByteArray("\xc0\xa2\xe0\x80\x8a\xc1\xac\xf0\x80\x80\xa2"), overlong);
        QCOMPARE(overlong, QByteArray("????"));
        QCOMPARE(codec::fromCp932(QByteArray("\x82")), QStringLiteral("?")); // a lead byte at the end
        QCOMPARE(codec::fromCp932(QByteArray("\x82\r\n")), QStringLiteral("?\r\n")); // and before a line end
    }

    void utf8RoundTrip()
    {
        const QString text = QStringLiteral("売上\U0001F600");
        QCOMPARE(codec::fromOdbc(codec::toOdbc(text)), text);
    }

    void cutKeepsDoubleByteCharactersWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("max");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("fits") << QByteArray("abc") << 5 << QByteArray("abc");
        QTest::newRow("ascii cut") << QByteArray("abcdef") << 4 << QByteArray("abcd");
        QTest::newRow("between characters") << codec::toCp932(u"aあい") << 3 << codec::toCp932(u"aあ");
        QTest::newRow("inside a character") << codec::toCp932(u"aあい") << 4 << codec::toCp932(u"aあ");
        QTest::newRow("kana is one byte") << codec::toCp932(u"ｱｲｳ") << 2 << codec::toCp932(u"ｱｲ");
    }
    void cutKeepsDoubleByteCharactersWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, max);
        QFETCH(QByteArray, expected);
        QCOMPARE(codec::cutCp932(bytes, max), expected);
    }
};

QTEST_GUILESS_MAIN(TestCodec)
#include "test_codec.moc"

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
    }
    void cp932()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(codec::toCp932(text), bytes);
        if (!bytes.contains('?'))
            QCOMPARE(codec::fromCp932(bytes), text);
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

#include "common/codec.h"

#include <QTest>

#include <iconv.h>

namespace {

// What glibc's iconv writes for UTF-8 text in CP932; "?" when it has no form for it.
QByteArray iconvCp932(const QByteArray &utf8)
{
    static const iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1))
        return "no iconv";
    QByteArray in = utf8;
    char out[8];
    char *inAt = in.data();
    char *outAt = out;
    size_t inLeft = size_t(in.size());
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inAt, &inLeft, &outAt, &outLeft) == size_t(-1))
        return "?";
    return QByteArray(out, outAt - out);
}

QString hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

} // namespace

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

    // Both writers give glibc's CP932 bytes for every character of the BMP,
    // and "?" where it has none. The named rows are characters CP932 holds
    // only one way, which an ICU-made table used to write as "?".
    void writesWhatIconvWrites_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QByteArray>("bytes"); // of a row's one character
        QTest::newRow("wave dash U+301C") << 0x301C << 0x301C << QByteArray("\x81\x60");
        QTest::newRow("minus sign U+2212") << 0x2212 << 0x2212 << QByteArray("\x81\x7c");
        QTest::newRow("double vertical line U+2016") << 0x2016 << 0x2016 << QByteArray("\x81\x61");
        QTest::newRow("cent sign U+00A2") << 0xA2 << 0xA2 << QByteArray("\x81\x91");
        QTest::newRow("pound sign U+00A3") << 0xA3 << 0xA3 << QByteArray("\x81\x92");
        QTest::newRow("not sign U+00AC") << 0xAC << 0xAC << QByteArray("\x81\xca");
        QTest::newRow("em dash U+2014") << 0x2014 << 0x2014 << QByteArray("\x81\x5c");
        QTest::newRow("NUL") << 0 << 0 << QByteArray(1, '\0');
        QTest::newRow("no form: e acute") << 0xE9 << 0xE9 << QByteArray("?");
        QTest::newRow("whole BMP") << 0 << 0xFFFF << QByteArray();
    }
    void writesWhatIconvWrites()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QByteArray, bytes);
        QStringList wrong;
        for (int c = first; c <= last; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QString text{QChar(char16_t(c))};
            const QByteArray utf8 = text.toUtf8();
            const QByteArray expected = iconvCp932(utf8);
            if (first == last)
                QCOMPARE(hex(expected), hex(bytes));
            QByteArray viaUtf8;
            codec::appendUtf8AsCp932(utf8, viaUtf8);
            const QByteArray viaText = codec::toCp932(text);
            if (viaText != expected || viaUtf8 != expected) {
                wrong << QStringLiteral("U+%1: iconv %2, toCp932 %3, appendUtf8AsCp932 %4")
                             .arg(c, 4, 16, QChar(u'0'))
                             .arg(hex(expected), hex(viaText), hex(viaUtf8));
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QString::number(wrong.size()) + QStringLiteral(" differ, first: ") + wrong.mid(0, 5).join(u'\n')));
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
};

QTEST_GUILESS_MAIN(TestCodec)
#include "test_codec.moc"

/*
 * Tests three text helpers. CutAtNul keeps the text up to the first NUL. AnsiByteLength counts
 * bytes in a double-byte code page, where full-width characters take two bytes and half-width kana
 * one. DigitKeyFilter zeroes every key code except ASCII digits, backspace and tab.
 */
#include "common/text_ops.h"

#include <QTest>

class TestTextOps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cutAtNul_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no nul") << QStringLiteral("abc") << QStringLiteral("abc");
        // A leading NUL gives an empty string.
        QTest::newRow("leading nul") << QString(QChar(0)) + QStringLiteral("abc") << QString();
        QTest::newRow("middle nul") << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd") << QStringLiteral("ab");
    }
    void cutAtNul()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(CutAtNul(text), expected);
    }

    void ansiByteLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("ascii") << QStringLiteral("abc") << 3;
        // Two full-width characters at two bytes each: 4.
        QTest::newRow("full-width") << QStringLiteral("日本") << 4;
        QTest::newRow("half-width kana") << QStringLiteral("ｱｲｳ") << 3;
        // é has no mapping there, and it counts as one byte.
        QTest::newRow("unmappable counts one") << QStringLiteral("é") << 1;
    }
    void ansiByteLength()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(int(AnsiByteLength(text)), expected);
    }

    void digitKeyFilter_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("kept");
        QTest::newRow("0") << int('0') << true;
        QTest::newRow("9") << int('9') << true;
        QTest::newRow("backspace") << 8 << true;
        QTest::newRow("tab") << 9 << true;
        QTest::newRow("letter") << int('a') << false;
        QTest::newRow("minus") << int('-') << false;
        QTest::newRow("point") << int('.') << false;
        QTest::newRow("blank") << int(' ') << false;
        QTest::newRow("enter") << 13 << false;
        QTest::newRow("control") << 1 << false;
        // Only ASCII digits are kept; the full-width digit one, U+FF11, is cleared.
        QTest::newRow("full-width digit") << 0xFF11 << false;
    }
    void digitKeyFilter()
    {
        QFETCH(int, key);
        QFETCH(bool, kept);
        // DigitKeyFilter changes code in place: kept keys are left as they are, and the others
        // become 0.
        int code = key;
        DigitKeyFilter(code);
        QCOMPARE(code, kept ? key : 0);
    }
};

QTEST_GUILESS_MAIN(TestTextOps)
#include "test_text_ops.moc"

// What a number format's code means for a value written under it, read
// from the code whatever id a program gave it.

#include "number_format.h"

#include <QTest>

using number_format::Kind;

// Registers Kind with Qt's meta-type system, which QTest::addColumn<Kind> and QFETCH need in order
// to store and read a Kind in a data row; without it neither compiles.
Q_DECLARE_METATYPE(Kind)

class TestNumberFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a raw format code with the Kind that classify must return. The rows expect
    // letters to count only outside quotes, backslash escapes and brackets other than elapsed-time
    // ones such as [h] and [ss]. They also expect only the first section to decide:
    // "[Blue]yyyy-mm-dd;@" is a date, while "0;-0;0;@" stays a number.
    void codes_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("General") << QByteArray("General") << Kind::General;
        QTest::newRow("General in other case, sections") << QByteArray("GENERAL;-General") << Kind::General;
        QTest::newRow("General with a locale") << QByteArray("[$-411]General") << Kind::General;
        // An empty code is expected to read as General, the same as the word itself.
        QTest::newRow("empty") << QByteArray("") << Kind::General;
        QTest::newRow("text") << QByteArray("@") << Kind::Text;
        QTest::newRow("text with a literal") << QByteArray("\"No.\"@") << Kind::Text;
        QTest::newRow("date") << QByteArray("yyyy/mm/dd") << Kind::Date;
        QTest::newRow("date with escaped Japanese") << QByteArray("yyyy\\年m\\月d\\日") << Kind::Date;
        QTest::newRow("Japanese era") << QByteArray("[$-411]ggge\"年\"m\"月\"d\"日\"") << Kind::Date;
        QTest::newRow("time") << QByteArray("h:mm AM/PM") << Kind::Date;
        QTest::newRow("elapsed hours") << QByteArray("[h]:mm:ss") << Kind::Date;
        QTest::newRow("elapsed seconds alone") << QByteArray("[ss]") << Kind::Date;
        QTest::newRow("date with a colour and text section") << QByteArray("[Blue]yyyy-mm-dd;@") << Kind::Date;
        QTest::newRow("whole number") << QByteArray("0") << Kind::Number;
        QTest::newRow("thousands") << QByteArray("#,##0") << Kind::Number;
        QTest::newRow("scientific") << QByteArray("0.00E+00") << Kind::Number;
        QTest::newRow("colour and condition") << QByteArray("[Red][<0]0.00") << Kind::Number;
        QTest::newRow("quoted date letters") << QByteArray("0\" days\"") << Kind::Number;
        QTest::newRow("escaped date letter") << QByteArray("0\\d") << Kind::Number;
        QTest::newRow("accounting with fill and space") << QByteArray("_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)") << Kind::Number;
        QTest::newRow("text in the fourth section only") << QByteArray("0;-0;0;@") << Kind::Number;
        QTest::newRow("currency in a locale bracket") << QByteArray("[$€-407]#,##0.00") << Kind::Number;
        // Broken codes are expected to fall back to Number rather than fail; an unclosed quote or
        // bracket hides the date letters after it.
        QTest::newRow("a quote that never closes") << QByteArray("\"yyyy") << Kind::Number;
        QTest::newRow("a bracket that never closes") << QByteArray("[yyyy") << Kind::Number;
        QTest::newRow("a trailing backslash") << QByteArray("0\\") << Kind::Number;
    }
    void codes()
    {
        QFETCH(QByteArray, code);
        QFETCH(Kind, kind);
        // The view is built from the array's pointer and its explicit size, cast from qsizetype to
        // std::size_t, so classify sees exactly the row's bytes.
        QCOMPARE(number_format::classify(std::string_view(code.constData(), std::size_t(code.size()))), kind);
    }

    // Checks builtIn, which maps a format id straight to a Kind with no code text. The rows
    // include neighbouring ids of different kinds, such as 13 and 14, or 48, 49 and 50.
    void builtInIds_data()
    {
        QTest::addColumn<unsigned>("id");
        QTest::addColumn<Kind>("kind");
        const struct {
            unsigned id;
            Kind kind;
        } rows[] = {{0, Kind::General},  {1, Kind::Number}, {4, Kind::Number}, {13, Kind::Number}, {14, Kind::Date},
                    {22, Kind::Date},    {27, Kind::Date},  {36, Kind::Date},  {37, Kind::Number}, {45, Kind::Date},
                    {47, Kind::Date},    {48, Kind::Number}, {49, Kind::Text}, {50, Kind::Date},   {58, Kind::Date},
                    {59, Kind::Number}};
        // Naming each row by its id makes a failing id show in the test output.
        for (const auto &r : rows)
            QTest::addRow("%u", r.id) << r.id << r.kind;
    }
    void builtInIds()
    {
        QFETCH(unsigned, id);
        QFETCH(Kind, kind);
        QCOMPARE(number_format::builtIn(id), kind);
    }
};

// Generates a main with a QCoreApplication and no GUI, which runs every private slot of the class.
QTEST_GUILESS_MAIN(TestNumberFormat)
#include "test_number_format.moc"

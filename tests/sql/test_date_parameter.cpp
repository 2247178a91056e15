/*
 * Tests the rewriting of the %%TODAY…%% date parameter. ExpandDateParameter replaces one token in
 * place with a yyyy/MM/dd date counted from the given day, and leaves any malformed token as it
 * is. dateParameterPreview builds the token from a number string and a unit index. The last test
 * feeds a preview straight into the expansion.
 */
#include "sql/date_parameter.h"

#include <QTest>

class TestDateParameter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void expand_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Most rows count from 2000-08-15. 2000 is a leap year, so February has 29 days.
        const QDate aug15(2000, 8, 15);
        QTest::newRow("today quoted") << aug15 << "'%%TODAY%%'" << "'2000/08/15'";
        QTest::newRow("hash enclosed") << aug15 << "#%%TODAY-7D%%#" << "#2000/08/08#";
        // January 31 plus a month would be February 31, so the day is clamped to February 29.
        QTest::newRow("month to shorter month") << QDate(2000, 1, 31) << "%%TODAY+1M%%" << "2000/02/29";
        QTest::newRow("back a month") << QDate(2000, 3, 31) << "%%TODAY-1M%%" << "2000/02/29";
        // From the leap day, a year on has no February 29, so the result is 2001/02/28.
        QTest::newRow("leap day plus a year") << QDate(2000, 2, 29) << "%%TODAY+1Y%%" << "2001/02/28";
        QTest::newRow("two digits") << aug15 << "%%TODAY-10D%%" << "2000/08/05";
        QTest::newRow("zero days") << aug15 << "%%TODAY-0D%%" << "2000/08/15";
        // Lower-case units, a missing sign, missing digits, a single closing percent or a cut
        // token all leave the text as typed.
        QTest::newRow("lower-case unit") << aug15 << "%%TODAY+3d%%" << "%%TODAY+3d%%";
        QTest::newRow("no sign") << aug15 << "%%TODAY3D%%" << "%%TODAY3D%%";
        QTest::newRow("no digits") << aug15 << "%%TODAY+D%%" << "%%TODAY+D%%";
        QTest::newRow("one closing percent") << aug15 << "%%TODAY+3D%" << "%%TODAY+3D%";
        QTest::newRow("cut after sign") << aug15 << "%%TODAY+" << "%%TODAY+";
        // Only the first token is expanded; the second stays literal.
        QTest::newRow("only first expands") << aug15 << "'%%TODAY-1D%%' AND '%%TODAY%%'" << "'2000/08/14' AND '%%TODAY%%'";
        QTest::newRow("inside a word") << aug15 << "x%%TODAY%%y" << "x2000/08/15y";
        QTest::newRow("lower-case today") << aug15 << "%%today%%" << "%%today%%";
        // Results outside years 100 to 9999 leave the token as it is. Here 2000+8000 gives 10000
        // and 2000-1950 gives 50. A number too large to hold does the same.
        QTest::newRow("beyond year 9999") << aug15 << "%%TODAY+8000Y%%" << "%%TODAY+8000Y%%";
        QTest::newRow("before year 100") << aug15 << "%%TODAY-1950Y%%" << "%%TODAY-1950Y%%";
        QTest::newRow("huge number") << aug15 << "%%TODAY+99999999999999999999D%%" << "%%TODAY+99999999999999999999D%%";
    }
    void expand()
    {
        QFETCH(QDate, today);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        ExpandDateParameter(value, today);
        QCOMPARE(value, expected);
    }

    void preview_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("expected");
        // The rows show the unit indices: 0 is today, 1 and 2 are days before and after, 3 and 4
        // are months, and 5 and 6 are years.
        QTest::newRow("5 months after") << "5" << 4 << "%%TODAY+5M%%";
        // A zero or empty number, or unit 0, collapses to the plain %%TODAY%%.
        QTest::newRow("0 days before") << "0" << 1 << "%%TODAY%%";
        QTest::newRow("empty") << "" << 3 << "%%TODAY%%";
        QTest::newRow("today unit") << "3" << 0 << "%%TODAY%%";
        QTest::newRow("days before") << "7" << 1 << "%%TODAY-7D%%";
        QTest::newRow("days after") << "7" << 2 << "%%TODAY+7D%%";
        QTest::newRow("months before") << "2" << 3 << "%%TODAY-2M%%";
        QTest::newRow("years before") << "1" << 5 << "%%TODAY-1Y%%";
        QTest::newRow("years after") << "10" << 6 << "%%TODAY+10Y%%";
        // With no unit selected, the preview stops at "%%TODAY" and has no closing percents.
        QTest::newRow("no unit") << "3" << -1 << "%%TODAY";
        // 40000 does not fit in 16 bits, so the number is dropped as if empty.
        QTest::newRow("beyond 16 bits") << "40000" << 1 << "%%TODAY%%";
        QTest::newRow("leading zeros") << "007" << 1 << "%%TODAY-7D%%";
    }
    void preview()
    {
        QFETCH(QString, number);
        QFETCH(int, unit);
        QFETCH(QString, expected);
        QCOMPARE(dateParameterPreview(number, unit), expected);
    }

    void previewRoundTripsThroughExpansion()
    {
        // This gives %%TODAY-3M%%. Three months before 2001-05-31 is February 31, which clamps to
        // the 28th because 2001 is not a leap year.
        QString value = dateParameterPreview(QStringLiteral("3"), 3);
        ExpandDateParameter(value, QDate(2001, 5, 31));
        QCOMPARE(value, QStringLiteral("2001/02/28"));
    }
};

QTEST_GUILESS_MAIN(TestDateParameter)
#include "test_date_parameter.moc"

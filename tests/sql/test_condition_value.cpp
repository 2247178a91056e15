/*
 * Table-driven Qt tests of the checks on condition values and whole statements.
 * condition_value::check decides whether a typed value is one accepted literal for its Form, read
 * under three SqlDialect settings. asMeant turns input-method characters into ASCII, depending on
 * a type code. isSingleStatement refuses any statement that could hold a second one. Each _data
 * slot fills rows, and the slot of the same name fetches them and compares.
 */
#include "sql/condition_value.h"
#include "sql/query_guard.h"

#include <QTest>

namespace {

using condition_value::Form;
using condition_value::Problem;

// grammar() expects this default dialect to give the same answers as kMaria, in every row.
const SqlDialect kStrict{};                  // a driver that says nothing
const SqlDialect kStandard{QChar(u'"'), false}; // SQLite, PostgreSQL
const SqlDialect kMaria{QChar(u'`'), true};

} // namespace

// Form and Problem become data-table column types only after these declarations.
Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(Problem)

class TestConditionValue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each value against the strict reading, the standard one (a backslash
    // kept) and MariaDB's: what each accepts.
    void grammar_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<Form>("form");
        QTest::addColumn<Problem>("strict");
        QTest::addColumn<Problem>("standard");
        const Problem ok = Problem::None;
        const Problem no = Problem::NotOneLiteral;
        // Adds one tagged row. The expected value for kMaria is the strict column, so it has no
        // column of its own.
        auto row = [&](const char *tag, const QString &value, Form form, Problem strict, Problem standard) {
            QTest::newRow(tag) << value << form << strict << standard;
        };
        row("integer", "42", Form::Value, ok, ok);
        row("blanks around a number", "  -1.5e3 ", Form::Value, ok, ok);
        row("decimal point first", ".5", Form::SecondValue, ok, ok);
        row("two numbers", "1 2", Form::Value, no, no);
        row("arithmetic", "1+1", Form::Value, no, no);
        // check refuses full-width digits; asMeant is what would turn them into ASCII first.
        row("full-width digits", "１２", Form::Value, no, no);
        row("text", "'abc'", Form::Value, ok, ok);
        row("doubled quote", "'O''Brien'", Form::Value, ok, ok);
        row("semicolon inside", "'a;b'", Form::Value, ok, ok);
        row("line comment inside", "'http://x/a--b'", Form::Value, ok, ok);
        row("dollar inside", "'$100'", Form::Value, ok, ok);
        row("japanese with dashes", "'山田--太郎'", Form::Value, ok, ok);
        row("empty text", "''", Form::Value, ok, ok);
        // A leading U+3000 ideographic space counts as a blank around the text, just like an ASCII
        // space.
        row("blanks around text", "\u3000'abc' ", Form::Value, ok, ok);
        row("lone quote", "'", Form::Value, no, no);
        row("second literal", "'zzz' UNION ALL SELECT 'x'", Form::Value, no, no);
        row("concatenation", "'a' || 'b'", Form::Value, no, no);
        row("comment after", "'a' -- x", Form::Value, no, no);
        row("function call", "upper('a')", Form::Value, no, no);
        row("name", "price", Form::Value, no, no);
        row("parenthesis", "(1)", Form::Value, no, no);
        // The value starts with a quoted-name form and goes on to a call, so it is more than one
        // literal.
        row("unicode escape name", "U&\"pg!005fread!005ffile\" UESCAPE '!'('/etc/passwd')", Form::Value, no, no);
        row("query in a literal then a call", "query_to_xml('select 1', true, true, '')", Form::Value, no, no);
        // Only the standard reading accepts a backslash inside text. The strict reading and
        // MariaDB's report Backslash.
        row("backslash", "'C:\\dir'", Form::Value, Problem::Backslash, ok);
        // Even the standard reading refuses a backslash right before a closing quote. In 'C:\' the
        // backslash is followed by the final quote.
        row("backslash before the closing quote", "'C:\\'", Form::Value, Problem::Backslash, Problem::BackslashBeforeQuote);
        // This is one literal only if a backslash escapes nothing. Every reading refuses it, as
        // either Backslash or BackslashBeforeQuote.
        row("backslash before a doubled quote", "'a\\'' OR 1=1 OR ''='", Form::Value, Problem::Backslash, Problem::BackslashBeforeQuote);
        // Control characters are refused anywhere: inside the text, after it, or before a number.
        // Ordinary blanks, by contrast, are allowed.
        row("line break inside", "'a\nb'", Form::Value, Problem::ControlCharacter, Problem::ControlCharacter);
        row("line break after", "'a'\n", Form::Value, Problem::ControlCharacter, Problem::ControlCharacter);
        row("tab before a number", "\t1", Form::Value, Problem::ControlCharacter, Problem::ControlCharacter);
        // NULL is accepted in any case, but only as a Value. As a range end or a pattern it is
        // refused.
        row("null word", "Null", Form::Value, ok, ok);
        row("null as the range end", "NULL", Form::SecondValue, no, no);
        row("null as a pattern", "NULL", Form::Pattern, no, no);
        row("pattern", "'%a*b?'", Form::Pattern, ok, ok);
        // A pattern must be quoted text; a bare number is refused.
        row("pattern of a number", "12", Form::Pattern, no, no);
        row("hash date", "#2024/06/01#", Form::Value, ok, ok);
        row("hash timestamp", "#2024-06-01 10:20:30.5#", Form::Value, ok, ok);
        row("hash parameter", "#%%TODAY-7D%%#", Form::Value, ok, ok);
        // A hash value may hold only date and time characters or one %% parameter. Letters, --, no
        // digits at all, or anything after the parameter all fail.
        row("hash letters", "#2024/06/01 x#", Form::Value, no, no);
        row("hash comment", "#1--#", Form::Value, no, no);
        row("hash without digits", "#/#", Form::Value, no, no);
        row("hash parameter and more", "#%%TODAY%% 1#", Form::Value, no, no);
        row("odbc date", "{d '2024-06-01'}", Form::Value, ok, ok);
        row("odbc timestamp", "{ts '2024-06-01 10:20:30'}", Form::SecondValue, ok, ok);
        row("odbc date parameter", "{d '%%TODAY%%'}", Form::Value, ok, ok);
        // Of the ODBC braces, only d and ts literals are accepted, and they must hold no doubled
        // quote and have nothing after the brace.
        row("odbc function", "{fn now()}", Form::Value, no, no);
        row("odbc date with a call", "{d '2024-06-01'} + x", Form::Value, no, no);
        row("odbc date holding a quote", "{d '2024''-06-01'}", Form::Value, no, no);
        row("parameter", "%%TODAY%%", Form::Value, ok, ok);
        row("parameter moved", "%%TODAY+3M%%", Form::SecondValue, ok, ok);
        row("parameter in quotes", "'%%TODAY-1Y%%'", Form::Value, ok, ok);
        // A sign with no number after it makes the parameter malformed, so it is not a literal.
        row("parameter malformed", "%%TODAY-%%", Form::Value, no, no);
        row("empty", "", Form::Value, no, no);
    }
    void grammar()
    {
        QFETCH(QString, value);
        QFETCH(Form, form);
        QFETCH(Problem, strict);
        QFETCH(Problem, standard);
        // kStrict and kMaria are both checked against the strict column; kStandard has its own
        // column.
        QCOMPARE(condition_value::check(value, form, kStrict), strict);
        QCOMPARE(condition_value::check(value, form, kMaria), strict);
        QCOMPARE(condition_value::check(value, form, kStandard), standard);
        // Every problem that the strict reading reports must come with a non-empty reason text.
        if (strict != Problem::None)
            QVERIFY(!condition_value::reason(strict).isEmpty());
    }

    // Input-method forms read as meant: only the enclosing quotes of a text
    // and the digits, signs and point of a whole number change.
    void asMeant_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<QString>("meant");
        QTest::newRow("quotes around text") << "’りんご’" << 12 << "'りんご'";
        // Only the enclosing ‘ ’ become ASCII quotes. The ’ and full-width ＇ inside stay, and so
        // do the blanks outside.
        QTest::newRow("inside kept") << " ‘it’s ＇x＇’ " << 1 << " 'it’s ＇x＇' ";
        // With a quote at one end only, nothing is converted.
        QTest::newRow("one end only") << "’abc" << 12 << "’abc";
        QTest::newRow("text quotes on a number column") << "’1’" << 4 << "’1’";
        // The full-width minus, digits and point each map to ASCII, so －１２．５ becomes -12.5.
        QTest::newRow("number") << "－１２．５" << 3 << "-12.5";
        // The Unicode minus sign U+2212 is also read as -.
        QTest::newRow("minus sign") << "−３" << 8 << "-3";
        // A single character that is not a digit, sign or point leaves the whole value as typed.
        QTest::newRow("not a number after all") << "１２ａ" << 4 << "１２ａ";
        QTest::newRow("digits on a text column") << "１２" << 12 << "１２";
        QTest::newRow("digits on a date column") << "２０２４" << 9 << "２０２４";
    }
    void asMeant()
    {
        QFETCH(QString, typed);
        QFETCH(int, typeCode);
        QFETCH(QString, meant);
        // The type code reaches asMeant as a qint16.
        QCOMPARE(condition_value::asMeant(typed, qint16(typeCode)), meant);
    }

    // Whole statements: names in the driver's quote hold anything, and every
    // way of hiding a second statement is refused.
    void oneStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<bool>("standard");
        QTest::addColumn<bool>("maria");
        QTest::newRow("plain") << "SELECT a FROM t WHERE a = 'x;y'" << true << true << true;
        QTest::newRow("second statement") << "SELECT a FROM t; DELETE FROM t" << false << false << false;
        // A "…" name may hold a backslash, a quote, ;, -- and $, but it is accepted only where "
        // is the dialect's name quote.
        QTest::newRow("quoted name with everything") << "SELECT \"a\\b'c;d--e$f\" FROM t" << false << true << false;
        QTest::newRow("backquoted name with everything") << "SELECT `a\\b'c;d--e$f\"g` FROM t" << false << false << true;
        // A doubled backquote stays inside the name, so the ; after it is still part of that name.
        QTest::newRow("doubled backquote") << "SELECT `a``b;` FROM t" << false << false << true;
        QTest::newRow("unterminated name") << "SELECT `a FROM t" << false << false << false;
        // The backslash in text is accepted only by kStandard, matching what grammar() expects of
        // check.
        QTest::newRow("backslash kept in text") << "SELECT a FROM t WHERE a = 'C:\\dir'" << false << true << false;
        QTest::newRow("backslash before a quote") << "SELECT a FROM t WHERE a = 'x\\'; DELETE FROM t; --'" << false << false << false;
        // From here on, each row hides a ; behind an escape, dollar quoting or a comment, and
        // every dialect refuses it.
        QTest::newRow("escape string") << "SELECT a FROM t WHERE a = E'\\'; DELETE FROM t; --'" << false << false << false;
        QTest::newRow("double quotes on MariaDB") << "SELECT a FROM t WHERE a = \"x\\\"; DELETE\"" << false << false << false;
        QTest::newRow("dollar quoting") << "SELECT $$;$$" << false << false << false;
        QTest::newRow("block comment") << "SELECT 1 /* ; */" << false << false << false;
        QTest::newRow("line comment hiding a quote") << "SELECT 1 -- '\n; DELETE FROM t; '" << false << false << false;
        // A hash date has no quote or ; to hide anything, so all three dialects accept it.
        QTest::newRow("hash date") << "SELECT a FROM t WHERE a = #2024/06/01#" << true << true << true;
    }
    void oneStatement()
    {
        QFETCH(QString, sql);
        QFETCH(bool, strict);
        QFETCH(bool, standard);
        QFETCH(bool, maria);
        QCOMPARE(isSingleStatement(sql, kStrict), strict);
        QCOMPARE(isSingleStatement(sql, kStandard), standard);
        QCOMPARE(isSingleStatement(sql, kMaria), maria);
    }
};

QTEST_GUILESS_MAIN(TestConditionValue)
#include "test_condition_value.moc"

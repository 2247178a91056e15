/*
 * Checks, without any database, what a hand-filled DesignerModel turns into. The Designer fixture
 * sets up the column lists, selected items, condition rows and sort rows the way the UI would.
 * statementDesignOf and buildStatement then produce the SELECT text, which is compared whole.
 * IdentifierRules.quoted is checked on its own to see which names it quotes. CheckDesign is
 * checked through three things: the message it leaves in lblMsg, its result code, and the widget
 * name it returns as focus. Each test builds a fresh Designer, so no state carries over between
 * rows.
 */
#include "db/identifiers.h"
#include "db/odbc_catalog.h"
#include "designer/designer_model.h"
#include "designer/run_design.h"
#include "sql/statement_builder.h"
#include "support/scripted_prompts.h"
#include "core/app_state.h"

#include <QTest>

namespace {

// A designer filled by hand, as the user would leave it: no database needed
// to check what is built from it.
struct Designer {
    // Members are built in declaration order, and this order matters: app needs prompts, catalog
    // needs app.odbc, and d needs both app and catalog.
    ScriptedPrompts prompts;
    AppState app{prompts};
    OdbcCatalog catalog{app.odbc}; // never connected: names and dialect as for an unknown database
    DesignerModel d{app, catalog};

    // The same entry list goes to every condition row and every sort row, so a column index found
    // on row 0 holds for all of them. codes.value(i) gives 0 for a column that has no code.
    Designer(const QStringList &columns, const QList<qint16> &codes)
    {
        // This leading entry is index 0 and means no column, so each column sits one place after
        // its position in columns. For example, CODE is 1 and BLOB is 7.
        EntryList entries{{QStringLiteral("（なし）"), 0, false}};
        for (int i = 0; i < columns.size(); ++i)
            entries.append({columns[i], codes.value(i), false});
        for (ConditionRowState &row : d.conditions)
            row.cmbSitem.entries = entries;
        for (SortRowState &row : d.sorts)
            row.cmbKitem.entries = entries;
        d.tableName = QStringLiteral("SALES");
    }
    // Searches only row 0's list, which is enough because the constructor gave every row the same
    // list. Returns -1 when the name is absent.
    int index(const QString &column) const
    {
        const EntryList &entries = d.conditions[0].cmbSitem.entries;
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].text == column)
                return i;
        }
        return -1;
    }
    // Each item goes in with type code 0. An item is either a plain column or an
    // alias:function<column> form, which the builder turns into an aggregate.
    void select(const QStringList &items)
    {
        for (const QString &item : items)
            d.lstSelected.append({item, 0, false});
    }
    // The join flag chosen here is stored on this row; in the expected statements it decides the
    // word written between this row and the next condition used.
    void condition(int row, const QString &column, int op, const QString &v1, const QString &v2 = {}, bool joinAnd = true)
    {
        d.selectConditionColumn(row, index(column));
        d.selectOperator(row, op);
        d.conditions[row].txtKey1 = v1;
        d.conditions[row].txtKey2 = v2;
        d.selectJoin(row, joinAnd);
    }
    void sort(int row, const QString &column, int order)
    {
        d.selectSortColumn(row, index(column));
        d.selectSortOrder(row, order);
    }
};

// Codes pair with columns by position. The check rows below treat DAY as a date, MEMO as long text
// and BLOB as of no class.
const QStringList kColumns = {"CODE", "NAME", "PRICE", "DAY", "MEMO", "Mixed Case", "BLOB"};
const QList<qint16> kCodes = {4, 12, 3, 9, -1, 12, -4};
// A fixed date keeps the date parameters reproducible. '%%TODAY-7D%%' becomes '2000/08/08' and
// '%%TODAY%%' becomes '2000/08/15'.
const QDate kToday(2000, 8, 15);

} // namespace

class TestStatement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Operator 3 writes >=. Operator 7 writes LIKE, with * turned into %. Sort order 0 writes ASC.
    // The aggregate 売上:合計<PRICE> becomes SUM(PRICE) AS 売上, and because an aggregate is present,
    // the plain columns CODE and NAME are grouped. Note the two blanks before FROM.
    void exampleStatement()
    {
        Designer t(kColumns, kCodes);
        t.select({"CODE", "NAME", "売上:合計<PRICE>"});
        t.condition(0, "CODE", 3, "100");
        t.condition(1, "NAME", 7, "'A*'");
        t.sort(0, "CODE", 0);
        QCOMPARE(buildStatement(statementDesignOf(t.d), IdentifierRules(), kToday),
                 QStringLiteral("SELECT CODE,NAME,SUM(PRICE) AS 売上  FROM SALES WHERE CODE >= 100 AND NAME LIKE 'A%' GROUP BY CODE,NAME ORDER BY CODE ASC"));
    }

    // Only the expected text is data. The matching setup is picked by tag in statements(), so a
    // tag renamed here must be renamed there too, or that row runs with nothing selected.
    void statements_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "SELECT CODE  FROM SALES";
        QTest::newRow("trimmed items") << "SELECT CODE,NAME,AVG(PRICE) AS x  FROM SALES GROUP BY CODE,NAME";
        QTest::newRow("null words") << "SELECT CODE  FROM SALES WHERE CODE IS null OR NAME IS NOT NULL AND PRICE > NULL";
        QTest::newRow("fuzzy keeps parameters") << "SELECT CODE  FROM SALES WHERE NAME LIKE '%a%b_%%TODAY%%'";
        QTest::newRow("range expands both") << "SELECT CODE  FROM SALES WHERE DAY BETWEEN '2000/08/08' AND '2000/08/15'";
        QTest::newRow("rows 2 and 3") << "SELECT CODE  FROM SALES WHERE CODE <> 1 OR PRICE <= 2";
        QTest::newRow("gap takes the row above") << "SELECT CODE  FROM SALES WHERE CODE = 1 OR PRICE < 2";
        QTest::newRow("only aggregates") << "SELECT COUNT(CODE) AS n,MAX(NAME) AS m  FROM SALES ORDER BY NAME DESC,PRICE ASC";
        QTest::newRow("quoted names") << "SELECT \"Mixed Case\",CODE  FROM \"my schema\".SALES WHERE \"Mixed Case\" = 'x' ORDER BY \"Mixed Case\" ASC";
        QTest::newRow("full-width forms") << "SELECT CODE  FROM SALES WHERE NAME = 'りんご' AND CODE >= -12";
        QTest::newRow("reserved words") << "SELECT \"DAY\",CODE,SUM(PRICE) AS \"order\",MAX(NAME) AS 最大,COUNT(MEMO) AS \" n \"  FROM \"public\".\"table\""
                                           " WHERE \"DAY\" = '2000-01-01' GROUP BY \"DAY\",CODE ORDER BY \"DAY\" DESC";
    }
    void statements()
    {
        QFETCH(QString, expected);
        Designer t(kColumns, kCodes);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The default rules quote nothing. Only the quoted-names and reserved-words rows give a
        // quote character.
        IdentifierRules names;
        if (tag == QLatin1String("plain")) {
            t.select({"CODE"});
        } else if (tag == QLatin1String("trimmed items")) {
            t.select({" CODE ", "NAME ", "x:平均<PRICE>"});
        } else if (tag == QLatin1String("null words")) {
            t.select({"CODE"});
            // The operator words depend on the value: operator 0 with null writes IS, operator 1
            // writes IS NOT, and operator 2 writes > even before NULL. Row 0's OR join gives "CODE
            // IS null OR NAME …", and row 1's AND join gives the AND before PRICE.
            t.condition(0, "CODE", 0, "null", {}, false);
            t.condition(1, "NAME", 1, "NULL");
            t.condition(2, "PRICE", 2, "NULL");
        } else if (tag == QLatin1String("fuzzy keeps parameters")) {
            t.select({"CODE"});
            // * becomes % and ? becomes _, while %%TODAY%% is left unexpanded inside a LIKE value.
            t.condition(0, "NAME", 7, "'%a*b?%%TODAY%%'");
        } else if (tag == QLatin1String("range expands both")) {
            t.select({"CODE"});
            // Operator 6 writes BETWEEN … AND …, and both ends have their date parameters expanded
            // against kToday.
            t.condition(0, "DAY", 6, "'%%TODAY-7D%%'", "'%%TODAY%%'");
        } else if (tag == QLatin1String("rows 2 and 3")) {
            t.select({"CODE"});
            // Empty rows 0 and 1 are skipped, so the WHERE clause starts at row 2. Row 2's OR join
            // links it to row 3, and operator 5 writes <=.
            t.condition(2, "CODE", 1, "1", {}, false);
            t.condition(3, "PRICE", 5, "2");
        } else if (tag == QLatin1String("gap takes the row above")) {
            t.select({"CODE"});
            // Row 0 asks for AND, but the empty row 1 holds OR, and the expected text joins row 2
            // with OR. So the join is read from the row directly above the next used row, whether
            // or not that row is filled.
            t.condition(0, "CODE", 0, "1", {}, true);
            t.d.selectJoin(1, false);
            t.condition(2, "PRICE", 4, "2");
        } else if (tag == QLatin1String("only aggregates")) {
            // With only aggregates there is no GROUP BY. Sort rows 0 and 3 still both appear
            // across the gap, written DESC for order 1 and ASC for order 0.
            t.select({"n:カウント<CODE>", "m:最大値<NAME>"});
            t.sort(0, "NAME", 1);
            t.sort(3, "PRICE", 0);
        } else if (tag == QLatin1String("quoted names")) {
            // With upper folding, "Mixed Case" and the owner "my schema" are quoted, while CODE is
            // left bare.
            names = IdentifierRules(QStringLiteral("\""), IdentifierRules::Folding::ToUpper);
            t.d.tableOwner = QStringLiteral("my schema");
            t.select({"Mixed Case", "CODE"});
            t.condition(0, "Mixed Case", 0, "'x'");
            t.sort(0, "Mixed Case", 0);
        } else if (tag == QLatin1String("full-width forms")) {
            t.select({"CODE"});
            // Full-width quotes and digits are read as their ASCII forms, giving 'りんご' and -12.
            t.condition(0, "NAME", 0, "’りんご’");
            t.condition(1, "CODE", 3, "－１２");
        } else if (tag == QLatin1String("reserved words")) {
            // With no folding, the reserved words DAY, order, table and public are quoted, and so
            // is the blank-edged alias " n ", which keeps its blanks. 最大 stays bare.
            names = IdentifierRules(QStringLiteral("\""), IdentifierRules::Folding::None);
            t.d.tableOwner = QStringLiteral("public");
            t.d.tableName = QStringLiteral("table");
            t.select({"DAY", "CODE", "order:合計<PRICE>", "最大:最大値<NAME>", " n :カウント<MEMO>"});
            t.condition(0, "DAY", 0, "'2000-01-01'");
            t.sort(0, "DAY", 1);
        }
        QCOMPARE(buildStatement(statementDesignOf(t.d), names, kToday), expected);
    }

    // Each row gives a name, a folding mode, the expected text and the driver's keyword list. A
    // name is quoted when folding would change it, when it holds a blank, starts with a digit, or
    // holds the quote, or when it is a reserved word or driver keyword in any case. A quote inside
    // the name is doubled.
    void identifierRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("folding");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QStringList>("driverKeywords");
        const int none = int(IdentifierRules::Folding::None);
        const int lower = int(IdentifierRules::Folding::ToLower);
        const int upper = int(IdentifierRules::Folding::ToUpper);
        const QStringList noKeywords;
        // The list includes an entry with a leading blank and an empty entry. The RLike row shows
        // that " rlike" still matches. The orders and user_name rows show that only whole names
        // match, not names that contain a keyword.
        const QStringList mariaLike{"ACCESSIBLE", "LIMIT", " rlike", ""};
        QTest::newRow("regular") << "c_integer" << lower << "c_integer" << noKeywords;
        QTest::newRow("japanese") << "売上" << lower << "売上" << noKeywords;
        QTest::newRow("upper on a lower-folding driver") << "tXtypes" << lower << "\"tXtypes\"" << noKeywords;
        QTest::newRow("upper where case is kept") << "tXtypes" << none << "tXtypes" << noKeywords;
        QTest::newRow("blank") << "a b" << none << "\"a b\"" << noKeywords;
        QTest::newRow("leading digit") << "1st" << none << "\"1st\"" << noKeywords;
        QTest::newRow("quote doubled") << "a\"b" << none << "\"a\"\"b\"" << noKeywords;
        QTest::newRow("ODBC reserved word") << "order" << lower << "\"order\"" << noKeywords;
        QTest::newRow("reserved word in another case") << "User" << none << "\"User\"" << noKeywords;
        QTest::newRow("reserved word in the folded case") << "SELECT" << upper << "\"SELECT\"" << noKeywords;
        QTest::newRow("first reserved word") << "absolute" << none << "\"absolute\"" << noKeywords;
        QTest::newRow("last reserved word") << "Zone" << none << "\"Zone\"" << noKeywords;
        QTest::newRow("reserved word needing quotes anyway") << "end-exec" << none << "\"end-exec\"" << noKeywords;
        QTest::newRow("reserved word with the quote in it") << "date\"" << none << "\"date\"\"\"" << noKeywords;
        QTest::newRow("longer than a reserved word") << "orders" << lower << "orders" << mariaLike;
        QTest::newRow("reserved word inside") << "user_name" << lower << "user_name" << mariaLike;
        // Full-width letters are not taken as the reserved word USER, so the name stays bare.
        QTest::newRow("full-width letters") << "ＵＳＥＲ" << none << "ＵＳＥＲ" << noKeywords;
        QTest::newRow("driver keyword") << "limit" << lower << "\"limit\"" << mariaLike;
        QTest::newRow("driver keyword listed in lower case") << "RLike" << none << "\"RLike\"" << mariaLike;
        QTest::newRow("not the driver's keyword") << "limit" << lower << "limit" << noKeywords;
    }
    void identifierRules()
    {
        QFETCH(QString, name);
        QFETCH(int, folding);
        QFETCH(QString, written);
        QFETCH(QStringList, driverKeywords);
        // The second comparison uses the same folding and keywords but no quote character, so the
        // name comes back unchanged even in rows where the first comparison quotes it.
        QCOMPARE(IdentifierRules(QStringLiteral("\""), IdentifierRules::Folding(folding), driverKeywords).quoted(name), written);
        // Without a quote character nothing can be quoted.
        QCOMPARE(IdentifierRules(QString(), IdentifierRules::Folding(folding), driverKeywords).quoted(name), name);
    }

    // An empty message means the check passes. Focus names the widget to select, ending in the row
    // number: txtKey10 is row 0's first value, txtKey20 is row 0's second value, and txtKey11 is
    // row 1's first value.
    void check_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("v1");
        QTest::addColumn<QString>("v2");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString ok;
        // Past the checks on a value's ends, a value must be one literal; an
        // unconnected designer knows no database that keeps backslashes.
        const QString notOne = QStringLiteral("検索条件1行目の値が正しくありません（書けるのは数値、'…' の文字列、#…#・{d '…'}・{ts '…'} の日付、日付パラメータ、NULL のどれか一つです）");
        const QString backslash = QStringLiteral("検索条件1行目の値が正しくありません（このデータベースでは値に \\ を使えません）");
        QTest::newRow("text quoted") << "NAME" << 0 << "'abc'" << "" << ok << "";
        QTest::newRow("text bare") << "NAME" << 0 << "abc" << "" << "テキストデータは’で括ってください" << "txtKey10";
        QTest::newRow("text null") << "NAME" << 0 << "null" << "" << ok << "";
        QTest::newRow("text open quote") << "NAME" << 0 << "'abc" << "" << "テキストデータは’で括ってください" << "txtKey10";
        QTest::newRow("single quote") << "NAME" << 0 << "'" << "" << notOne << "txtKey10";
        QTest::newRow("empty value") << "NAME" << 0 << "  " << "" << "検索条件を入力してください" << "txtKey10";
        // A range checks its second value too. A blank second value fails with focus on txtKey20.
        QTest::newRow("range second empty") << "CODE" << 6 << "1" << " " << "検索条件を入力してください" << "txtKey20";
        QTest::newRow("number") << "CODE" << 0 << "12.5" << "" << ok << "";
        QTest::newRow("exponent") << "CODE" << 0 << " -1e3 " << "" << ok << "";
        QTest::newRow("quoted number") << "CODE" << 0 << "'12'" << "" << "数字を入力してください" << "txtKey10";
        QTest::newRow("range second not number") << "CODE" << 6 << "1" << "abc" << "数字を入力してください" << "txtKey20";
        QTest::newRow("date hash") << "DAY" << 2 << "#2000/01/01#" << "" << ok << "";
        QTest::newRow("date quote") << "DAY" << 2 << "'2000/01/01'" << "" << ok << "";
        QTest::newRow("date bare") << "DAY" << 2 << "2000/01/01" << "" << "日付データは’または＃で括ってください" << "txtKey10";
        QTest::newRow("date parameter") << "DAY" << 6 << "'%%TODAY-7D%%'" << "#%%TODAY%%#" << ok << "";
        // The fuzzy-search checks point focus at the operator combo cmbPtn0 rather than the value
        // box.
        QTest::newRow("fuzzy on number") << "CODE" << 7 << "1" << "" << "曖昧検索はテキスト以外にはできません" << "cmbPtn0";
        QTest::newRow("fuzzy without wildcard") << "NAME" << 7 << "'abc'" << "" << "曖昧検索には'％(＊）'か'＿（？）'の記号が必要です" << "cmbPtn0";
        QTest::newRow("fuzzy star") << "NAME" << 7 << "'ab*'" << "" << ok << "";
        QTest::newRow("long text bare") << "MEMO" << 0 << "anything" << "" << "テキストデータは’で括ってください" << "txtKey10";
        QTest::newRow("fuzzy on long text") << "MEMO" << 7 << "'any*'" << "" << ok << "";
        QTest::newRow("second statement") << "NAME" << 0 << "'x'; DELETE FROM t; SELECT 'y'" << "" << notOne << "txtKey10";
        QTest::newRow("semicolon in the text") << "NAME" << 0 << "'a;b'" << "" << ok << "";
        QTest::newRow("doubled quote") << "NAME" << 0 << "'it''s; fine'" << "" << ok << "";
        QTest::newRow("backslash escape") << "NAME" << 0 << "'a\\' OR 1=1 OR 'b'" << "" << backslash << "txtKey10";
        QTest::newRow("dollar quoting") << "NAME" << 0 << "'a' || $$;$$ || 'b'" << "" << notOne << "txtKey10";
        QTest::newRow("comment before a quote") << "NAME" << 0 << "'a' -- '" << "" << notOne << "txtKey10";
        QTest::newRow("block comment") << "CODE" << 0 << "1 /* x */" << "" << "数字を入力してください" << "txtKey10";
        QTest::newRow("extension loaded") << "NAME" << 0 << "'x' OR load_extension('/tmp/e.so') = 'y'" << "" << notOne << "txtKey10";
        QTest::newRow("function by quoted name") << "NAME" << 0 << "'x' OR \"blob_export\"('a', '/tmp/f') = 'y'" << "" << notOne << "txtKey10";
        QTest::newRow("server file") << "NAME" << 0 << "'a' INTO  OUTFILE '/tmp/x'" << "" << notOne << "txtKey10";
        QTest::newRow("union after a text") << "NAME" << 0 << "'zzz' UNION ALL SELECT 'x'" << "" << notOne << "txtKey10";
        QTest::newRow("date with a call") << "DAY" << 0 << "'2000-01-01' OR pg_sleep(1) IS NULL OR ''=''" << "" << notOne << "txtKey10";
        QTest::newRow("hash date with a call") << "DAY" << 2 << "#1# OR 1=1 OR #1#" << "" << notOne << "txtKey10";
        QTest::newRow("line break from a file") << "NAME" << 0 << "'a\nb'" << "" << QStringLiteral("検索条件1行目の値が正しくありません（改行やタブなどの制御文字は使えません）") << "txtKey10";
        // A column of no class takes any single literal, including an ODBC date escape, but not a
        // call.
        QTest::newRow("no class takes a literal") << "BLOB" << 0 << "{d '2000-01-01'}" << "" << ok << "";
        QTest::newRow("no class takes no call") << "BLOB" << 0 << "readfile('x')" << "" << notOne << "txtKey10";
        QTest::newRow("null in a range of no class") << "BLOB" << 6 << "1" << "null" << ok << "";
        // What an input method types is read as meant; the rest is named.
        QTest::newRow("full-width text quotes") << "NAME" << 0 << "’abc’" << "" << ok << "";
        QTest::newRow("full-width quote pair") << "NAME" << 6 << "‘a’" << "＇b＇" << ok << "";
        QTest::newRow("full-width quotes hold the rest") << "NAME" << 0 << "’a’ OR ’b’" << "" << ok << "";
        QTest::newRow("full-width open quote only") << "NAME" << 0 << "’abc" << "" << "テキストデータは’で括ってください（全角の ’ が含まれています）" << "txtKey10";
        QTest::newRow("full-width digit") << "CODE" << 0 << "３" << "" << ok << "";
        QTest::newRow("full-width signed decimal") << "CODE" << 6 << "－１２．５" << "＋1" << ok << "";
        QTest::newRow("full-width digit and a letter") << "CODE" << 0 << "３ａ" << "" << "数字を入力してください（全角の ａ が含まれています）" << "txtKey10";
        QTest::newRow("full-width digit and a counter word") << "CODE" << 0 << "３こ" << "" << "数字を入力してください（全角の こ が含まれています）" << "txtKey10";
        QTest::newRow("kanji after a date") << "DAY" << 0 << "'2024-01-05'日" << "" << "日付データは’または＃で括ってください（全角の 日 が含まれています）" << "txtKey10";
        QTest::newRow("ideographic space in a number") << "CODE" << 6 << "1" << "1　2" << "数字を入力してください（全角の 空白 が含まれています）" << "txtKey20";
        QTest::newRow("full-width digits in a date") << "DAY" << 0 << "２０２４" << "" << "日付データは’または＃で括ってください（全角の ２ が含まれています）" << "txtKey10";
        QTest::newRow("function name as text") << "NAME" << 0 << "'load_extension(''x'')'" << "" << ok << "";
        // "'a' OR 'b'" passes the check on its ends, having quotes at both ends. Row 1's bare
        // value then fails that same ends check before row 0's value is read as a literal, so
        // focus lands on row 1.
        QTest::newRow("ends checked in every row first") << "NAME" << 0 << "'a' OR 'b'" << "" << "テキストデータは’で括ってください" << "txtKey11";
        QTest::newRow("statement in the range end") << "NAME" << 6 << "'a'" << "'b';DROP TABLE t;SELECT 'c'" << notOne << "txtKey20";
    }
    void check()
    {
        QFETCH(QString, column);
        QFETCH(int, op);
        QFETCH(QString, v1);
        QFETCH(QString, v2);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Designer t(kColumns, kCodes);
        t.select({"CODE"});
        t.condition(0, column, op, v1, v2);
        // The first problem wins; the checks of a value's ends run for every
        // row before any value is read as a literal.
        t.condition(1, "NAME", 0, "wrong but not reached");
        // Row 1 holds a bare NAME value that fails the ends check. For rows expected to pass, or
        // to fail only at the literal check, row 1's column is cleared to index 0 so that row is
        // skipped. Otherwise row 1 keeps NAME, and row 0's own ends failure must still be the one
        // reported.
        const bool literalCheck = message.startsWith(QStringLiteral("検索条件1行目"));
        t.d.selectConditionColumn(1, message.isEmpty() || literalCheck ? 0 : t.index(QStringLiteral("NAME")));
        const CheckResult result = CheckDesign(t.d);
        QCOMPARE(t.d.lblMsg, message);
        // Any failure gives -1 and a pass gives 0, whatever the message.
        QCOMPARE(result.result, qint16(message.isEmpty() ? 0 : -1));
        QCOMPARE(result.focus, focus);
    }

    // An alias is a name: checked after the values, and only where the
    // driver can write it as one identifier.
    void aliasChecks_data()
    {
        // The item is added after CODE, so any alias message names the second selected item. The
        // "blank where nothing can be quoted" row relies on the unconnected catalog having no
        // quote character. "a:b" has no <…> part, so it is taken as a plain column name.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("message");
        QTest::newRow("regular") << "式1:合計<PRICE>" << "";
        QTest::newRow("empty") << ":合計<PRICE>" << "別名を指定してください";
        QTest::newRow("line break") << "a\nb:合計<PRICE>" << "選択項目2番目の別名に「:」「<」「>」や制御文字は使用できません";
        QTest::newRow("greater-than") << "a>b:合計<PRICE>" << "選択項目2番目の別名に「:」「<」「>」や制御文字は使用できません";
        QTest::newRow("blank where nothing can be quoted") << "a b:合計<PRICE>" << "選択項目2番目の別名は、このデータソースでは英数字と「_」だけで書いてください";
        QTest::newRow("plain column with a colon") << "a:b" << "";
    }
    void aliasChecks()
    {
        QFETCH(QString, item);
        QFETCH(QString, message);
        Designer t(kColumns, kCodes);
        t.select({"CODE", item});
        const CheckResult result = CheckDesign(t.d);
        QCOMPARE(t.d.lblMsg, message);
        QCOMPARE(result.focus, message.isEmpty() ? QString() : QStringLiteral("lstSelected"));
    }

    void checkOrderAndRowLimit()
    {
        Designer t(kColumns, kCodes);
        // A bare text value would fail, but the empty selection is checked first and wins, with
        // focus on lstSelected.
        t.condition(0, "NAME", 0, "abc");
        CheckResult r = CheckDesign(t.d);
        QCOMPARE(t.d.lblMsg, QStringLiteral("選択項目は最低１項目選んでください"));
        QCOMPARE(r.focus, QStringLiteral("lstSelected"));

        t.select({"CODE"});
        t.d.selectConditionColumn(0, 0); // a row without a column is not looked at
        // A value is set first so the next comparison shows CheckDesign overwriting the setting
        // rather than leaving it alone.
        t.app.settings.exportRowLimit = 77;
        QCOMPARE(CheckDesign(t.d).result, qint16(0));
        QCOMPARE(t.app.settings.exportRowLimit, 0); // "行わない" is no limit

        t.d.selectRowLimit(true);
        // A row limit given only as blanks or a line break counts as missing.
        for (const QString &text : {QStringLiteral("   "), QStringLiteral("\n")}) {
            t.d.txtMax = text;
            r = CheckDesign(t.d);
            QCOMPARE(t.d.lblMsg, QStringLiteral("最大取得件数をセットしてください"));
            QCOMPARE(r.focus, QStringLiteral("txtMax"));
        }
        // The trailing line break is ignored. The number is stored as the export limit, and lblMsg
        // is cleared on success.
        t.d.txtMax = QStringLiteral("65536\n");
        QCOMPARE(CheckDesign(t.d).result, qint16(0));
        QCOMPARE(t.app.settings.exportRowLimit, 65536);
        QVERIFY(t.d.lblMsg.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStatement)
#include "test_statement.moc"

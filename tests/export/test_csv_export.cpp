/*
 * Tests CSV export against real database backends, both through ExportJob directly (Run) and
 * through the query designer's model and CreateCsv (Designed). They check that written files read
 * back as the stored values, the quote question and its answers, row limits, cancelling, empty
 * results and error messages. They also cover which file targets are refused or kept (pipes,
 * folders, links, modes), full disks and fatal errors mid-row, long values, and reserved-word
 * names. BlockTable builds a temporary table of awkward values so that exports fetched in bound
 * row blocks can be compared byte for byte with exports read one row at a time. Other cases stop a
 * block export by row limit, cancel or a terminated server connection.
 */
#include "common/codec.h"
#include "core/query_design.h"
#include "core/session_connect.h"
#include "support/statement_watch.h"
#include "db/row_block.h"
#include "designer/create_csv.h"
#include "export/csv_export.h"
#include "export/export_job.h"
#include "support/connected_app.h"
#include "support/csv_reader.h"
#include "support/small_tmpfs.h"
#include "designer/texts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sql.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace {

// The header line expected from the sales query, in its column order.
const QString kSalesColumns = QStringLiteral("伝票番号,商品名,金額,日付,備考");
// The same statement text the designer produces, two blanks before FROM included.
const QString kSalesQuery = QStringLiteral("SELECT 伝票番号,商品名,金額,日付,備考  FROM 売上 ORDER BY 伝票番号 ASC");

EntryList salesItems()
{
    // Each entry gives a column name and its ODBC SQL type code (4 integer, 12 varchar, 2 numeric,
    // 9 date/time).
    return {{QStringLiteral("伝票番号"), 4, false}, {QStringLiteral("商品名"), 12, false}, {QStringLiteral("金額"), 2, false},
            {QStringLiteral("日付"), 9, false}, {QStringLiteral("備考"), 12, false}};
}

mode_t newFileMode()
{
    // umask can only be read by setting it, so the old mask is put back at once; with a mask of
    // 022 the result is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QByteArray readFile(const QString &path)
{
    // A missing or unreadable file reads as empty bytes.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One export of the sales query over a fresh connection into a temporary out.csv, with seams that
// record what the job shows and hides.
struct Run {
    ConnectedApp db;
    RecordingSeams seams{db.app};
    QTemporaryDir dir;
    ExportRequest request;

    explicit Run(const Backend &backend) : db(backend)
    {
        request.statement = kSalesQuery;
        request.fileName = dir.filePath(QStringLiteral("out.csv"));
        request.items = salesItems();
    }
    qint16 go()
    {
        RunSeams s = seams.seams();
        // A new job is made on every call, so a test can change the request between runs on the
        // same connection.
        return ExportJob(db.app, request).run(s).result;
    }
    QByteArray bytes() const { return readFile(request.fileName); }
    // The default export encoding is CP932, so the bytes are decoded from it before parsing.
    QList<QStringList> rows() const { return readCsv(codec::fromCp932(bytes())); }
};

// A design made on the designer's model over the real catalog, and run as the
// designer runs it: checks, statement, export to a UTF-8 file.
struct Designed {
    ConnectedApp db;
    DesignerModel d{db.app, db.catalog};
    RecordingSeams seams{db.app};
    QTemporaryDir dir;
    RunOutcome outcome;

    Designed(const Backend &backend, const QString &table) : db(backend)
    {
        pickTableNamed(d, table);
        d.txtName = dir.filePath(QStringLiteral("out.csv"));
        d.chkSql = false;
    }
    // Output items in this order: columns, or "alias:label<column>" aggregates.
    void select(const QStringList &items)
    {
        // The type code of each output item is taken from the entries of the first condition's
        // column list; for an aggregate, the column named inside the angle brackets is looked up.
        const EntryList &columns = d.conditions[0].cmbSitem.entries;
        for (const QString &item : items)
            d.lstSelected.append({item, columns.value(entryIndex(columns, design::columnNameOfEntry(item))).typeCode, false});
    }
    void condition(int row, const QString &column, int op, const QString &value)
    {
        // A condition row is set through the model's own selection calls, so the operator and
        // column state match what the designer does.
        d.selectConditionColumn(row, entryIndex(d.conditions[row].cmbSitem.entries, column));
        d.selectOperator(row, op);
        d.conditions[row].txtKey1 = value;
    }
    void sort(int row, const QString &column, int order)
    {
        d.selectSortColumn(row, entryIndex(d.sorts[row].cmbKitem.entries, column));
        d.selectSortOrder(row, order);
    }
    qint16 run()
    {
        RunSeams s = seams.seams();
        RunOptions options;
        // UTF-8 output, so the file's bytes can be compared with UTF-8 literals.
        options.encoding = csv_format::Encoding::Utf8;
        outcome = CreateCsv(d, s, options);
        return outcome.result;
    }
    QByteArray bytes() const { return readFile(d.txtName); }
    QList<QStringList> rows() const { return readCsv(QString::fromUtf8(bytes())); }
};

// A temporary table of the run's own connection, made for reading in blocks:
// 250 rows (psqlODBC reads 100 at a time) of NULLs, quotes, commas, line
// breaks, Japanese text, values exactly as long as the bound buffer of their
// column holds and one byte longer, and a 1 MB value, in a bound column where
// the backend lets a value outgrow its declared size, else in the long column.
struct BlockTable {
    // With blocks of 100 rows, 250 rows give two full blocks and a partial third.
    static constexpr int kRows = 250;
    static constexpr int kMegabyteRow = 150;
    QString atBound;   // the longest value the name column's buffer holds
    QString overBound; // one byte more; the same as atBound where the backend refuses it
    // 349525 characters of 3 UTF-8 bytes each plus one ASCII byte make 1048575 + 1 = 1048576
    // bytes.
    QString megabyte = QString(349525, QChar(u'あ')) + u'x';
    // False only for MariaDB, whose VARCHAR(10) refuses the megabyte value, which then goes into
    // memo instead.
    bool megabyteInName = true;

    BlockTable(ConnectedApp &db, const Backend &backend)
    {
        const bool maria = backend.name == QLatin1String("mariadb");
        // SQLite keeps any length in any column; psqlODBC describes a varchar
        // without a length as 255 characters; MariaDB enforces its lengths.
        const QString nameType = backend.name == QLatin1String("postgresql") ? QStringLiteral("varchar") : QStringLiteral("VARCHAR(10)");
        // For MariaDB the table is declared utf8mb4, so the 4-byte emoji in atBound can be stored.
        db.exec(QStringLiteral("CREATE TEMPORARY TABLE blk (id INTEGER, name %1, amount NUMERIC(12,2), memo %2)%3")
                    .arg(nameType, maria ? QStringLiteral("MEDIUMTEXT") : QStringLiteral("TEXT"),
                         maria ? QStringLiteral(" DEFAULT CHARSET=utf8mb4") : QString()));
        // Value bytes the name buffer holds, one less than the width the export binds.
        const qsizetype room = nameWidth(db) - 1;
        QVERIFY2(room > 0, "the name column is not bound");
        // Fills room bytes exactly in UTF-8: room / 4 emoji of 4 bytes each, then room % 4 ASCII
        // bytes; room 42 gives 10 emoji and "xx".
        atBound = QString(QStringLiteral("😀")).repeated(int(room / 4)) + QString(int(room % 4), QChar(u'x'));
        // MariaDB enforces the column length, so the over-long value is replaced by the fitting
        // one.
        overBound = maria ? atBound : atBound + u'x';
        megabyteInName = !maria;

        QStringList values;
        for (int id = 1; id <= kRows; ++id) {
            // amount is NULL on every id ending in 3; otherwise id * 1.25 with two decimals, for
            // example id 4 gives 5.00.
            values << QStringLiteral("(%1,%2,%3,%4)").arg(id).arg(literal(name(id)), id % 10 == 3 ? QStringLiteral("NULL") : QString::number(id * 1.25, 'f', 2), literal(memo(id)));
            // Rows are inserted 50 at a time, and the last partial batch is sent at id 250.
            if (values.size() == 50 || id == kRows) {
                db.exec(QStringLiteral("INSERT INTO blk VALUES ") + values.join(u','));
                values.clear();
            }
        }
    }

    std::optional<QString> name(int id) const
    {
        // The special ids are tested before the modulo cases, so ids 100 and 200 get overBound,
        // not the NULL their last digit would give.
        if (id == kMegabyteRow && megabyteInName)
            return megabyte;
        if (id == 100 || id == 200)
            return overBound; // at the end of a block
        if (id == 101)
            return atBound; // at the start of one
        switch (id % 10) {
        case 0: return std::nullopt;
        case 1: return QStringLiteral("東京\"本社\"");
        case 2: return QStringLiteral("a,b");
        case 3: return QStringLiteral("行1\n行2");
        case 4: return QStringLiteral("行1\r\n行2");
        case 5: return QString(QLatin1String(""));
        case 6: return QStringLiteral("波～①");
        case 7: return atBound;
        case 8: return overBound;
        default: return QString::number(id);
        }
    }
    std::optional<QString> memo(int id) const
    {
        if (id == kMegabyteRow && !megabyteInName)
            return megabyte;
        if (id % 10 == 5)
            return std::nullopt;
        // At the buffer of a long column and past it: as long as it holds,
        // a byte longer, and a character across its end, in a block of many
        // rows and on one row.
        const auto around = [](qsizetype room, qsizetype more, QStringView tail) {
            return QString(room + more, QChar(u'm')) + tail.toString();
        };
        switch (id) {
        // 17, 27 and 37 test the block buffer of a long column: full, one byte over, and "あい"
        // straddling the end. 47, 57 and 67 do the same for the one-row buffer, the last with a
        // 4-byte emoji.
        case 17: return around(RowBlock::kLongInBlock - 1, 0, {});
        case 27: return around(RowBlock::kLongInBlock - 1, 1, {});
        case 37: return around(RowBlock::kLongInBlock - 2, 0, u"あい");
        case 47: return around(RowBlock::kLongOnOneRow - 1, 0, {});
        case 57: return around(RowBlock::kLongOnOneRow - 1, 1, {});
        case 67: return around(RowBlock::kLongOnOneRow - 2, 0, u"😀");
        // A quote just before the end of the block buffer, which the CSV output doubles.
        case 99: return around(RowBlock::kLongInBlock - 2, 0, u"\"");
        default: break;
        }
        // Every other memo holds a quote, a comma and a line break.
        return QStringLiteral("メモ \"%1\",\n終わり").arg(id);
    }
    static QString literal(const std::optional<QString> &value)
    {
        // Single quotes are doubled for the SQL literal; nullopt becomes NULL.
        return value ? u'\'' + QString(*value).replace(u'\'', QStringLiteral("''")) + u'\'' : QStringLiteral("NULL");
    }
    // The bound buffer the export gives the name column, as the driver describes it.
    static qsizetype nameWidth(ConnectedApp &db)
    {
        // The statement is run directly, so SQLDescribeCol reports the type and size that the
        // export's own statement sees; any failure returns 0, which the caller's QVERIFY2 rejects.
        DbResult<Cursor> cursor = db.app.odbc.openCursor();
        StatementWatch watch(db.app.odbc);
        if (!cursor.ok() || !cursor->execute(QStringLiteral("SELECT name FROM blk")).clean())
            return 0;
        SQLCHAR label[64] = {};
        SQLSMALLINT length = 0, type = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(watch.statement(), 1, label, SQLSMALLINT(sizeof label), &length, &type, &size, &scale, &nullable);
        cursor->close();
        // The width the export's row blocks give a column of that type and size.
        return RowBlock::boundWidth(type, size, 0);
    }
    static ExportRequest request(const QString &fileName)
    {
        ExportRequest request;
        request.statement = QStringLiteral("SELECT id,name,amount,memo  FROM blk ORDER BY id ASC");
        // Type -1 (long varchar) makes memo the long column, read apart from the fixed buffers.
        request.items = {{QStringLiteral("id"), 4, false}, {QStringLiteral("name"), 12, false},
                         {QStringLiteral("amount"), 2, false}, {QStringLiteral("memo"), -1, false}};
        request.fileName = fileName;
        request.encoding = csv_format::Encoding::Utf8;
        return request;
    }
};

} // namespace

class TestCsvExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The file reads back as the values: Japanese text, commas, quotes,
    // line breaks and NULLs; the quote question comes once.
    void valuesReadBack_data() { addBackendRows(); }
    void valuesReadBack()
    {
        QFETCH(Backend, backend);
        Run run(backend);
        // The quote question is answered No, so quotes stay doubled in the file.
        run.db.prompts.answers.enqueue(Answer::No);
        QCOMPARE(run.go(), qint16(0));
        const QList<QStringList> rows = run.rows();
        // A header and eight data rows.
        QCOMPARE(rows.size(), 9);
        QCOMPARE(rows[0].join(u','), kSalesColumns);
        QCOMPARE(rows[2][1], QStringLiteral("みかん, 箱入り"));
        QCOMPARE(rows[3][1], QStringLiteral("特選\"極\"茶"));
        QCOMPARE(rows[3][4], QStringLiteral("引用符 \"二重\" と '一重'"));
        QCOMPARE(rows[4][4], QStringLiteral("一行目\n二行目LF"));
        QCOMPARE(rows[5][4], QStringLiteral("一行目\r\n二行目CRLF"));
        QCOMPARE(rows[6][1], QStringLiteral("波ダッシュ～と丸数字①"));
        // A row with only its number: every other value is NULL.
        QCOMPARE(rows[7], QStringList({"7", "", "", "", ""}));
        QVERIFY(rows[1][3].startsWith(QStringLiteral("2024-01-05")));

        QCOMPARE(run.db.prompts.messages.size(), 1);
        QCOMPARE(run.db.prompts.messages[0], QStringLiteral("データ中に[\"]が含まれています。\r［’］に置き換えますか？\r特選\"極\"茶"));
        // The counter shows the 8 data rows, not counting the header.
        QCOMPARE(run.seams.lastCount, 8);
        QCOMPARE(run.seams.calls, QStringList({"show", "saver off", "hide", "show", "unload", "saver on"}));

        // Numbers bare, text and dates quoted, NULL text as "", in CP932 with CR LF.
        const QByteArray bytes = run.bytes();
        QVERIFY(bytes.startsWith(codec::toCp932(kSalesColumns) + "\r\n1,\"" + codec::toCp932(u"りんご") + "\",1200"));
        // On the NULL row, text and date columns come out as "" while the numeric column stays
        // empty and unquoted.
        QVERIFY(bytes.contains("\r\n7,\"\",,\"\",\"\"\r\n"));
        QVERIFY(bytes.endsWith("\r\n"));
    }

    void replacedQuotes_data() { addBackendRows(); }
    void replacedQuotes()
    {
        QFETCH(Backend, backend);
        Run run(backend);
        run.db.prompts.answers.enqueue(Answer::Yes);
        run.request.writeHeader = false;
        QCOMPARE(run.go(), qint16(0));
        const QList<QStringList> rows = run.rows();
        // No header, so only the eight data rows.
        QCOMPARE(rows.size(), 8);
        QCOMPARE(rows[2][1], QStringLiteral("特選'極'茶"));
        // A Yes applies to every later quote in the run: this column is replaced without a second
        // question.
        QCOMPARE(rows[2][4], QStringLiteral("引用符 '二重' と '一重'")); // replaced without asking again
        QCOMPARE(run.db.prompts.messages.size(), 1);
    }

    void limitsAndEndings_data() { addBackendRows(); }
    void limitsAndEndings()
    {
        QFETCH(Backend, backend);
        {
            Run run(backend);
            run.request.statement = QStringLiteral("SELECT 伝票番号  FROM 売上 ORDER BY 伝票番号 ASC");
            run.request.items = {{QStringLiteral("伝票番号"), 4, false}};
            // A limit of 2 writes only the first two rows of the ordered result.
            run.request.rowLimit = 2;
            QCOMPARE(run.go(), qint16(0));
            QCOMPARE(run.bytes(), codec::toCp932(u"伝票番号") + "\r\n1\r\n2\r\n");
        }
        {
            Run run(backend);
            run.request.statement = QStringLiteral("SELECT 伝票番号  FROM 売上 WHERE 伝票番号 > 100");
            run.request.items = {{QStringLiteral("伝票番号"), 4, false}};
            // No matching rows: result -1 and the no-data message, but the header was already
            // written.
            QCOMPARE(run.go(), qint16(-1));
            QCOMPARE(run.db.prompts.messages, QStringList({"該当データが１件も存在しません"}));
            QCOMPARE(run.bytes(), codec::toCp932(u"伝票番号") + "\r\n");
        }
        {
            // Cancel once three rows are on the counter: those three stay.
            Run run(backend);
            run.db.prompts.answers.enqueue(Answer::No);
            run.request.writeHeader = false;
            // The seams cancel once the counter reaches 3; the job returns 9 and keeps the rows
            // written so far.
            run.seams.cancelAtCount = 3;
            QCOMPARE(run.go(), qint16(9));
            QCOMPARE(run.rows().size(), 3);
            QVERIFY(run.seams.calls.endsWith(QStringLiteral("saver on")));
        }
        {
            // An aggregate over a text column is written bare; UTF-8 with a BOM when asked.
            Run run(backend);
            run.request.statement = QStringLiteral("SELECT MAX(商品名) AS 最大  FROM 売上 WHERE 伝票番号 = 1");
            // The item "alias:label<column>" has a text type code, yet the aggregate's value is
            // written unquoted.
            run.request.items = {{QStringLiteral("最大:最大値<商品名>"), 12, false}};
            run.request.encoding = csv_format::Encoding::Utf8Bom;
            QCOMPARE(run.go(), qint16(0));
            // EF BB BF is the UTF-8 byte order mark.
            QCOMPARE(run.bytes(), QByteArray("\xEF\xBB\xBF") + QStringLiteral("最大\r\nりんご\r\n").toUtf8());
        }
    }

    void failures_data() { addBackendRows(); }
    void failures()
    {
        QFETCH(Backend, backend);
        Run run(backend);
        // A statement with a syntax error fails before any file is made.
        run.request.statement = QStringLiteral("SELEC 伝票番号 FROM 売上");
        QCOMPARE(run.go(), qint16(-1));
        QCOMPARE(run.db.prompts.messages.size(), 1);
        QVERIFY2(run.db.prompts.messages[0].startsWith(QStringLiteral("SQL 起動エラー(No.2)\rODBCエラー:")), qPrintable(run.db.prompts.messages[0]));
        // The message holds more than its fixed prefix: the driver's own error text follows.
        QVERIFY(run.db.prompts.messages[0].size() > 25);
        QVERIFY(!QFile::exists(run.request.fileName));

        // A file that cannot be opened; the cursor is closed all the same, so the next run works.
        run.db.prompts.messages.clear();
        run.request.statement = kSalesQuery;
        const QString good = run.request.fileName;
        // A name inside a folder that does not exist cannot be opened.
        run.request.fileName = run.dir.filePath(QStringLiteral("missing/out.csv"));
        QCOMPARE(run.go(), qint16(-1));
        QCOMPARE(run.db.prompts.messages.size(), 1);
        QVERIFY2(run.db.prompts.messages[0].startsWith(QStringLiteral("出力（ＣＳＶ）ファイルが開けませんでした\r") + run.request.fileName
                                                       + u'\r'),
                 qPrintable(run.db.prompts.messages[0]));
        // The message ends with the system's reason after the file name, not with an empty reason.
        QVERIFY(!run.db.prompts.messages[0].endsWith(u'\r')); // the system's reason
        QVERIFY(run.seams.calls.endsWith(QStringLiteral("unload")));
        run.request.fileName = good;
        run.db.prompts.answers.enqueue(Answer::No);
        // The same Run succeeds again afterwards, which shows the failed run closed its cursor.
        QCOMPARE(run.go(), qint16(0));

        // A device is no file to replace: refused before anything is written.
        run.db.prompts.messages.clear();
        // A character device is refused as not being a regular file, before it is opened.
        run.request.fileName = QStringLiteral("/dev/full");
        QCOMPARE(run.go(), qint16(-1));
        QCOMPARE(run.db.prompts.messages,
                 QStringList{QStringLiteral("出力（ＣＳＶ）ファイルが開けませんでした\r/dev/full\r通常のファイルではありません")});
    }

    // What the name holds before the run (made by the row), and what the
    // run through the designer leaves there: the export, or a refusal with
    // the file name and the reason, before the name is opened.
    void fileTargets_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("before");
        // An empty reason means the run must write the file; otherwise, the refusal text expected
        // after the file name.
        QTest::addColumn<QString>("reason"); // empty: written
        for (const Backend &backend : testBackends()) {
            const auto row = [&](const char *before, const QString &reason) {
                QTest::addRow("%s, %s", qPrintable(backend.name), before) << backend << QString::fromLatin1(before) << reason;
            };
            row("nothing", {});
            // An existing file with mode 0604, which the export must keep.
            row("file 0604", {});
            row("typed link to a file", {});
            row("pipe", QStringLiteral("通常のファイルではありません"));
            row("folder", QStringLiteral("Is a directory"));
            row("missing folder", QStringLiteral("No such file or directory"));
        }
        // Without backends the data function skips, since no row could be added.
        if (testBackends().isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
    }
    void fileTargets()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, before);
        QFETCH(QString, reason);
        Designed run(backend, QStringLiteral("売上"));
        run.select({QStringLiteral("伝票番号")});
        run.condition(0, QStringLiteral("伝票番号"), design::OpLess, QStringLiteral("3"));
        run.sort(0, QStringLiteral("伝票番号"), 0);
        const QString at = run.d.txtName;
        // The name in the file system's encoding, for the POSIX calls below.
        const QByteArray name = QFile::encodeName(at);
        QString written = at;
        if (before == QLatin1String("file 0604")) {
            QFile f(at);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("old\r\n") == 5);
            f.close();
            QCOMPARE(::chmod(name.constData(), 0604), 0);
        } else if (before == QLatin1String("typed link to a file")) {
            written = run.dir.filePath(QStringLiteral("target.csv"));
            QFile f(written);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("old\r\n") == 5);
            // A relative link named out.csv pointing at target.csv; the export must write through
            // it into target.csv.
            QCOMPARE(::symlink("target.csv", name.constData()), 0);
        } else if (before == QLatin1String("pipe")) {
            // A FIFO: opening it for writing would block, so it must be refused first.
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        } else if (before == QLatin1String("folder")) {
            QVERIFY(QDir(run.dir.path()).mkdir(QStringLiteral("out.csv")));
        } else if (before == QLatin1String("missing folder")) {
            run.d.txtName = run.dir.filePath(QStringLiteral("none/out.csv"));
        }
        // The folder's entries, hidden ones included, are listed so a leftover temporary file
        // would show up; only a fresh out.csv may be added.
        const QStringList entriesBefore = QDir(run.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const qint16 result = run.run();
        QCOMPARE(QDir(run.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 reason.isEmpty() && before == QLatin1String("nothing") ? QStringList{QStringLiteral("out.csv")} : entriesBefore);
        if (!reason.isEmpty()) {
            QCOMPARE(result, qint16(-1));
            QCOMPARE(run.db.prompts.messages,
                     QStringList{QStringLiteral("出力（ＣＳＶ）ファイルが開けませんでした\r%1\r%2").arg(run.d.txtName, reason)});
            QCOMPARE(run.outcome.focus, QStringLiteral("txtName"));
            QFileInfo info(at);
            // A refused pipe is still there afterwards and still not a plain file or folder.
            QVERIFY(before != QLatin1String("pipe") || (info.exists() && !info.isFile() && !info.isDir()));
            return;
        }
        QCOMPARE(result, qint16(0));
        QCOMPARE(run.bytes(), QByteArray("伝票番号\r\n1\r\n2\r\n"));
        QCOMPARE(readFile(written), QByteArray("伝票番号\r\n1\r\n2\r\n"));
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(written).constData(), &status), 0);
        // A replaced file keeps its mode, while a new file (including the link's target made
        // above) gets 0666 under the umask.
        QCOMPARE(status.st_mode & 0777, before == QLatin1String("file 0604") ? mode_t(0604) : newFileMode());
        // The link itself stays a link after the write.
        if (written != at)
            QVERIFY(QFileInfo(at).isSymLink());
    }

    // A full disk in the middle of the rows: the system's reason, and the
    // file that was there before stays whole.
    void fullDiskKeepsThePreviousFile_data() { addBackendRows(); }
    void fullDiskKeepsThePreviousFile()
    {
        QFETCH(Backend, backend);
        REQUIRE_SMALL_TMPFS(disk, 64);
        Run run(backend);
        run.request.fileName = disk.filePath(QStringLiteral("out.csv"));
        QFile previous(run.request.fileName);
        // The earlier content that a failed write must leave in place.
        QVERIFY(previous.open(QIODevice::WriteOnly) && previous.write("previous\r\n") == 10);
        previous.close();
        // 64000 rows from a recursion MariaDB's depth limit lets through.
        run.request.statement = QStringLiteral("WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < 39)"
                                               " SELECT a.i * 1600 + b.i * 40 + c.i AS i FROM d a, d b, d c");
        run.request.items = {{QStringLiteral("i"), 4, false}};
        QCOMPARE(run.go(), qint16(-1));
        QCOMPARE(run.db.prompts.messages,
                 QStringList{QStringLiteral("出力（ＣＳＶ）ファイルへの書き込みに失敗しました\r%1\rNo space left on device").arg(run.request.fileName)});
        // After the write fails, the file holds exactly its earlier content, and no temporary file
        // is left next to it.
        QCOMPARE(run.bytes(), QByteArray("previous\r\n"));
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("out.csv")});
    }

    // A fatal error in the middle of a row, after a long value of that row has
    // already pushed part of the line to the disk: the file ends with the last
    // whole row.
    void fatalEndKeepsWholeRows_data() { addBackendRows(); }
    void fatalEndKeepsWholeRows()
    {
        QFETCH(Backend, backend);
        // The user's answer to the quote question comes while the row is half
        // written; closing the cursor then makes the next read fail, as a
        // server gone at that moment would.
        struct ClosingPrompts : ScriptedPrompts {
            StatementWatch *watch = nullptr;
            Answer askYesNo(const QString &text) override
            {
                // Closes the watched cursor when the question comes, so the read that follows
                // fails.
                SQLFreeStmt(watch->statement(), SQL_CLOSE);
                return ScriptedPrompts::askYesNo(text);
            }
        } prompts;
        AppState app{prompts};
        // Gives the prompts the handle of the statement the export runs.
        StatementWatch watch(app.odbc);
        prompts.watch = &watch;
        // The connection is made by hand so these prompts, not ConnectedApp's, answer the job.
        Odbc_Open(app.odbc, app.prompts);
        app.settings.connectionString = backend.connectionString;
        QCOMPARE(Odbc_Connect(app.odbc, app.prompts, app.settings.connectionString), qint16(0));
        prompts.answers.enqueue(Answer::No);

        QTemporaryDir dir;
        RecordingSeams seams(app);
        RunSeams runSeams = seams.seams();
        ExportRequest request;
        const QString quote = backend.name == QLatin1String("mariadb") ? QStringLiteral("`") : QStringLiteral("\"");
        // The value after the question is longer than any bound buffer, so
        // it is read from the driver after the cursor has closed.
        request.statement = QStringLiteral("SELECT 番号,%1Long Text%1,CASE WHEN 番号 = 2 THEN '\"q\"' ELSE 'n' END AS q,%1Long Text%1 AS again"
                                           "  FROM %1長い 値%1 ORDER BY 番号 ASC").arg(quote);
        request.items = {{QStringLiteral("番号"), 4, false}, {QStringLiteral("Long Text"), 12, false},
                         {QStringLiteral("q"), 12, false}, {QStringLiteral("again"), 12, false}};
        request.fileName = dir.filePath(QStringLiteral("out.csv"));
        request.encoding = csv_format::Encoding::Utf8;
        request.writeHeader = true;
        // The failed read ends the program: the job throws ProgramEnded instead of returning.
        QVERIFY_THROWS_EXCEPTION(ProgramEnded, ExportJob(app, request).run(runSeams));
        QVERIFY2(prompts.messages.last().startsWith(QStringLiteral("Unable to obtain Data.\r")), qPrintable(prompts.messages.last()));
        const QString first = u'x' + QString(100, QChar(u'あ'));
        // Only the header and row 1 are left; the part of row 2 already written is gone.
        const QString expected = QStringLiteral("番号,Long Text,q,again\r\n1,\"%1\",\"n\",\"%1\"\r\n").arg(first);
        QCOMPARE(QString::fromUtf8(readFile(request.fileName)), expected);
    }

    // Values far beyond any fixed buffer, under names that must be quoted.
    void longValues_data() { addBackendRows(); }
    void longValues()
    {
        QFETCH(Backend, backend);
        Run run(backend);
        // Identifiers with blanks are quoted with backticks on MariaDB and double quotes
        // elsewhere.
        const QString quote = backend.name == QLatin1String("mariadb") ? QStringLiteral("`") : QStringLiteral("\"");
        run.request.statement = QStringLiteral("SELECT 番号,%1Long Text%1  FROM %1長い 値%1 ORDER BY 番号 ASC").arg(quote);
        run.request.items = {{QStringLiteral("番号"), 4, false}, {QStringLiteral("Long Text"), -1, false}};
        run.request.encoding = csv_format::Encoding::Utf8;
        QCOMPARE(run.go(), qint16(0));
        const QList<QStringList> rows = readCsv(QString::fromUtf8(run.bytes()));
        // A header and three rows: the 101-character value, the 1 MB value and an empty one.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[1][1], u'x' + QString(100, QChar(u'あ')));
        QCOMPARE(rows[2][1].size(), 1 + 349525);
        // The 1 MB value: 349526 characters, 1 + 349525 * 3 bytes.
        QCOMPARE(rows[2][1].toUtf8().size(), 1 + 349525 * 3);
        QVERIFY(rows[2][1].endsWith(QStringLiteral("ああ")));
        QCOMPARE(rows[3][1], QString());
    }

    // Long text (-1 or -10 from the driver) is text: values must be quoted,
    // fuzzy search works, and the values are quoted in the file.
    void longTextColumns_data() { addBackendRows(); }
    void longTextColumns()
    {
        QFETCH(Backend, backend);
        Designed run(backend, QStringLiteral("t_types"));
        run.select({QStringLiteral("c_integer"), QStringLiteral("c_text")});
        run.condition(0, QStringLiteral("c_text"), design::OpEqual, QStringLiteral("long"));
        // An unquoted value against a long text column is rejected before any statement runs.
        QCOMPARE(run.run(), qint16(-1));
        QCOMPARE(run.d.lblMsg, QStringLiteral("テキストデータは’で括ってください"));
        // Focus goes to the first key box of condition row 0.
        QCOMPARE(run.outcome.focus, QStringLiteral("txtKey10"));
        QVERIFY(!QFile::exists(run.d.txtName));

        // The fuzzy operator turns the * wildcards into %.
        run.condition(0, QStringLiteral("c_text"), design::OpFuzzy, QStringLiteral("'*long*'"));
        QCOMPARE(run.run(), qint16(0));
        QCOMPARE(run.d.lblMsg, texts::csvWritten().arg(QStringLiteral("1"), run.d.txtName));
        // PostgreSQL names are given with their "public" schema.
        QCOMPARE(run.outcome.statement, QStringLiteral("SELECT c_integer,c_text  FROM %1t_types WHERE c_text LIKE '%long%'")
                                            .arg(backend.name == QLatin1String("postgresql") ? QStringLiteral("\"public\".") : QString()));
        QCOMPARE(run.bytes(), QStringLiteral("c_integer,c_text\r\n42,\"長いテキスト long text\"\r\n").toUtf8());
    }

    // Names that are reserved words, in every part of the statement: each
    // condition keeps out one row, the sort is by "order", and "user" is the
    // column, not the session user.
    void reservedWordNames_data() { addBackendRows(); }
    void reservedWordNames()
    {
        QFETCH(Backend, backend);
        Designed run(backend, QStringLiteral("table"));
        run.select({"id", "user", "order", "date", "select", "group"});
        // Each condition excludes one row, so only two of the rows remain.
        run.condition(0, QStringLiteral("user"), design::OpNotEqual, QStringLiteral("'bob'"));
        run.condition(1, QStringLiteral("order"), design::OpLessOrEqual, QStringLiteral("4"));
        run.condition(2, QStringLiteral("date"), design::OpLess, QStringLiteral("'2024-04-01'"));
        run.condition(3, QStringLiteral("group"), design::OpEqual, QStringLiteral("'x'"));
        run.condition(4, QStringLiteral("select"), design::OpNotEqual, QStringLiteral("'z'"));
        run.sort(0, QStringLiteral("order"), 0);
        QCOMPARE(run.run(), qint16(0));
        const QString q = backend.name == QLatin1String("mariadb") ? QStringLiteral("`") : QStringLiteral("\"");
        const QString owner = backend.name == QLatin1String("postgresql") ? QStringLiteral("\"public\".") : QString();
        QCOMPARE(run.outcome.statement,
                 QStringLiteral("SELECT id,%1user%1,%1order%1,%1date%1,%1select%1,%1group%1  FROM %2%1table%1 WHERE %1user%1 <> 'bob'"
                                " AND %1order%1 <= 4 AND %1date%1 < '2024-04-01' AND %1group%1 = 'x' AND %1select%1 <> 'z'"
                                " ORDER BY %1order%1 ASC").arg(q, owner));
        const QList<QStringList> rows = run.rows();
        // A header and two rows, ordered by "order" ascending: grace (2) before alice (3).
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], QStringList({"id", "user", "order", "date", "select", "group"}));
        QCOMPARE(rows[1].mid(0, 3), QStringList({"7", "grace", "2"}));
        QCOMPARE(rows[2].mid(0, 3), QStringList({"1", "alice", "3"}));
        QVERIFY(rows[2][3].startsWith(QStringLiteral("2024-01-05")));
        QCOMPARE(rows[2].mid(4), QStringList({"a", "x"}));

        // Grouped by one, with an aggregate whose alias is a reserved word too.
        Designed grouped(backend, QStringLiteral("table"));
        // Group by "group", with a sum aliased as the reserved word "order" and a count; sort
        // order 1 puts y before x.
        grouped.select({"group", "order:合計<order>", "件数:カウント<user>"});
        grouped.sort(0, QStringLiteral("group"), 1);
        QCOMPARE(grouped.run(), qint16(0));
        QCOMPARE(grouped.rows(), QList<QStringList>({{"group", "order", "件数"}, {"y", "2", "1"}, {"x", "16", "6"}}));
    }

    void fetchFailureKeepsRowsWritten()
    {
        REQUIRE_BACKEND("postgresql");
        const auto pg = backend;
        // psqlODBC fetches 1000 rows at a time here: the error surfaces in the middle.
        Run run(*pg);
        // Division by zero at n = 2500 fails partway through the rows.
        run.request.statement = QStringLiteral("SELECT 10 / (2500 - n) AS q FROM generate_series(1, 3000) AS n");
        run.request.items = {{QStringLiteral("q"), 4, false}};
        run.request.writeHeader = false;
        QCOMPARE(run.go(), qint16(-1));
        QCOMPARE(run.db.prompts.messages.size(), 1);
        QVERIFY2(run.db.prompts.messages[0].startsWith(QStringLiteral("Unable to obtain Data.\rODBCエラー:")), qPrintable(run.db.prompts.messages[0]));
        const int lines = run.bytes().count("\r\n");
        // At least the first fetched batch is written and no row from 2500 on; the exact count
        // depends on how far the driver got.
        QVERIFY2(lines >= 1000 && lines < 2500, qPrintable(QString::number(lines)));
    }

    // Blocks of bound rows write the very bytes that one row at a time with
    // SQLGetData writes, values cut by their buffer read again whole.
    void blocksWriteWhatRowsWrite_data() { addBackendRows(); }
    void blocksWriteWhatRowsWrite()
    {
        QFETCH(Backend, backend);
        // Index 0 is the one-row-at-a-time reference and index 1 the block run; the bool indexes
        // them.
        QByteArray written[2];
        QStringList messages[2];
        for (const bool blocks : {false, true}) {
            // Each pass opens its own connection and builds its own temporary table, since a
            // temporary table belongs to its connection.
            ConnectedApp db(backend);
            const BlockTable table(db, backend);
            db.prompts.answers.enqueue(Answer::No);
            QTemporaryDir dir;
            RecordingSeams seams(db.app);
            RunSeams runSeams = seams.seams();
            ExportRequest request = BlockTable::request(dir.filePath(QStringLiteral("out.csv")));
            request.blockFetch = blocks;
            const ExportResult result = ExportJob(db.app, request).run(runSeams);
            QCOMPARE(result.result, qint16(0));
            QCOMPARE(result.rows, BlockTable::kRows);
            QCOMPARE(seams.lastCount, BlockTable::kRows);
            written[blocks] = readFile(request.fileName);
            messages[blocks] = db.prompts.messages;
            if (!blocks) {
                // The reference itself holds every value whole.
                const QList<QStringList> rows = readCsv(QString::fromUtf8(written[0]));
                QCOMPARE(rows.size(), BlockTable::kRows + 1);
                // Row id of the parsed file is data row id, as the header takes index 0.
                for (int id = 1; id <= BlockTable::kRows; ++id) {
                    QCOMPARE(rows[id][1], table.name(id).value_or(QString()));
                    QCOMPARE(rows[id][3], table.memo(id).value_or(QString()));
                }
            }
        }
        // Sizes are compared first so a mismatch shows as two numbers, not two large buffers.
        QCOMPARE(written[1].size(), written[0].size());
        QVERIFY(written[1] == written[0]);
        QCOMPARE(messages[1], messages[0]);
        // One quote question for the whole run, the same on both paths.
        QCOMPARE(messages[0].size(), 1); // the quote question, once
    }

    // Values at the edges of their types come out of bound buffers in the
    // very character form SQLGetData gives them.
    void edgeValuesAlike_data() { addBackendRows(); }
    void edgeValuesAlike()
    {
        QFETCH(Backend, backend);
        QStringList ddl;
        if (backend.name == QLatin1String("postgresql")) {
            ddl << QStringLiteral("CREATE TEMPORARY TABLE edge (id int, f float8, r real, n numeric, n2 numeric(20,10), ts timestamp(6), "
                                  "tz timestamptz, d date, b boolean, bn bytea, iv interval, t time, tt timetz, j jsonb, u uuid, m money)")
                << QStringLiteral("INSERT INTO edge VALUES "
                                  "(1, 1.7976931348623157e308, 3.4028235e38, 0.0000000001, 1234567890.0123456789, '2020-01-01 00:00:00.123456', "
                                  "'2020-01-01 00:00:00.5+09', '0044-03-15 BC', true, '\\x00ff27', '1 year 2 mons 3 days 04:05:06.789', "
                                  "'23:59:59.999999', '12:00:00+05:30', '{\"k\": \"値\"}', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', 12.34),"
                                  "(2, 'Infinity', '-Infinity', 'NaN', -0.0000000001, 'infinity', '-infinity', 'infinity', false, '\\x', "
                                  "'-1 days -00:00:01', '00:00:00', '00:00:00-12', '[]', '00000000-0000-0000-0000-000000000000', -0.01),"
                                  "(3, 'NaN', 'NaN', 12345678901234567890.12345678901234567890, 0, '4713-01-01 00:00:00 BC', '1999-12-31 23:59:59.999999-08', "
                                  "'5874897-12-31', false, '\\x5c22', '178000000 years', '24:00:00', '23:59:59.999999+14', 'null', NULL, 0),"
                                  "(4, 2.2250738585072014e-308, 1.17549435e-38, -0.5, 0.1, '1900-02-28 12:34:56.7', '1970-01-01 00:00:00+00', "
                                  "'2000-02-29', NULL, NULL, '0', NULL, NULL, NULL, NULL, NULL),"
                                  "(5, 5e-324, -0.0, 1e-30, 99999999.9999999999, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
                                  "(6, -0.0, 1, 100, -99999999.9999999999, '2038-01-19 03:14:08', '2038-01-19 03:14:08.000001+00', '1582-10-04', true, "
                                  "'\\xdeadbeef', '1 mon -1 days', '12:00', '12:00+00', '{\"a\":[1,2.50,true]}', NULL, 92233720368547758.07)");
        } else if (backend.name == QLatin1String("mariadb")) {
            ddl << QStringLiteral("CREATE TEMPORARY TABLE edge (id int, f double, r float, n decimal(65,30), n2 decimal(20,10), ts datetime(6), "
                                  "tz timestamp(6) NULL, d date, b boolean, bn varbinary(16), bl blob, t time(6), y year, bi bit(8), e enum('あ','b')) "
                                  "DEFAULT CHARSET=utf8mb4")
                << QStringLiteral("INSERT INTO edge VALUES "
                                  "(1, 1.7976931348623157e308, 3.40282e38, 0.000000000000000000000000000001, 1234567890.0123456789, "
                                  "'2020-01-01 00:00:00.123456', '2020-01-01 00:00:00.5', '1000-01-01', true, 0x00ff27, 0x5c22, '838:59:59', 1901, b'10100101', 'あ'),"
                                  "(2, -2.2250738585072014e-308, -1.17549e-38, -99999999999999999999999999999999999.999999999999999999999999999999, "
                                  "-0.0000000001, '9999-12-31 23:59:59.999999', '2038-01-19 03:14:07.999999', '9999-12-31', false, x'', '', "
                                  "'-838:59:59.000000', 2155, b'0', 'b'),"
                                  "(3, 5e-324, 0, 0, 0, '0000-00-00 00:00:00', NULL, '0000-00-00', NULL, NULL, NULL, '00:00:00.000001', 0, NULL, NULL),"
                                  "(4, -0.0, 1e-30, 0.5, 0.1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
        } else {
            ddl << QStringLiteral("CREATE TEMPORARY TABLE edge (id INTEGER, f DOUBLE, r REAL, n NUMERIC(10,2), n2 DECIMAL(20,10), "
                                  "ts TIMESTAMP, d DATE, b BOOLEAN, bl BLOB, t TIME, x TEXT)")
                << QStringLiteral("INSERT INTO edge VALUES "
                                  "(1, 1.7976931348623157e308, 3.4028235e38, 0.0000000001, 1234567890.0123456789, '2020-01-01 00:00:00.123456', "
                                  "'-0044-03-15', 1, x'00ff27', '23:59:59.999', 'テキスト'),"
                                  "(2, 9e999, -9e999, 'NaN', -0.0000000001, 'infinity', '9999-12-31', 0, x'', '24:00:00', ''),"
                                  "(3, 2.2250738585072014e-308, 5e-324, 12345678901234567890, 0, 'not a date', '2000-02-30', 'yes', x'5c22', 'noon', x'e38182'),"
                                  "(4, -0.0, 1e-30, -0.5, 0.1, NULL, NULL, NULL, NULL, NULL, NULL),"
                                  "(5, 0.1, 100, 1e20, 99999999.9999999999, 1577836800, 2459000.5, 2, 'text in a blob', 0.5, 123)");
        }
        QByteArray written[2];
        for (const bool blocks : {false, true}) {
            ConnectedApp db(backend);
            for (const QString &statement : ddl)
                db.exec(statement);
            QTemporaryDir dir;
            RecordingSeams seams(db.app);
            RunSeams runSeams = seams.seams();
            ExportRequest request;
            request.statement = QStringLiteral("SELECT * FROM edge ORDER BY id");
            // Column names come from the CREATE statement: text after the first "(" and before the
            // last ")", split at ", ", first word of each; "numeric(20,10)" has no blank after its
            // comma and so stays whole.
            const QStringList columns = ddl.first().section(u'(', 1).section(u')', 0, -2).split(QStringLiteral(", "));
            for (const QString &column : columns)
                request.items.append({column.section(u' ', 0, 0), 12, false});
            request.fileName = dir.filePath(QStringLiteral("out.csv"));
            request.encoding = csv_format::Encoding::Utf8;
            request.blockFetch = blocks;
            db.prompts.answers.enqueue(Answer::No);
            const ExportResult result = ExportJob(db.app, request).run(runSeams);
            QCOMPARE(result.result, qint16(0));
            written[blocks] = readFile(request.fileName);
        }
        // On mismatch, both files are printed.
        QVERIFY2(written[1] == written[0], (written[0] + "\n----\n" + written[1]).constData());
        // A header and at least four rows.
        QVERIFY(written[0].count("\r\n") >= 5);
    }

    // A row limit and a cancel that fall inside a block stop at that row.
    void limitAndCancelInsideBlock_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<qint32>("limit");
        QTest::addColumn<qint32>("cancelAt");
        QTest::addColumn<qint32>("rows");
        QTest::addColumn<qint16>("result");
        const QList<Backend> backends = testBackends();
        if (backends.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        for (const Backend &b : backends) {
            // Limit 150 falls inside the second block, and limit 1 ends inside the first.
            QTest::addRow("%s limit 150", qPrintable(b.name)) << b << 150 << -1 << 150 << qint16(0);
            QTest::addRow("%s limit 1", qPrintable(b.name)) << b << 1 << -1 << 1 << qint16(0);
            // Cancel at 130 falls inside the second block, and cancel at 100 at the end of the
            // first; a cancelled run returns 9.
            QTest::addRow("%s cancel at 130", qPrintable(b.name)) << b << 0 << 130 << 130 << qint16(9);
            QTest::addRow("%s cancel at 100", qPrintable(b.name)) << b << 0 << 100 << 100 << qint16(9);
        }
    }
    void limitAndCancelInsideBlock()
    {
        QFETCH(Backend, backend);
        QFETCH(qint32, limit);
        QFETCH(qint32, cancelAt);
        QFETCH(qint32, rows);
        QFETCH(qint16, result);
        ConnectedApp db(backend);
        const BlockTable table(db, backend);
        db.prompts.answers.enqueue(Answer::No);
        QTemporaryDir dir;
        RecordingSeams seams(db.app);
        seams.cancelAtCount = cancelAt;
        RunSeams runSeams = seams.seams();
        ExportRequest request = BlockTable::request(dir.filePath(QStringLiteral("out.csv")));
        request.rowLimit = limit;
        request.writeHeader = false;
        const ExportResult outcome = ExportJob(db.app, request).run(runSeams);
        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.rows, rows);
        QCOMPARE(seams.lastCount, rows);
        const QList<QStringList> written = readCsv(QString::fromUtf8(readFile(request.fileName)));
        QCOMPARE(written.size(), rows);
        // Ids run from 1 in order, so the last row's id equals the number of rows kept.
        QCOMPARE(written.last()[0], QString::number(rows));
    }

    // The server gone in the middle of a batch of rows: the rows of the
    // batches before it stay, with the same message and result on the block
    // path as on the one-row path. The server is held at a known row by a
    // lock that another connection holds, and terminated there from another
    // thread while this one waits in the driver.
    void serverGoneInsideBlock_data()
    {
        QTest::addColumn<bool>("blocks");
        QTest::newRow("one row at a time") << false;
        QTest::newRow("blocks") << true;
    }
    void serverGoneInsideBlock()
    {
        QFETCH(bool, blocks);
        REQUIRE_BACKEND("postgresql");
        Run run(*backend);
        ConnectedApp other(*backend);
        // The function returns n, but at row "at" it waits for the advisory lock held by the other
        // connection.
        other.exec(QStringLiteral("CREATE OR REPLACE FUNCTION torvel_stall_at(n integer, at integer) RETURNS integer LANGUAGE plpgsql AS $$ "
                                  "BEGIN IF n = at THEN PERFORM pg_advisory_lock(4244); PERFORM pg_advisory_unlock(4244); END IF; RETURN n; END $$"));
        // The server process of run's connection, which the other thread watches and terminates.
        const QString backendPid = run.db.value(QStringLiteral("SELECT pg_backend_pid()"));
        // psqlODBC fetches 1000 rows a batch here: row 1550 is inside the second.
        run.request.statement = QStringLiteral("SELECT torvel_stall_at(n, 1550) AS n, 'row ' || n AS t FROM generate_series(1, 50000) AS n");
        run.request.items = {{QStringLiteral("n"), 4, false}, {QStringLiteral("t"), 12, false}};
        run.request.writeHeader = false;
        run.request.blockFetch = blocks;

        // Taken before the export starts, so the export stalls at row 1550.
        other.exec(QStringLiteral("SELECT pg_advisory_lock(4244)"));
        bool terminated = false;
        // Polls every 10 ms, for at most 60 seconds, until run's server process waits on the lock,
        // then terminates it; afterwards it releases the other connection's locks.
        std::thread terminator([&] {
            const QString waiting = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1 AND wait_event_type = 'Lock'").arg(backendPid);
            for (QDeadlineTimer hangGuard(60000); !terminated && !hangGuard.hasExpired(); QThread::msleep(10)) {
                if (other.value(waiting) == QLatin1String("1")) {
                    other.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backendPid));
                    terminated = true;
                }
            }
            other.exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
        });
        // A value go() never returns, so a thrown ProgramEnded leaves it and fails the later
        // comparison.
        qint16 result = 99;
        QString ended;
        try {
            result = run.go();
        } catch (const ProgramEnded &end) {
            ended = end.message;
        }
        terminator.join();
        QVERIFY(terminated);
        // Exactly the first batch of 1000 rows was written; none of rows 1001 to 1549 from the
        // stalled batch.
        QCOMPARE(run.bytes().count("\r\n"), 1000);
        QVERIFY2(run.bytes().endsWith("1000,\"row 1000\"\r\n"), run.bytes().right(40).constData());
        QCOMPARE(result, qint16(-1));
        // A terminated server is reported through a message and result -1, not by ending the
        // program.
        QCOMPARE(ended, QString());
        QCOMPARE(run.db.prompts.messages.size(), 1);
        QVERIFY2(run.db.prompts.messages[0].startsWith(QStringLiteral("Unable to obtain Data.\r")), qPrintable(run.db.prompts.messages[0]));
    }
};

QTEST_GUILESS_MAIN(TestCsvExport)
#include "test_csv_export.moc"

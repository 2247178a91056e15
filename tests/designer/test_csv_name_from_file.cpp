#include "condfile/condition_file_dialog_model.h"
#include "designer/create_csv.h"
#include "designer/design_capture.h"
#include "support/connected_app.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

} // namespace

// The CSV name of a condition file is checked when the file is loaded; a
// link placed at that name before the run (a shared folder, another user)
// must not lead the designer's run to write elsewhere. A name the user gave
// is the user's, whose link to the real place is followed.
class TestCsvNameFromFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linkAtTheName_data()
    {
        QTest::addColumn<QString>("origin"); // where txtName's text came from
        QTest::addColumn<bool>("followed");
        QTest::newRow("the condition file") << "file" << false;
        QTest::newRow("the condition file, then the data source dialog's same name") << "file, same name again" << false;
        QTest::newRow("the condition file, then typed over by the user") << "file, typed" << true;
        QTest::newRow("the data source dialog") << "dialog" << true;
    }
    void linkAtTheName()
    {
        QFETCH(QString, origin);
        QFETCH(bool, followed);
        REQUIRE_BACKEND("sqlite");
        ConnectedApp db(*backend);
        QTemporaryDir home;
        const QString bashrc = home.filePath(QStringLiteral(".bashrc")); // stands in for ~/.bashrc
        QFile start(bashrc);
        QVERIFY(start.open(QIODevice::WriteOnly) && start.write("echo hi\n") == 8);
        start.close();
        const QString csv = home.filePath(QStringLiteral("shared.csv"));

        QueryDesign design;
        design.tableName = QStringLiteral("売上");
        design.selectedItems = {QStringLiteral("伝票番号")};
        design.sortKeys = {{QStringLiteral("伝票番号"), 0}};
        design.conditions = {{QStringLiteral("伝票番号"), 4, QStringLiteral("4"), {}, false}};
        DesignerModel d(db.app, db.catalog);
        if (origin == QLatin1String("dialog")) {
            db.app.settings.csvFileName = csv; // what the data source dialog sets
            d.refreshTables();
            applyDesign(d, design);
        } else {
            // As a load leaves it: the file's settings taken, the designer
            // refreshed, the design and its CSV name applied.
            db.app.settings.csvFileName = csv;
            db.app.design = design;
            d.refreshTables();
            applyDesign(d, design);
            applyLoadedCsvName(d, LoadedDesign{design, false});
        }
        if (origin == QLatin1String("file, same name again")) {
            d.refreshTables();
            applyDesign(d, design);
        }
        if (origin == QLatin1String("file, typed"))
            d.typeName(csv);
        d.chkSql = false;
        QCOMPARE(d.txtName, csv);

        // Between the load and the run the name becomes a link.
        QCOMPARE(::symlink(".bashrc", QFile::encodeName(csv).constData()), 0);
        RecordingSeams recording(db.app);
        RunSeams seams = recording.seams();
        const RunOutcome outcome = CreateCsv(d, seams); // as the designer's 作成 runs it
        QCOMPARE(outcome.result, qint16(0));

        const QByteArray rows("1\r\n2\r\n3\r\n"); // no header: the settings' default
        struct stat status {};
        QCOMPARE(::lstat(QFile::encodeName(csv).constData(), &status), 0);
        if (followed) {
            QVERIFY(S_ISLNK(status.st_mode));
            QCOMPARE(contents(bashrc), rows);
        } else {
            QVERIFY(S_ISREG(status.st_mode));
            QCOMPARE(contents(csv), rows);
            QCOMPARE(contents(bashrc), QByteArray("echo hi\n"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCsvNameFromFile)
#include "test_csv_name_from_file.moc"

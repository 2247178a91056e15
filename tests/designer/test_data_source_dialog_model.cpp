/*
 * Checks the model behind the data-source dialog. A Session helper supplies an AppState whose ODBC
 * environment is prepared and whose prompts are scripted. Each test fills the settings, builds a
 * DataSourceDialogModel with a StartUp or Designer opener, and drives it through confirm,
 * chooseDataSource, chooseCsvFile, close or loadDesign. It then checks the dialog's fields and
 * outcome, the settings left behind, whether a connection is open, and the messages
 * ScriptedPrompts recorded. Answers for data-source choices, logins and file dialogs are queued on
 * the prompts before the call that consumes them. Rows that need a live backend skip when none is
 * configured.
 */
#include "common/connection_string.h"
#include "condfile/condition_file.h"
#include "condfile/condition_file_dialog_model.h"
#include "core/app_state.h"
#include "core/session_connect.h"
#include "designer/data_source_dialog_model.h"
#include "support/backends.h"
#include "support/scripted_prompts.h"

#include <QTemporaryDir>
#include <QTest>

using Outcome = DataSourceDialogModel::Outcome;
using Opener = DataSourceDialogModel::Opener;
using Purpose = ConditionFileDialogModel::Purpose;
// Registering both enums as metatypes is what lets the data functions use them as QTest columns
// and the test functions read them back with QFETCH.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Opener)

namespace {

// Expected status-line texts, compared verbatim against lblMsg, so they must match the model's
// strings character for character.
const QString kNeedDataSource = QStringLiteral("ＯＤＢＣ名を指定してください");
const QString kNeedCsvFile = QStringLiteral("ＣＳＶファイル名を指定してください");
const QString kConnectFailed = QStringLiteral("ＤＢ接続に失敗しました");
// A data source name no test backend provides, so any connect or browse with it fails inside the
// driver manager.
const QString kNoSuchSource = QStringLiteral("NoSuchTorvelSource");

// An AppState as start-up leaves it before the dialog: ODBC prepared, not connected.
struct Session {
    // prompts is declared before app because members are built in declaration order and app takes
    // prompts in its initializer.
    ScriptedPrompts prompts;
    AppState app{prompts};

    // Passing false skips Odbc_Open, for tests that never connect and for browseFailure, where
    // missing handles produce the invalid-handle report.
    explicit Session(bool open = true)
    {
        if (open)
            Odbc_Open(app.odbc, app.prompts);
    }

    // Connected to the backend the way an earlier "実行" leaves it.
    void connect(const Backend &backend)
    {
        // The string goes into the settings first, so later checks and Odbc_Restore compare
        // against exactly the string that connected.
        app.settings.connectionString = backend.connectionString;
        QCOMPARE(Odbc_Connect(app.odbc, app.prompts, app.settings.connectionString), qint16(0));
    }

    // The driver asks for a login when the data source does not carry one.
    void answerLoginFor(const Backend &backend)
    {
        // A login is queued only for backends with a password, which is why the tests expect zero
        // or one login request depending on backend.password.
        if (!backend.password.isEmpty())
            prompts.logins.enqueue(Login{backend.user, backend.password});
    }

    // True while a connection is open: only then is a statement handle given.
    bool connectionOpen() { return app.odbc.openCursor().ok(); }
};

} // namespace

class TestDataSourceDialogModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Construction alone copies the three settings into the fields; the dialog starts Open with
    // nothing loaded, so no ODBC setup is needed.
    void loadShowsSettings()
    {
        Session s(false);
        s.app.settings.dataSourceName = QStringLiteral("売上データ");
        s.app.settings.connectionString = QStringLiteral("DSN=売上;UID=u;");
        s.app.settings.csvFileName = QStringLiteral("/tmp/出力.csv");
        DataSourceDialogModel dialog(s.app, Opener::StartUp);
        QCOMPARE(dialog.lblODBCname, QStringLiteral("売上データ"));
        QCOMPARE(dialog.txtDbname, QStringLiteral("DSN=売上;UID=u;"));
        QCOMPARE(dialog.txtCsvname, QStringLiteral("/tmp/出力.csv"));
        QCOMPARE(dialog.outcome(), Outcome::Open);
        QVERIFY(!dialog.loaded());
    }

    // Rows cover empty and whitespace-only input. The "blank name" row has a CSV file yet still
    // asks for the name, so the name is checked before the CSV file. focus holds the control name
    // the model asks to focus.
    void goAsksForMissingFields_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("csvFile");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Without settings the name is asked for first.
        QTest::newRow("nothing") << QString() << QString() << kNeedDataSource << "cmdDbname";
        QTest::newRow("blank name") << "   " << "/tmp/a.csv" << kNeedDataSource << "cmdDbname";
        QTest::newRow("no csv") << "DSN=x;" << QString() << kNeedCsvFile << "txtCsvname";
        QTest::newRow("blank csv") << "DSN=x;" << "    " << kNeedCsvFile << "txtCsvname";
    }
    void goAsksForMissingFields()
    {
        QFETCH(QString, connectionString);
        QFETCH(QString, csvFile);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Session s;
        s.app.settings.connectionString = connectionString;
        s.app.settings.csvFileName = csvFile;
        DataSourceDialogModel dialog(s.app, Opener::StartUp);
        // The settings are changed after construction: confirm validates the dialog's own fields,
        // and the check below shows it writes nothing back while a field is missing.
        s.app.settings.connectionString = QStringLiteral("untouched");
        dialog.confirm();
        QCOMPARE(dialog.lblMsg, message);
        QCOMPARE(dialog.focusRequest, focus);
        QCOMPARE(dialog.outcome(), Outcome::Open);
        QCOMPARE(s.app.settings.connectionString, QStringLiteral("untouched"));
        // Validation reports only through lblMsg; no prompt message is raised.
        QVERIFY(s.prompts.messages.isEmpty());
    }

    void goConnectsAndCloses_data() { addBackendRows(); }
    void goConnectsAndCloses()
    {
        QFETCH(Backend, backend);
        Session s;
        s.app.settings.connectionString = backend.connectionString;
        // Padding spaces do not make the name blank, and the check after confirm shows the name is
        // stored exactly as typed, without trimming.
        s.app.settings.csvFileName = QStringLiteral(" /tmp/out put.csv ");

        // At start-up, nothing connected yet.
        DataSourceDialogModel first(s.app, Opener::StartUp);
        first.confirm();
        QCOMPARE(first.outcome(), Outcome::Connected);
        QCOMPARE(first.lblMsg, QString());
        QCOMPARE(s.app.odbc.connected, qint16(1));
        QCOMPARE(s.app.settings.csvFileName, QStringLiteral(" /tmp/out put.csv ")); // as it stands
        // Only the DSN key is compared because the stored string may be the driver's completed
        // form, with more keys than the one given.
        QCOMPARE(connection_string::value(s.app.settings.connectionString, QStringLiteral("DSN")), std::optional<QString>(backend.dsn));
        QVERIFY(s.connectionOpen());

        // From the designer, with the connection open: it is replaced.
        DataSourceDialogModel second(s.app, Opener::Designer);
        second.txtCsvname = QStringLiteral("/tmp/other.csv");
        second.confirm();
        QCOMPARE(second.outcome(), Outcome::Connected);
        QVERIFY(!second.loaded());
        QCOMPARE(s.app.settings.csvFileName, QStringLiteral("/tmp/other.csv"));
        QVERIFY(s.connectionOpen());
        QVERIFY(s.prompts.messages.isEmpty());
    }

    void goFailureKeepsDialogOpen()
    {
        Session s;
        s.app.settings.connectionString = QStringLiteral("DSN=%1;").arg(kNoSuchSource);
        s.app.settings.csvFileName = QStringLiteral("/tmp/a.csv");
        DataSourceDialogModel dialog(s.app, Opener::StartUp);
        // Two attempts: each failed confirm adds exactly one prompt message (size equals attempt),
        // stays Open and leaves connected at 0. The second pass shows a failure does not block a
        // retry with the same strings.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            dialog.confirm();
            QCOMPARE(dialog.outcome(), Outcome::Open);
            QCOMPARE(dialog.lblMsg, kConnectFailed);
            QCOMPARE(s.prompts.messages.size(), attempt);
            // Only the fixed prefix is checked; the rest is the driver manager's diagnostic, which
            // QVERIFY2 prints if the check fails.
            QVERIFY2(s.prompts.messages.last().startsWith(QStringLiteral("errorODBCエラー:[unixODBC]")),
                     qPrintable(s.prompts.messages.last()));
            // The settings keep the strings just entered, and the next try uses them again.
            QCOMPARE(s.app.settings.connectionString, QStringLiteral("DSN=%1;").arg(kNoSuchSource));
            QCOMPARE(s.app.settings.csvFileName, QStringLiteral("/tmp/a.csv"));
            QCOMPARE(s.app.odbc.connected, qint16(0));
        }
    }

    // Each backend gives two rows: one ending with confirm (実行) and one with close (閉じる), after
    // the same browse. The whole test skips when no backend is configured.
    void browseTakesCompletedString_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("closeAfterwards");
        const QList<Backend> backends = testBackends();
        if (backends.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        for (const Backend &b : backends) {
            QTest::addRow("%s, then 実行", qPrintable(b.name)) << b << false;
            QTest::addRow("%s, then 閉じる", qPrintable(b.name)) << b << true;
        }
    }
    void browseTakesCompletedString()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, closeAfterwards);
        Session s;
        // Connecting first gives the designer opener an open connection to lose. previous is the
        // string a later restore goes back to.
        s.connect(backend);
        const QString previous = s.app.settings.connectionString;
        s.app.settings.dataSourceName = QStringLiteral("前の名前");
        s.app.settings.csvFileName = QStringLiteral("/tmp/a.csv");
        DataSourceDialogModel dialog(s.app, Opener::Designer);

        // The chooser answer and the login are queued before chooseDataSource, which takes them in
        // that order.
        s.prompts.dataSources.enqueue(backend.dsn);
        s.answerLoginFor(backend);
        dialog.chooseDataSource();
        QVERIFY2(s.prompts.messages.isEmpty(), qPrintable(s.prompts.messages.join(u'\n')));
        // The list marks the data source in use, and only that one.
        QCOMPARE(s.prompts.offeredSources.size(), 1);
        QStringList inUse;
        for (const DataSourceInfo &source : s.prompts.offeredSources.first()) {
            if (source.inUse)
                inUse << source.name;
        }
        QCOMPARE(inUse, QStringList{backend.dsn});
        // startsWith, because the driver appends further keys after the DSN when it completes the
        // string.
        QVERIFY2(dialog.txtDbname.startsWith(QStringLiteral("DSN=%1;").arg(backend.dsn)), qPrintable(dialog.txtDbname));
        QCOMPARE(dialog.lblODBCname, backend.dsn);
        // Browsing writes the data source name into the settings at once, but leaves the
        // connection string (checked next) to confirm.
        QCOMPARE(s.app.settings.dataSourceName, backend.dsn);
        // The connection only served to complete the string.
        QCOMPARE(s.app.settings.connectionString, previous);
        QCOMPARE(s.app.odbc.connected, qint16(1));
        // connected still reads 1, yet no statement handle is given: the connection opened to
        // complete the string is no longer usable.
        QVERIFY(!s.connectionOpen());
        QCOMPARE(dialog.outcome(), Outcome::Open);

        if (closeAfterwards) {
            dialog.close();
            QCOMPARE(dialog.outcome(), Outcome::Closed);
            // The new name stays; the designer goes back to the previous string.
            QCOMPARE(s.app.settings.dataSourceName, backend.dsn);
            // After close, the designer reconnects itself with Odbc_Restore from previous, which
            // must return 0 and leave a connection open.
            QCOMPARE(Odbc_Restore(s.app.odbc, s.app.prompts, previous, s.app.settings.connectionString), qint16(0));
            QVERIFY(s.connectionOpen());
        } else {
            // The completed string carries the login: no second question.
            dialog.confirm();
            QCOMPARE(dialog.outcome(), Outcome::Connected);
            // The single login request is the one made while browsing; confirm reuses the login
            // carried in the completed string.
            QCOMPARE(s.prompts.loginRequests.size(), backend.password.isEmpty() ? 0 : 1);
            QCOMPARE(connection_string::value(s.app.settings.connectionString, QStringLiteral("DSN")), std::optional<QString>(backend.dsn));
            QVERIFY(s.connectionOpen());
        }
        QVERIFY(s.prompts.messages.isEmpty());
    }

    // The MDB Tools driver connects and completes nothing: the string that
    // connected is kept, through "...", "実行", a save and a load.
    void accessFileKeepsTheStringThatConnected()
    {
        // The macro skips the test unless an "mdb" backend is configured and otherwise binds
        // backend, used through -> below.
        REQUIRE_BACKEND("mdb");
        QTemporaryDir folder;
        // The bare DSN string is what chooseDataSource yields when the driver completes nothing,
        // and it must survive every step below unchanged.
        const QString kept = QStringLiteral("DSN=%1;").arg(backend->dsn);
        {
            // The scope ends this session before loading, so the load below runs on a fresh
            // AppState and the string can only come from the file.
            Session s;
            s.app.settings.workFolder = folder.path() + u'/';
            DataSourceDialogModel dialog(s.app, Opener::StartUp);
            s.prompts.dataSources.enqueue(backend->dsn);
            dialog.chooseDataSource();
            QCOMPARE(dialog.txtDbname, kept);
            QCOMPARE(dialog.lblODBCname, backend->dsn);
            dialog.txtCsvname = folder.filePath(QStringLiteral("monitor.csv"));
            dialog.confirm();
            QCOMPARE(dialog.outcome(), Outcome::Connected);
            QCOMPARE(s.app.settings.connectionString, kept);
            QVERIFY(s.connectionOpen());

            // Saving through the condition-file dialog writes monitor.tvd into workFolder, where
            // ReadConditionFile looks for it below.
            ConditionFileDialogModel save(s.app, Purpose::Save);
            save.txtFile = QStringLiteral("monitor.tvd");
            save.confirm();
            QVERIFY2(save.closed, qPrintable(save.lblMsg));
            QVERIFY2(s.prompts.messages.isEmpty(), qPrintable(s.prompts.messages.join(u'|')));
        }
        QueryDesign design;
        Settings saved;
        // ReadConditionFile returns 0 on success and fills design and saved from the file.
        QCOMPARE(ReadConditionFile(folder.filePath(QStringLiteral("monitor.tvd")), design, saved), qint16(0));
        QCOMPARE(saved.connectionString, kept);

        Session s;
        s.app.settings.workFolder = folder.path() + u'/';
        DataSourceDialogModel dialog(s.app, Opener::StartUp);
        // loadDesign runs the callable as the condition-file window and takes its loaded() result.
        // QVERIFY2 returns from its function on failure and cannot sit in a lambda that returns a
        // value, so the check is wrapped in a void lambda called at once.
        dialog.loadDesign([&] {
            ConditionFileDialogModel load(s.app, Purpose::Load);
            // Index 0 is the only file in the folder, the one saved above.
            load.pickFile(0);
            load.confirm();
            [&] { QVERIFY2(load.closed, qPrintable(load.lblMsg)); }();
            return load.loaded();
        });
        QCOMPARE(dialog.outcome(), Outcome::Loaded);
        QCOMPARE(s.app.settings.connectionString, kept);
        QVERIFY(s.connectionOpen());
        QVERIFY(s.prompts.messages.isEmpty());
    }

    // The login-cancel row exists only for backends with a password, since only they are asked for
    // a login.
    void browseCancelledClosesEarlierConnection_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("atLogin");
        const QList<Backend> backends = testBackends();
        if (backends.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        for (const Backend &b : backends) {
            QTest::addRow("%s, chooser", qPrintable(b.name)) << b << false;
            if (!b.password.isEmpty())
                QTest::addRow("%s, login", qPrintable(b.name)) << b << true;
        }
    }
    void browseCancelledClosesEarlierConnection()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, atLogin);
        Session s;
        s.connect(backend);
        s.app.settings.dataSourceName = QStringLiteral("前の名前");
        s.app.settings.csvFileName = QStringLiteral("/tmp/a.csv");
        // A copy of the settings taken before browsing; a cancelled browse must leave fields and
        // settings equal to it.
        const Settings before = s.app.settings;
        DataSourceDialogModel dialog(s.app, Opener::Designer);

        if (atLogin) {
            s.prompts.dataSources.enqueue(backend.dsn);
            // std::nullopt answers the login prompt as cancelled; the other branch cancels at the
            // chooser instead.
            s.prompts.logins.enqueue(std::nullopt);
        } else {
            s.prompts.dataSources.enqueue(std::nullopt);
        }
        dialog.chooseDataSource();
        QVERIFY(s.prompts.messages.isEmpty());
        QCOMPARE(dialog.txtDbname, before.connectionString);
        QCOMPARE(dialog.lblODBCname, before.dataSourceName);
        QCOMPARE(s.app.settings.dataSourceName, before.dataSourceName);
        QCOMPARE(s.app.settings.connectionString, before.connectionString);
        // Even a cancelled browse leaves the earlier connection closed, so the confirm below must
        // open it again from the unchanged fields.
        QVERIFY(!s.connectionOpen());
        QCOMPARE(dialog.outcome(), Outcome::Open);

        // "実行" connects again.
        dialog.confirm();
        QCOMPARE(dialog.outcome(), Outcome::Connected);
        QVERIFY(s.connectionOpen());
    }

    // odbcOpen selects whether the session has ODBC handles. With them, the unknown DSN yields the
    // driver manager's diagnostic after code -1; without them the code is -2 and the message is
    // only the prefix.
    void browseFailure_data()
    {
        QTest::addColumn<Opener>("opener");
        QTest::addColumn<bool>("odbcOpen");
        QTest::addColumn<QString>("messageStart");
        // Unknown data source: the driver manager's own diagnostic.
        QTest::newRow("error, start-up") << Opener::StartUp << true << QStringLiteral("error-1\rODBCエラー:[unixODBC]");
        QTest::newRow("error, designer") << Opener::Designer << true << QStringLiteral("error-1\rODBCエラー:[unixODBC]");
        // No handles at all: SQL_INVALID_HANDLE, and nothing to report.
        QTest::newRow("invalid handle, start-up") << Opener::StartUp << false << QStringLiteral("error-2\rODBCエラー:");
        QTest::newRow("invalid handle, designer") << Opener::Designer << false << QStringLiteral("error-2\rODBCエラー:");
    }
    void browseFailure()
    {
        QFETCH(Opener, opener);
        QFETCH(bool, odbcOpen);
        QFETCH(QString, messageStart);
        Session s(odbcOpen);
        s.app.settings.dataSourceName = QStringLiteral("前の名前");
        s.app.settings.connectionString = QStringLiteral("DSN=前;");
        DataSourceDialogModel dialog(s.app, opener);
        s.prompts.dataSources.enqueue(kNoSuchSource);

        if (opener == Opener::StartUp) {
            // From start-up a browse failure ends the program, seen here as the ProgramEnded
            // exception, after the one message.
            QVERIFY_THROWS_EXCEPTION(ProgramEnded, dialog.chooseDataSource());
        } else {
            // From the designer the program goes on, so the unsaved design is not lost.
            dialog.chooseDataSource();
            QCOMPARE(dialog.outcome(), Outcome::Open);
        }
        QCOMPARE(s.prompts.messages.size(), 1);
        QVERIFY2(s.prompts.messages[0].startsWith(messageStart), qPrintable(s.prompts.messages[0]));
        // With no handles nothing follows the prefix, so the message must equal it exactly.
        if (!odbcOpen)
            QCOMPARE(s.prompts.messages[0], messageStart);
        // On failure the fields and the stored name keep their earlier values.
        QCOMPARE(dialog.txtDbname, QStringLiteral("DSN=前;"));
        QCOMPARE(dialog.lblODBCname, QStringLiteral("前の名前"));
        QCOMPARE(s.app.settings.dataSourceName, QStringLiteral("前の名前"));
    }

    void csvButton_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chosen") << QStringLiteral("/data/新しい.csv") << QStringLiteral("/data/新しい.csv");
        // An empty string from the file prompt stands for cancel, which keeps the CSV field as it
        // was.
        QTest::newRow("cancelled") << QString() << QStringLiteral("/data/前.csv");
    }
    void csvButton()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        Session s(false);
        s.app.settings.csvFileName = QStringLiteral("/data/前.csv");
        DataSourceDialogModel dialog(s.app, Opener::StartUp);
        // With no connection string, confirm sets a status message; the check below shows
        // chooseCsvFile clears it whether or not a file is chosen.
        dialog.confirm(); // leaves a message to be emptied
        dialog.txtCsvname = QStringLiteral("/data/前.csv");
        s.prompts.files.enqueue(chosen);
        dialog.chooseCsvFile();
        QCOMPARE(dialog.lblMsg, QString());
        QCOMPARE(dialog.txtCsvname, expected);
        QCOMPARE(s.prompts.fileRequests.size(), 1);
        const FileDialogRequest &request = s.prompts.fileRequests[0];
        QCOMPARE(request.title, QStringLiteral("ＣＳＶファイル名の指定"));
        // The file dialog starts from the field's current value.
        QCOMPARE(request.initialPath, QStringLiteral("/data/前.csv"));
        const QList<QPair<QString, QString>> filters = {{QStringLiteral("ＣＳＶファイル(*.csv)"), QStringLiteral("*.csv")},
                                                        {QStringLiteral("全てのファイル(*.*)"), QStringLiteral("*.*")}};
        QCOMPARE(request.filters, filters);
        QCOMPARE(s.app.settings.csvFileName, QStringLiteral("/data/前.csv")); // only "実行" stores it
    }

    void closeButton_data()
    {
        QTest::addColumn<Opener>("opener");
        QTest::addColumn<Outcome>("outcome");
        // Closing from start-up ends the program; from the designer it only closes the dialog.
        QTest::newRow("start-up") << Opener::StartUp << Outcome::EndProgram;
        QTest::newRow("designer") << Opener::Designer << Outcome::Closed;
    }
    void closeButton()
    {
        QFETCH(Opener, opener);
        QFETCH(Outcome, outcome);
        Session s(false);
        s.app.settings.connectionString = QStringLiteral("DSN=x;");
        DataSourceDialogModel dialog(s.app, opener);
        // The typed CSV name is dropped: the settings keep the empty name the session began with.
        dialog.txtCsvname = QStringLiteral("/tmp/typed.csv");
        dialog.close();
        QCOMPARE(dialog.outcome(), outcome);
        QVERIFY(dialog.isClosed());
        QVERIFY(!dialog.loaded());
        QCOMPARE(s.app.settings.connectionString, QStringLiteral("DSN=x;"));
        QCOMPARE(s.app.settings.csvFileName, QString());
        QVERIFY(s.prompts.messages.isEmpty());
    }

    void conditionFileLoadClosesDialog_data() { addBackendRows(); }
    void conditionFileLoadClosesDialog()
    {
        QFETCH(Backend, backend);
        QTemporaryDir folder;
        Settings carried;
        carried.dataSourceName = QStringLiteral("条件の名前");
        carried.connectionString = backend.connectionString;
        // The CSV path lies in the temporary folder, so the loaded name can be compared with
        // carried.csvFileName exactly.
        carried.csvFileName = folder.filePath(QStringLiteral("条件.csv"));
        QueryDesign design;
        design.comment = QStringLiteral("売上");
        // WriteConditionFile returns 0 on success; a.tvd is then the only file the Load window
        // lists.
        QCOMPARE(WriteConditionFile(folder.filePath(QStringLiteral("a.tvd")), design, carried), qint16(0));

        Session s;
        s.app.settings.workFolder = folder.path() + u'/';
        DataSourceDialogModel dialog(s.app, Opener::StartUp);
        // With empty settings, confirm sets a status message, and the check after the load shows
        // loading clears it.
        dialog.confirm(); // leaves a message to be emptied
        s.answerLoginFor(backend); // the file keeps no password
        dialog.loadDesign([&] {
            ConditionFileDialogModel window(s.app, Purpose::Load);
            [&] {
                // Checks run inside a void lambda because QVERIFY and QCOMPARE return on failure,
                // which the value-returning outer lambda cannot do.
                QCOMPARE(window.listed.size(), 1);
                window.pickFile(0);
                window.confirm();
                QVERIFY2(window.closed, qPrintable(window.lblMsg));
            }();
            return window.loaded();
        });
        QCOMPARE(dialog.outcome(), Outcome::Loaded);
        QCOMPARE(dialog.lblMsg, QString());
        QVERIFY(dialog.loaded());
        QCOMPARE(dialog.loaded()->design.comment, QStringLiteral("売上"));
        // The CSV name from the file was accepted, so csvNameRefused is false.
        QVERIFY(!dialog.loaded()->csvNameRefused);
        // The data source name, CSV name and design all come from the file, and its connection is
        // open (connected is 1).
        QCOMPARE(s.app.settings.dataSourceName, QStringLiteral("条件の名前"));
        QCOMPARE(s.app.settings.csvFileName, carried.csvFileName);
        QCOMPARE(s.app.odbc.connected, qint16(1));
        QCOMPARE(s.app.design.comment, QStringLiteral("売上"));
    }

    void conditionFileWindowClosedKeepsDialogOpen()
    {
        // Uses only the first backend, with no data rows; its string is what the final confirm
        // connects with.
        const QList<Backend> backends = testBackends();
        if (backends.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        const Backend backend = backends.first();
        QTemporaryDir folder;
        Settings carried;
        carried.dataSourceName = QStringLiteral("条件の名前");
        // The file names the unknown source, so the Load window's confirm fails and the window
        // stays open until closed.
        carried.connectionString = QStringLiteral("DSN=%1;").arg(kNoSuchSource);
        carried.csvFileName = QStringLiteral("/tmp/条件.csv");
        QCOMPARE(WriteConditionFile(folder.filePath(QStringLiteral("a.tvd")), QueryDesign(), carried), qint16(0));

        Session s;
        s.app.settings.workFolder = folder.path() + u'/';
        s.app.settings.dataSourceName = QStringLiteral("前の名前");
        // These settings are what the dialog must still show after the window closes without
        // loading.
        s.app.settings.connectionString = backend.connectionString;
        s.app.settings.csvFileName = QStringLiteral("/tmp/前.csv");
        DataSourceDialogModel dialog(s.app, Opener::Designer);
        dialog.loadDesign([&] {
            ConditionFileDialogModel window(s.app, Purpose::Load);
            window.pickFile(0);
            window.confirm(); // the file's data source does not exist
            [&] { QVERIFY(!window.closed); }();
            // Closing the window leaves loaded() empty, so the dialog stays Open with its fields
            // as they were.
            window.close();
            [&] { QCOMPARE(window.outcome(), ConditionFileDialogModel::Outcome::Closed); }();
            return window.loaded();
        });
        QVERIFY(!dialog.loaded());
        QCOMPARE(dialog.outcome(), Outcome::Open);
        QCOMPARE(dialog.lblODBCname, QStringLiteral("前の名前"));
        QCOMPARE(dialog.txtDbname, backend.connectionString);
        QCOMPARE(dialog.txtCsvname, QStringLiteral("/tmp/前.csv"));

        // "実行" writes the fields back into the settings and connects with them.
        dialog.confirm();
        QCOMPARE(dialog.outcome(), Outcome::Connected);
        QCOMPARE(s.app.settings.csvFileName, QStringLiteral("/tmp/前.csv"));
        QCOMPARE(connection_string::value(s.app.settings.connectionString, QStringLiteral("DSN")), std::optional<QString>(backend.dsn));
    }

    // The user closed the window while a connect waited on the server: no
    // message, and the dialog ends as "閉じる" does.
    void givenUpWaitIsTheCloseButton_data()
    {
        QTest::addColumn<Opener>("opener");
        // browse picks chooseDataSource; otherwise confirm starts the connect.
        QTest::addColumn<bool>("browse");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("実行, start-up") << Opener::StartUp << false << Outcome::EndProgram;
        QTest::newRow("実行, designer") << Opener::Designer << false << Outcome::Closed;
        QTest::newRow("..., start-up") << Opener::StartUp << true << Outcome::EndProgram;
        QTest::newRow("..., designer") << Opener::Designer << true << Outcome::Closed;
    }
    void givenUpWaitIsTheCloseButton()
    {
        QFETCH(Opener, opener);
        QFETCH(bool, browse);
        QFETCH(Outcome, outcome);
        Session s;
        s.app.settings.connectionString = QStringLiteral("DSN=%1;").arg(kNoSuchSource);
        s.app.settings.csvFileName = QStringLiteral("/tmp/a.csv");
        int waits = 0;
        // The third argument replaces the wait for slow work. Returning false reports the wait as
        // given up, and the work passed in is never run, so nothing connects and connected stays
        // 0. waits shows each action waits exactly once.
        DataSourceDialogModel dialog(s.app, opener, [&](const std::function<void()> &) {
            ++waits;
            return false;
        });
        // The chooser answer is queued in every row; only the browse rows use it.
        s.prompts.dataSources.enqueue(kNoSuchSource);
        if (browse)
            dialog.chooseDataSource();
        else
            dialog.confirm();
        QCOMPARE(waits, 1);
        QCOMPARE(dialog.outcome(), outcome);
        QCOMPARE(dialog.lblMsg, QString());
        QVERIFY(s.prompts.messages.isEmpty());
        QCOMPARE(s.app.odbc.connected, qint16(0));
    }

    void csvNameKeys()
    {
        Session s(false);
        DataSourceDialogModel dialog(s.app, Opener::StartUp);
        // Confirm with empty settings leaves kNeedDataSource in lblMsg; focusRequest is cleared so
        // the next request can be seen on its own.
        dialog.confirm();
        dialog.focusRequest.clear();

        // 13 is the carriage-return code of the Enter key. The filter sets it to 0, asks for focus
        // on cmdGo and keeps the status text. Other keys, such as 'a' below, pass unchanged and
        // clear the status line.
        int enter = 13;
        dialog.filterCsvNameKey(enter);
        QCOMPARE(enter, 0);
        QCOMPARE(dialog.focusRequest, QStringLiteral("cmdGo"));
        QCOMPARE(dialog.lblMsg, kNeedDataSource); // Enter leaves the status line

        int letter = 'a';
        dialog.filterCsvNameKey(letter);
        QCOMPARE(letter, int('a'));
        QCOMPARE(dialog.lblMsg, QString());
    }

    // The name is taken only when the string starts with upper-case "DSN=" and its first semicolon
    // is at index 4 or later. "DSN=売上;..." gives 売上. "DSN=;DRIVER=d;" has its semicolon at index 4
    // and gives an empty name. Every other row gets the fallback 前: a missing semicolon, an early
    // one, no DSN key, lower case, or an empty string.
    void dataSourceNameOf_data()
    {
        QTest::addColumn<QString>("completed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("data source") << "DSN=売上;DATABASE=x;UID=u;" << "売上";
        QTest::newRow("no semicolon") << "DSN=売上" << "前";
        QTest::newRow("semicolon before the fifth") << "A;DSN=x;" << "前";
        QTest::newRow("semicolon at the fifth") << "DSN=;DRIVER=d;" << "";
        QTest::newRow("no DSN=") << "DRIVER=d;DATABASE=x;" << "前";
        QTest::newRow("lower case") << "dsn=x;" << "前";
        QTest::newRow("empty") << "" << "前";
    }
    void dataSourceNameOf()
    {
        QFETCH(QString, completed);
        QFETCH(QString, expected);
        QCOMPARE(::dataSourceNameOf(completed, QStringLiteral("前")), expected);
    }
};

QTEST_GUILESS_MAIN(TestDataSourceDialogModel)
#include "test_data_source_dialog_model.moc"

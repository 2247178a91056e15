/*
 * Checks the Qt-backed prompts: the yes/no/cancel message box, the data source list, the file
 * dialog and the ODBC login dialog. Each test arms whenShown with a callback before calling the
 * prompt method. The method blocks until the window closes, and the callback inspects the window,
 * fills it in and closes it. The prompts' return value is then compared with what the callback
 * chose.
 */
#include "ui/qt_prompts.h"
#include "ui/window_helpers.h"

#include "core/session_connect.h"
#include "db/odbc_session.h"
#include "support/backends.h"
#include "support/modal.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTest>

class TestQtPrompts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every test, so each window below is built with the Japanese interface.
    void initTestCase() { ui::useJapaneseInterface(); }

    // Qt's own buttons speak Japanese too.
    void questionButtons()
    {
        QtPrompts prompts(QStringLiteral("Torvel for ODBC"));
        QStringList buttons;
        QString text;
        whenShown<QMessageBox>([&](QMessageBox *box) {
            text = box->text();
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            // Clicking No must come back from askYesNoCancel as Answer::No, not as Cancel.
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(prompts.askYesNoCancel(QStringLiteral("終了時に内容を保存しますか？")), Answer::No);
        QCOMPARE(text, QStringLiteral("終了時に内容を保存しますか？"));
        QCOMPARE(buttons.size(), 3);
        // Only the presence of はい and キャンセル among the three buttons is checked, in any order.
        QVERIFY2(buttons.join(u'|').contains(QStringLiteral("はい")), qPrintable(buttons.join(u'|')));
        QVERIFY2(buttons.join(u'|').contains(QStringLiteral("キャンセル")), qPrintable(buttons.join(u'|')));
    }

    // The file dialog starts in the folder of the path it is given, lists
    // the filters by their descriptions, and hands back the path typed.
    // The list of data sources opens on the one in use, not on the first.
    void dataSourceListSelectsTheOneInUse()
    {
        QtPrompts prompts(QStringLiteral("Torvel for ODBC"));
        QString current;
        whenShown<QDialog>([&](QDialog *dialog) {
            auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("lstDataSource"));
            QVERIFY(list && list->currentItem());
            current = list->currentItem()->text(0);
            // Accepting without touching the list returns whatever entry was current when the list
            // opened.
            dialog->accept();
        });
        // Only Demo sets the fourth field. It, rather than the first entry Alpha, must be the
        // current item, and its name is what comes back.
        const std::optional<QString> chosen = prompts.chooseDataSource(
            {DataSourceInfo{QStringLiteral("Alpha"), QStringLiteral("SQLite3"), false},
             DataSourceInfo{QStringLiteral("Demo"), QStringLiteral("SQLite3"), false, true},
             DataSourceInfo{QStringLiteral("Zeta"), QStringLiteral("PostgreSQL"), true}});
        QCOMPARE(current, QStringLiteral("Demo"));
        QCOMPARE(chosen, std::optional<QString>(QStringLiteral("Demo")));
    }

    void fileDialog()
    {
        QTemporaryDir dir;
        QtPrompts prompts(QStringLiteral("Torvel for ODBC"));
        FileDialogRequest request;
        request.title = QStringLiteral("ＣＳＶファイル");
        request.filters = {{QStringLiteral("ＣＳＶファイル(*.csv)"), QStringLiteral("*.csv")},
                           {QStringLiteral("全てのファイル(*.*)"), QStringLiteral("*.*")}};
        // The file does not exist, yet the dialog must open in its folder.
        request.initialPath = dir.filePath(QStringLiteral("売上.csv"));
        QStringList shownFilters;
        QString folder;
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            folder = dialog->directory().absolutePath();
            // fileTypeCombo and fileNameEdit are the child names in Qt's own file dialog widget.
            // If the combo is missing, the filter list stays empty and the comparison below fails.
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; types && i < types->count(); ++i)
                shownFilters << types->itemText(i);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            name->setText(QStringLiteral("新しい.csv"));
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept takes the typed name
        });
        const QString chosen = prompts.chooseFile(request);
        QCOMPARE(folder, dir.path());
        QCOMPARE(shownFilters, QStringList({QStringLiteral("ＣＳＶファイル(*.csv)"), QStringLiteral("全てのファイル(*.*)")}));
        QCOMPARE(chosen, dir.filePath(QStringLiteral("新しい.csv")));

        // Cancelling the dialog yields an empty path.
        whenShown<QFileDialog>([](QFileDialog *dialog) { static_cast<QDialog *>(dialog)->reject(); });
        QVERIFY(prompts.chooseFile(request).isEmpty());
    }

    // The login dialog names where the password goes, from the data
    // source's entry, and shows the driver's text as text, never as markup.
    void loginNamesWhereThePasswordGoes_data()
    {
        QTest::addColumn<QString>("backendName");
        QTest::addColumn<QString>("portVariable");
        // Each row pairs a backend with the environment variable that holds its server's port.
        QTest::newRow("postgresql") << "postgresql" << "TORVEL_TEST_PG_PORT";
        QTest::newRow("mariadb") << "mariadb" << "TORVEL_TEST_MARIA_PORT";
    }
    void loginNamesWhereThePasswordGoes()
    {
        QFETCH(QString, backendName);
        QFETCH(QString, portVariable);
        const std::optional<Backend> backend = testBackend(backendName);
        if (!backend)
            QSKIP(qPrintable(noBackendsMessage()));
        QtPrompts prompts(QStringLiteral("Torvel for ODBC"));
        OdbcSession session;
        // Odbc_Open prepares the session before Odbc_Connect can be called.
        Odbc_Open(session, prompts);
        QString destination;
        Qt::TextFormat reasonFormat = Qt::AutoText;
        whenShown<QDialog>([&](QDialog *dialog) {
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("lblDestination")))
                destination = label->text();
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("lblReason")))
                reasonFormat = label->textFormat();
            dialog->findChild<QLineEdit *>(QStringLiteral("txtUser"))->setText(backend->user);
            dialog->findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(backend->password);
            dialog->accept();
        });
        // Only the DSN is given, so the user and password come from the dialog, filled in by the
        // callback.
        QString connection = QStringLiteral("DSN=%1;").arg(backend->dsn);
        QCOMPARE(Odbc_Connect(session, prompts, connection), qint16(0));
        // The destination shown is the host and port from the data source's entry, here the local
        // test server's port.
        QCOMPARE(destination, QStringLiteral("127.0.0.1:") + qEnvironmentVariable(qPrintable(portVariable)));
        // Plain text, so any markup in the driver's message is shown as written.
        QCOMPARE(reasonFormat, Qt::PlainText);
        // Closes the connection opened by the successful connect.
        session.Odbc_Close();
    }
};

QTEST_MAIN(TestQtPrompts)
#include "test_qt_prompts.moc"

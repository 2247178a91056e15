/*
 * Runs the whole program against a real database: a settings file written into a temporary folder,
 * start-up through the data source dialog, the designer, and the CSV file and converter window it
 * leads to. Every modal window is handled by pressWhenShown, which must be armed before the call
 * that opens the window, because that call blocks in the window's own event loop until it closes.
 * ScriptedPrompts stands in for message boxes: answers queued on it are used in order, and any
 * messages shown are collected for checking. Each test builds its own Program on its own folder.
 */
#include "app/program.h"
#include "common/codec.h"
#include "ui/designer_window.h"
#include "support/backends.h"
#include "support/csv_reader.h"
#include "support/scripted_prompts.h"
#include "support/silent_listener.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Presses a button of the modal window with that object name once it is up.
void pressWhenShown(const QString &window, const QString &button, std::function<void(QWidget *)> before = {})
{
    // Polls every 50 ms for the active modal window. The timer fires inside the event loop of
    // whatever modal call is running, so the click happens while that call still blocks.
    QTimer::singleShot(50, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != window) {
            // Not the wanted window yet, or none at all: schedule another try. Each try returns
            // before the next one fires, so the stack does not grow. If the window never appears,
            // it keeps polling for the rest of the run.
            pressWhenShown(window, button, before);
            return;
        }
        // Runs before the click, so the callback can read what the window shows or fill in its
        // boxes while it is still open.
        if (before)
            before(modal);
        QTest::mouseClick(modal->findChild<QPushButton *>(button), Qt::LeftButton);
    });
}

// Encodes the text as CP932 before writing, so the full-width section and key names reach the file
// as CP932 bytes. Also used to write the converter script, whose ASCII text is unchanged by that
// encoding. qFatal ends the whole test run if the file cannot be created.
void writeIni(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(codec::toCp932(text));
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // From the settings file through the data source dialog and the designer
    // to a checked CSV file, with the real progress and statement windows.
    void fromStartUpToCsv()
    {
        REQUIRE_BACKEND("sqlite");
        QTemporaryDir folder;
        const QString csv = folder.filePath(QStringLiteral("out.csv"));
        // The settings give no CSV file name, which is why the dialog's box must come up empty.
        // ＳＱＬ表示=ON makes the statement window (frmSQLEdit) appear before the run.
        writeIni(folder.filePath(QStringLiteral("torvelo.ini")),
                 QStringLiteral("[環境設定]\r\nデータソース名=%1\r\nＯＤＢＣ文字列=%2\r\nＳＱＬ表示=ON\r\nヘッダー表示=ON\r\n")
                     .arg(backend->dsn, backend->connectionString));
        ScriptedPrompts prompts;
        Program program(prompts, folder.path());

        // The dialog shows the settings; the CSV file is still to be named.
        QString shownCsv = QStringLiteral("not shown");
        // Armed before start(), which blocks in the data source dialog. The callback records the
        // box's text, then types the CSV path, and only then is 実行 pressed.
        pressWhenShown(QStringLiteral("frmDBsel"), QStringLiteral("cmdGo"), [&](QWidget *dialog) {
            auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("txtCsvname"));
            shownCsv = box->text();
            QTest::keyClicks(box, csv);
        });
        // start() returns true once the dialog's 実行 has connected. The name typed in the dialog is
        // stored in the settings.
        QVERIFY(program.start());
        QCOMPARE(shownCsv, QString());
        QCOMPARE(program.app().odbc.connected, qint16(1));
        QCOMPARE(program.app().settings.csvFileName, csv);

        program.showDesigner();
        DesignerWindow *designer = program.designer();
        designer->firstActivation();
        QCOMPARE(designer->findChild<QLineEdit *>(QStringLiteral("txtName"))->text(), csv);
        auto *table = designer->findChild<QComboBox *>(QStringLiteral("cmbTable"));
        table->setCurrentIndex(table->findText(QStringLiteral("売上")));
        Q_EMIT table->activated(table->currentIndex());
        QTest::mouseClick(designer->findChild<QPushButton *>(QStringLiteral("cmdSelAll")), Qt::LeftButton);
        auto *column = designer->findChild<QComboBox *>(QStringLiteral("cmbSitem0"));
        column->setCurrentIndex(column->findText(QStringLiteral("伝票番号")));
        Q_EMIT column->activated(column->currentIndex());
        auto *op = designer->findChild<QComboBox *>(QStringLiteral("cmbPtn0"));
        // With 伝票番号 ＜ 3 as the only condition, two rows are selected.
        op->setCurrentIndex(4); // ＜
        Q_EMIT op->activated(4);
        QTest::keyClicks(designer->findChild<QLineEdit *>(QStringLiteral("txtKey10")), QStringLiteral("3"));

        // Armed before cmdSql so that the statement window, opened during the run, is answered
        // with 継続 and the run goes on to write the file.
        pressWhenShown(QStringLiteral("frmSQLEdit"), QStringLiteral("cmdCan")); // 継続
        prompts.answers.enqueue(Answer::No); // the double quote in row 3 is not reached: two rows only
        QTest::mouseClick(designer->findChild<QPushButton *>(QStringLiteral("cmdSql")), Qt::LeftButton);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A header row plus the two data rows. Row 2's second field holds a comma, so it only
        // reads back whole if it was quoted when written.
        const QList<QStringList> rows = readCsv(codec::fromCp932(file.readAll()));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].first(), QStringLiteral("伝票番号"));
        QCOMPARE(rows[2][1], QStringLiteral("みかん, 箱入り"));
        // Nothing reached the message prompts during the run.
        QVERIFY(prompts.messages.isEmpty());

        // "Excel に変換" after the file name was edited: the converter gets the
        // file this run wrote, not the one of the settings.
        const QString edited = folder.filePath(QStringLiteral("edited.csv"));
        auto *name = designer->findChild<QLineEdit *>(QStringLiteral("txtName"));
        name->selectAll();
        QTest::keyClicks(name, edited);
        // Two pollers run side by side, one per window name. The statement window is continued;
        // the converter window (frmProp) has its CSV box read, then is cancelled.
        pressWhenShown(QStringLiteral("frmSQLEdit"), QStringLiteral("cmdCan"));
        QString converted;
        pressWhenShown(QStringLiteral("frmProp"), QStringLiteral("cmdCan"), [&](QWidget *dialog) {
            converted = dialog->findChild<QLineEdit *>(QStringLiteral("txtCsvFile"))->text();
        });
        QTest::mouseClick(designer->findChild<QPushButton *>(QStringLiteral("cmdCnv")), Qt::LeftButton);
        QVERIFY(QFile::exists(edited));
        QCOMPARE(converted, edited);
        // Editing the designer's name box changes the file of this run only. The name stored in
        // the settings stays the one from start-up.
        QCOMPARE(program.app().settings.csvFileName, csv);
    }

    // However the converter window closes, the designer's focus is back on
    // "作成", never on "閉じる", where Enter would ask to quit.
    void focusAfterTheConverter_data()
    {
        // The three ways of closing the converter window, each run as its own case.
        QTest::addColumn<QString>("closedBy");
        QTest::newRow("its close button") << QStringLiteral("button");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("the close box") << QStringLiteral("close box");
    }
    void focusAfterTheConverter()
    {
        QFETCH(QString, closedBy);
        REQUIRE_BACKEND("sqlite");
        QTemporaryDir folder;
        const QString csv = folder.filePath(QStringLiteral("out.csv"));
        // A converter is configured (the window closes before it would run).
        const QString converter = folder.filePath(QStringLiteral("sheetconv"));
        // A script of one shebang line, written as the converter the settings name.
        writeIni(converter, QStringLiteral("#!/bin/sh\n"));
        // ＳＱＬ表示=OFF keeps the statement window away, so frmProp is the only modal window after
        // start-up. The CSV name comes from the settings, so the dialog needs no typing.
        writeIni(folder.filePath(QStringLiteral("torvelo.ini")),
                 QStringLiteral("[環境設定]\r\nデータソース名=%1\r\nＯＤＢＣ文字列=%2\r\nＣＳＶファイル=%3\r\nＳＱＬ表示=OFF\r\n"
                                "[外部連携]\r\nＥｘｃｅｌ連携=%4\r\n")
                     .arg(backend->dsn, backend->connectionString, csv, converter));
        ScriptedPrompts prompts;
        Program program(prompts, folder.path());
        pressWhenShown(QStringLiteral("frmDBsel"), QStringLiteral("cmdGo"));
        QVERIFY(program.start());
        program.showDesigner();
        DesignerWindow *designer = program.designer();
        designer->firstActivation();
        // Makes the designer the active window, so focus checks later compare against a window
        // that really held the keyboard.
        QApplication::setActiveWindow(designer);
        auto *table = designer->findChild<QComboBox *>(QStringLiteral("cmbTable"));
        table->setCurrentIndex(table->findText(QStringLiteral("売上")));
        Q_EMIT table->activated(table->currentIndex());
        QTest::mouseClick(designer->findChild<QPushButton *>(QStringLiteral("cmdSelAll")), Qt::LeftButton);
        prompts.answers.enqueue(Answer::No); // the double quote in a value: kept
        auto *convert = designer->findChild<QPushButton *>(QStringLiteral("cmdCnv"));
        QVERIFY(convert->isVisible());

        bool converterShown = false;
        // Captures itself by reference so that it can reschedule itself every 20 ms until frmProp
        // is up.
        std::function<void()> closeConverter = [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QStringLiteral("frmProp")) {
                QTimer::singleShot(20, closeConverter);
                return;
            }
            converterShown = true;
            // Activates the converter window so that the Escape key and the close reach it.
            QApplication::setActiveWindow(modal);
            if (closedBy == QStringLiteral("button"))
                QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("cmdCan")), Qt::LeftButton);
            else if (closedBy == QStringLiteral("escape"))
                QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Escape);
            else
                modal->close();
            // If the window is still open, it is closed with done() first. That lets the blocking
            // keyClick below return, and only then is the failure recorded.
            if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog->isVisible()) {
                dialog->done(QDialog::Rejected);
                QTest::qFail("the converter window stayed open", __FILE__, __LINE__);
            }
        };
        QTimer::singleShot(20, closeConverter);
        convert->setFocus(Qt::OtherFocusReason);
        // Enter on the focused 変換 button starts it. keyClick returns only after the converter
        // window has closed.
        QTest::keyClick(convert, Qt::Key_Return);
        QVERIFY(converterShown);
        QVERIFY(QFile::exists(csv));
        auto *create = designer->findChild<QPushButton *>(QStringLiteral("cmdSql"));
        // Checked twice: first as the designer's own focus widget while it may be inactive, then
        // as the application's focus once the designer is active again.
        QCOMPARE(designer->focusWidget(), create);
        // The window manager gives the designer back the keyboard.
        QApplication::setActiveWindow(designer);
        QCOMPARE(QApplication::focusWidget(), create);
    }

    void closingTheDialogAtStartUpEnds()
    {
        // An empty folder: no settings file exists.
        QTemporaryDir folder;
        ScriptedPrompts prompts;
        Program program(prompts, folder.path());
        pressWhenShown(QStringLiteral("frmDBsel"), QStringLiteral("cmdEnd"));
        // 終了 in the start-up dialog makes start() fail. No settings file gets written, and the
        // login timeout stays at 30.
        QVERIFY(!program.start());
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("torvelo.ini"))));
        QCOMPARE(program.app().odbc.loginTimeoutSeconds, 30);
    }

    // The settings file's ログインタイムアウト bounds the connect of "実行"
    // to a server that never answers; the dialog stays, saying so.
    void loginTimeoutFromTheSettingsFile()
    {
        // The PostgreSQL driver is needed, but the connection goes to the local listener's port
        // rather than to the test server.
        REQUIRE_BACKEND("postgresql");
        SilentListener silent;
        QTemporaryDir folder;
        const QString connection = QStringLiteral("DRIVER=TorvelPostgreSQL;Servername=127.0.0.1;Port=%1;Database=torvel;UID=torvel;PWD=x;")
                                       .arg(silent.port());
        // ログインタイムアウト=1 is the only bound on the connect. Without it the connect would wait on a
        // server that never replies.
        writeIni(folder.filePath(QStringLiteral("torvelo.ini")),
                 QStringLiteral("[環境設定]\r\nＯＤＢＣ文字列=%1\r\nＣＳＶファイル=%2\r\nログインタイムアウト=1\r\n")
                     .arg(connection, folder.filePath(QStringLiteral("out.csv"))));
        ScriptedPrompts prompts;
        Program program(prompts, folder.path());
        QString status;
        // Inside the dialog's loop, 実行 is clicked and its failure runs its course. The status text
        // is read afterwards, and the helper's own click on 終了 then ends start().
        pressWhenShown(QStringLiteral("frmDBsel"), QStringLiteral("cmdEnd"), [&](QWidget *dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdGo")), Qt::LeftButton);
            status = dialog->findChild<QLabel *>(QStringLiteral("lblMsg"))->text();
        });
        QVERIFY(!program.start());
        QCOMPARE(program.app().odbc.loginTimeoutSeconds, 1);
        QCOMPARE(status, QStringLiteral("ＤＢ接続に失敗しました"));
        // The timeout reaches the prompts exactly once, as an ODBC error naming the expired
        // timeout.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].startsWith(QStringLiteral("errorODBCエラー:")) && prompts.messages[0].contains(QStringLiteral("timeout expired")),
                 qPrintable(prompts.messages[0]));
    }
};

QTEST_MAIN(TestProgram)
#include "test_program.moc"

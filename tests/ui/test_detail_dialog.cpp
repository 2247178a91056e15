/*
 * Drives the detail dialog through its modal run against each test backend and checks what it
 * lists and what it hands back. Each test opens a ConnectedApp and registers a callback with
 * whenShown that inspects and clicks the dialog's widgets while it is up. It then calls
 * DetailDialog::run with a source for a table and column, and afterwards checks the return value,
 * the DetailExchange fields and the value box string. The box, passed by reference, keeps its text
 * when nothing is chosen and receives the quoted value otherwise. dateParameter runs the dialog
 * twice with the same exchange, so the second opening follows the first.
 */
#include "db/catalog.h"
#include "designer/detail_exchange.h"
#include "support/connected_app.h"
#include "support/modal.h"
#include "support/widgets.h"
#include "ui/detail_dialog.h"
#include "ui/window_helpers.h"
#include "designer/texts.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Collects every row's text and sorts it, so the comparison does not depend on the order in which
// the backend returned the distinct values.
QStringList itemTexts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    out.sort();
    return out;
}

} // namespace

class TestDetailDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each value on one line, a line break shown as "↵"; NULL and the empty
    // text as marks set apart from values. What a pick gives is the value
    // itself: the break stays, and a mark gives nothing, as before.
    void valuesShowOnOneLine_data()
    {
        // shown is the exact list text looked for, mark whether that row must look like a mark,
        // and box what the value box holds after the row is picked.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QString>("box");
        const QList<Backend> backends = testBackends();
        // With no backend configured there would be no rows, so the test is skipped with the
        // reason instead of passing with nothing run.
        if (backends.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        for (const Backend &b : backends) {
            // Both line-ending rows show the break as one ↵, but the box gets the stored value
            // quoted with its own ending inside, for example '一行目\r\n二行目CRLF' for the CR LF row.
            QTest::addRow("%s, LF", qPrintable(b.name)) << b << QStringLiteral("一行目↵二行目LF") << false
                                                        << QStringLiteral("'一行目\n二行目LF'");
            QTest::addRow("%s, CR LF", qPrintable(b.name)) << b << QStringLiteral("一行目↵二行目CRLF") << false
                                                           << QStringLiteral("'一行目\r\n二行目CRLF'");
            // Picking a mark leaves the box at "before", the text it held going in.
            QTest::addRow("%s, NULL", qPrintable(b.name)) << b << QStringLiteral("［NULL］") << true << QStringLiteral("before");
            QTest::addRow("%s, empty text", qPrintable(b.name)) << b << QStringLiteral("［空文字］") << true
                                                                << QStringLiteral("before");
        }
    }
    void valuesShowOnOneLine()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, shown);
        QFETCH(bool, mark);
        QFETCH(QString, box);
        ConnectedApp db(backend);
        DetailExchange exchange;
        // value starts as "before", so the mark rows can show that a pick of NULL or empty text
        // writes nothing into it.
        QString value = QStringLiteral("before");
        QStringList listed;
        bool markedAsMark = false;
        // Every listed line is recorded before the search, so the one-line checks after run still
        // cover the list when the expected row is missing.
        whenShown<DetailDialog>([&](DetailDialog *dialog) {
            auto *list = child<QListWidget>(dialog, "lstData");
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            const QList<QListWidgetItem *> found = list->findItems(shown, Qt::MatchExactly);
            // Returning without a click leaves markedAsMark false and the box unchanged; the
            // contains check after run then prints the whole list joined with |.
            if (found.size() != 1)
                return;
            // A mark is told apart from a value that happens to read the same only by its look:
            // italic text in gray.
            markedAsMark = found.first()->font().italic() && found.first()->foreground().color() == Qt::gray;
            // With true the click picks the row and the dialog closes, as pickByDoubleClick
            // checks; without it, as in nothingChosen, the row is only selected.
            clickItem(list, list->row(found.first()), true);
        });
        // The checks below read what the callback stored, so they rely on run returning only after
        // the dialog has been shown and closed.
        DetailDialog::run(db.app, exchange, sourceFor(db.app.odbc, QStringLiteral("売上"), QStringLiteral("備考")), value);
        QVERIFY2(listed.contains(shown), qPrintable(listed.join(u'|')));
        for (const QString &line : std::as_const(listed))
            QVERIFY2(!line.contains(u'\n') && !line.contains(u'\r') && !line.trimmed().isEmpty(), qPrintable(line));
        QCOMPARE(markedAsMark, mark);
        QCOMPARE(value, box);
    }

    // A text column: its distinct values listed; a double click hands the value back quoted.
    void pickByDoubleClick_data() { addBackendRows(); }
    void pickByDoubleClick()
    {
        QFETCH(Backend, backend);
        ConnectedApp db(backend);
        DetailExchange exchange;
        QString box = QStringLiteral("before");
        whenShown<DetailDialog>([](DetailDialog *dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("frmDetail"));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("項目内容詳細"));
            // Equal minimum and maximum sizes make the dialog fixed-size; with no close button,
            // the buttons and a pick are the only ways out.
            QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
            QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
            auto *list = child<QListWidget>(dialog, "lstData");
            // The expected values include a comma, double quotes, a wave dash and a circled digit,
            // each kept intact, plus the NULL mark; the literal is already in code-point order to
            // match the sort in itemTexts.
            QCOMPARE(itemTexts(list), QStringList({"ABC商品", "ぶどう", "みかん, 箱入り", "りんご", "メロン",
                                               "波ダッシュ～と丸数字①", "特選\"極\"茶", "［NULL］"}));
            // In list mode, optSel0, only the list is enabled; the number box and unit list wait
            // for parameter mode.
            QVERIFY(child<QRadioButton>(dialog, "optSel0")->isChecked());
            QVERIFY(list->isEnabled());
            QVERIFY(!child<QLineEdit>(dialog, "txtNum")->isEnabled());
            QVERIFY(!child<QComboBox>(dialog, "cmbTani")->isEnabled());
            // %%TODAY%% is the preview before any count or unit is chosen.
            QCOMPARE(child<QLabel>(dialog, "lblKekka")->text(), QStringLiteral("%%TODAY%%"));
            // Not a date column: the notation and extraction options take no part.
            QVERIFY(!child<QGroupBox>(dialog, "frameDate")->isEnabled());
            QVERIFY(!child<QGroupBox>(dialog, "frameDetail")->isEnabled());
            // These options keep their default checks even while their group boxes are disabled.
            QVERIFY(child<QRadioButton>(dialog, "optODBC")->isChecked());
            QVERIFY(child<QRadioButton>(dialog, "optDate")->isChecked());
            const QList<QListWidgetItem *> found = list->findItems(QStringLiteral("特選\"極\"茶"), Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            clickItem(list, list->row(found.first()), true);
            // The picking click alone closes the dialog; no button is pressed.
            QVERIFY(!dialog->isVisible());
        });
        QVERIFY(DetailDialog::run(db.app, exchange, sourceFor(db.app.odbc, QStringLiteral("売上"), QStringLiteral("商品名")),
                                  box));
        // resultText holds the raw value, while the box gets it wrapped in single quotes with the
        // inner double quotes left as they are.
        QCOMPARE(exchange.resultText, QStringLiteral("特選\"極\"茶"));
        QCOMPARE(box, QStringLiteral("'特選\"極\"茶'"));
        // A listing that succeeds shows no prompt.
        QVERIFY(db.prompts.messages.isEmpty());
    }

    // Nothing chosen: the value box keeps its text.
    void nothingChosen_data()
    {
        QTest::addColumn<QString>("pick");   // the entry clicked first, if any
        QTest::addColumn<QString>("button"); // then pressed
        QTest::newRow("了解 with no entry picked") << QString() << "cmdOk";
        QTest::newRow("閉じる after a pick") << "りんご" << "cmdCan";
        // The NULL mark is a listed row like any other, yet picking it and pressing 了解 still
        // counts as nothing chosen.
        QTest::newRow("the NULL entry") << texts::nullMark() << "cmdOk";
    }
    void nothingChosen()
    {
        QFETCH(QString, pick);
        QFETCH(QString, button);
        REQUIRE_ANY_BACKEND();
        ConnectedApp db(*backend);
        DetailExchange exchange;
        QString box = QStringLiteral("kept");
        whenShown<DetailDialog>([&](DetailDialog *dialog) {
            auto *list = child<QListWidget>(dialog, "lstData");
            // A null pick, as QString() gives in the first row, means no row is clicked before the
            // button.
            if (!pick.isNull()) {
                const QList<QListWidgetItem *> found = list->findItems(pick, Qt::MatchExactly);
                QCOMPARE(found.size(), 1);
                clickItem(list, list->row(found.first()));
                // A plain click only moves the model's selected index; the dialog stays open until
                // a button is pressed.
                QCOMPARE(dialog->model().lstDataIndex(), list->row(found.first()));
            }
            QTest::mouseClick(child<QPushButton>(dialog, qPrintable(button)), Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
        });
        // run returns false in all three rows, and the box still reads "kept".
        QVERIFY(!DetailDialog::run(db.app, exchange, sourceFor(db.app.odbc, QStringLiteral("売上"), QStringLiteral("商品名")),
                                   box));
        QCOMPARE(box, QStringLiteral("kept"));
    }

    // Parameter mode on a date column: number and unit build the preview,
    // "了解" hands it back in the chosen notation.
    void dateParameter()
    {
        REQUIRE_ANY_BACKEND();
        ConnectedApp db(*backend);
        DetailExchange exchange;
        QString box = QStringLiteral("before");
        whenShown<DetailDialog>([](DetailDialog *dialog) {
            auto *list = child<QListWidget>(dialog, "lstData");
            auto *number = child<QLineEdit>(dialog, "txtNum");
            auto *unit = child<QComboBox>(dialog, "cmbTani");
            auto *preview = child<QLabel>(dialog, "lblKekka");
            QVERIFY(child<QGroupBox>(dialog, "frameDate")->isEnabled());
            QVERIFY(child<QGroupBox>(dialog, "frameDetail")->isEnabled());
            QVERIFY(child<QRadioButton>(dialog, "optODBC")->isChecked());
            QVERIFY(child<QRadioButton>(dialog, "optDate")->isChecked());
            QCOMPARE(unit->count(), 7);
            QCOMPARE(unit->currentText(), QStringLiteral("当日"));

            // optSel1 switches to parameter mode: the list is disabled and the number box and unit
            // list take over.
            QTest::mouseClick(child<QRadioButton>(dialog, "optSel1"), Qt::LeftButton);
            QVERIFY(!list->isEnabled() && number->isEnabled() && unit->isEnabled());

            number->setFocus();
            QTRY_VERIFY(number->hasFocus());
            // The focused number box is painted ui::kFocusYellow and turns white again once the
            // focus leaves, as checked further down.
            QCOMPARE(number->palette().color(QPalette::Base), ui::kFocusYellow);
            QCOMPARE(number->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            // A count of digits only, without the input method; a full-width
            // digit committed anyway is its digit, and the count stops at four.
            QVERIFY(!number->testAttribute(Qt::WA_InputMethodEnabled));
            // Of "1x-" only the 1 is kept; the letter and the minus sign are dropped.
            QTest::keyClicks(number, QStringLiteral("1x-"));
            QCOMPARE(number->text(), QStringLiteral("1"));
            // Return does not accept the dialog, and the preview stays %%TODAY%% because the unit
            // is still 当日.
            QTest::keyClick(number, Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            QCOMPARE(preview->text(), QStringLiteral("%%TODAY%%"));
            number->clear();
            // A commit is sent straight to the box although it has input methods turned off; the
            // full-width １２ arrives as 12.
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("１２"));
            QApplication::sendEvent(number, &commit);
            QCOMPARE(number->text(), QStringLiteral("12"));
            // Typing 345 after 12 stops at four digits, giving 1234.
            QTest::keyClicks(number, QStringLiteral("345"));
            QCOMPARE(number->text(), QStringLiteral("1234"));
            // Two backspaces take 1234 back to 12; two steps down the unit list reach 日後, so the
            // preview becomes %%TODAY+12D%%.
            QTest::keyClick(number, Qt::Key_Backspace);
            QTest::keyClick(number, Qt::Key_Backspace);
            QTest::keyClick(unit, Qt::Key_Down);
            QTest::keyClick(unit, Qt::Key_Down);
            QCOMPARE(unit->currentText(), QStringLiteral("日後"));
            QCOMPARE(preview->text(), QStringLiteral("%%TODAY+12D%%"));
            unit->setFocus();
            // QTRY_COMPARE polls, because the palette changes only once the focus change has been
            // processed.
            QTRY_COMPARE(number->palette().color(QPalette::Base), QColor(Qt::white));

            // Back and forth: the list takes over again, the parameter controls rest.
            QTest::mouseClick(child<QRadioButton>(dialog, "optSel0"), Qt::LeftButton);
            QVERIFY(list->isEnabled() && !number->isEnabled() && !unit->isEnabled());
            // Ending in parameter mode makes 了解 return the parameter rather than a list entry.
            QTest::mouseClick(child<QRadioButton>(dialog, "optSel1"), Qt::LeftButton);

            // Choosing ACCESS unchecks ODBC, as the two notation buttons exclude each other.
            QTest::mouseClick(child<QRadioButton>(dialog, "optAccess"), Qt::LeftButton);
            QVERIFY(!child<QRadioButton>(dialog, "optODBC")->isChecked());
            QTest::mouseClick(child<QPushButton>(dialog, "cmdOk"), Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
        });
        QVERIFY(DetailDialog::run(db.app, exchange, sourceFor(db.app.odbc, QStringLiteral("売上"), QStringLiteral("日付")), box));
        // Besides the text, the exchange keeps the extraction and notation choices; in the ACCESS
        // notation the box wraps the parameter in # marks.
        QCOMPARE(exchange.resultText, QStringLiteral("%%TODAY+12D%%"));
        QCOMPARE(exchange.extractMode, qint16(-1));
        QVERIFY(!exchange.odbcNotation);
        QCOMPARE(box, QStringLiteral("#%%TODAY+12D%%#"));

        // The next opening for a date column starts from those choices: ACCESS, and "時刻" after a parameter.
        whenShown<DetailDialog>([](DetailDialog *dialog) {
            // The same exchange object is passed to this second run.
            QVERIFY(child<QRadioButton>(dialog, "optAccess")->isChecked());
            QVERIFY(child<QRadioButton>(dialog, "optTime")->isChecked());
            // The mode itself does not carry over: the second opening starts in list mode again.
            QVERIFY(child<QRadioButton>(dialog, "optSel0")->isChecked());
            QTest::mouseClick(child<QPushButton>(dialog, "cmdCan"), Qt::LeftButton);
        });
        // Cancelling returns false and leaves the box as the first run set it.
        QVERIFY(!DetailDialog::run(db.app, exchange, sourceFor(db.app.odbc, QStringLiteral("売上"), QStringLiteral("日付")), box));
        QCOMPARE(box, QStringLiteral("#%%TODAY+12D%%#"));
    }

    // A refused value statement: the message, an empty list, and every control usable.
    void refusedStatement()
    {
        REQUIRE_ANY_BACKEND();
        ConnectedApp db(*backend);
        DetailExchange exchange;
        DetailSource source = sourceFor(db.app.odbc, QStringLiteral("売上"), QStringLiteral("数量"));
        // Pointing the source at a column the table lacks makes the value statement fail.
        source.columnName = QStringLiteral("no_such_column");
        // prepareDetail still returns true; the failure shows up as one prompt message, already
        // recorded by the time the dialog appears.
        QVERIFY(prepareDetail(exchange, source, db.prompts));
        whenShown<DetailDialog>([&db](DetailDialog *dialog) {
            QCOMPARE(db.prompts.messages.size(), 1);
            // Only the message's opening title and the \r after it are checked.
            QVERIFY(db.prompts.messages[0].startsWith(QStringLiteral("SQL TABLE Get Memory Error(No.1)\r")));
            QCOMPARE(child<QListWidget>(dialog, "lstData")->count(), 0);
            // With nothing listed, the list and both parameter controls are all enabled at once,
            // unlike the one-mode-at-a-time state of the other tests.
            QVERIFY(child<QListWidget>(dialog, "lstData")->isEnabled());
            QVERIFY(child<QLineEdit>(dialog, "txtNum")->isEnabled());
            QVERIFY(child<QComboBox>(dialog, "cmbTani")->isEnabled());
            QTest::mouseClick(child<QPushButton>(dialog, "cmdCan"), Qt::LeftButton);
        });
        // run is called here without a source or a box, after prepareDetail has been given both
        // the exchange and the source.
        QVERIFY(!DetailDialog::run(db.app, exchange));
    }
};

// QTEST_MAIN supplies main and creates the application object the widgets need.
QTEST_MAIN(TestDetailDialog)
#include "test_detail_dialog.moc"

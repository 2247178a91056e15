/*
 * Drives the aggregate dialog through its real controls, as a user would: clicks on list rows and
 * buttons, arrow keys on the aggregate combo box, and input-method commits for the alias. The
 * helpers turn "text/code" strings into entry lists and back, so each expectation fits on one
 * line. The first two tests go through the modal AggregateDialog::run, so their checks run from a
 * zero-delay timer that finds the dialog as the active modal widget. The other tests build the
 * dialog directly and show it. Each test has its own ScriptedPrompts and AppState.
 */
#include "core/app_state.h"
#include "support/scripted_prompts.h"
#include "support/widgets.h"
#include "ui/aggregate_dialog.h"
#include "ui/window_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The refusal texts that lblMsg must show, compared exactly by refusals.
const QString kChar = QStringLiteral("テキスト(CHAR)型の為、算術計算は行えません");
const QString kVchar = QStringLiteral("テキスト(VCHAR)型の為、算術計算は行えません");
const QString kNoAlias = QStringLiteral("別名を指定してください");
const QString kSeparatorInAlias = QStringLiteral("別名に「:」「<」「>」や制御文字は使用できません");

// The order of cmbExtend's items, used as combo indexes: None is index 0, shown as "(なし)", and Sum
// is index 1, shown as "合計".
enum Kind { None = 0, Sum, Count, Average, Maximum, Minimum };

// "text/code" pairs, for short expectations.
EntryList entries(const QStringList &described)
{
    // Splits at the last slash, so "MEMO/-1" gives text "MEMO" and code -1; every entry starts
    // unselected.
    EntryList list;
    for (const QString &d : described) {
        const qsizetype slash = d.lastIndexOf(u'/');
        list.append({d.left(slash), d.mid(slash + 1).toShort(), false});
    }
    return list;
}

// The inverse of entries(), so a list can be compared with the strings it was built from.
QStringList described(const EntryList &list)
{
    QStringList out;
    for (const ListEntry &e : list)
        out << e.text + u'/' + QString::number(e.typeCode);
    return out;
}

// What a list widget shows, with the type code each item carries.
QStringList described(const QListWidget *list)
{
    // The code is read back from Qt::UserRole as a string, so "PRICE" carrying 3 reads "PRICE/3".
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text() + u'/' + list->item(i)->data(Qt::UserRole).toString();
    return out;
}

// The alias as an input method commits it: Japanese text does not come from single key presses.
void typeAlias(QLineEdit *edit, const QString &text)
{
    // Clears the field first, so an empty text leaves it empty; the "no alias" refusal relies on
    // that.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    if (text.isEmpty())
        return;
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

// An aggregate chosen with the keyboard, as the user picks from the closed list.
void chooseAggregate(QComboBox *combo, int index)
{
    // Each key press moves one step, so from index -1 the first Down reaches 0 (None) and the next
    // reaches Sum; the loops stop when the index matches.
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

// The share of the control's drawn pixels in the focus yellow (the style may
// shade it a little).
double yellowShare(QWidget *control)
{
    // Counts pixels with high red and green and low blue, which still holds when the style shades
    // the yellow slightly.
    const QImage image = control->grab().toImage();
    qsizetype yellow = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            yellow += c.red() > 200 && c.green() > 200 && c.blue() < 100;
        }
    }
    // 60 yellow pixels out of 100 give 0.6; a null grab gives 0 rather than a division by zero.
    return image.isNull() ? 0 : double(yellow) / (double(image.width()) * image.height());
}

} // namespace

// Each slot is one Qt Test case, run in declaration order by QTEST_MAIN.
class TestAggregateDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pick an output entry, choose 合計, type an alias, 登録, 閉じる: the designer's list holds the aggregate.
    void aggregateHandedBack()
    {
        ScriptedPrompts prompts;
        AppState app(prompts);
        EntryList lstSel = entries({"NAME/1", "MEMO/-1"});
        EntryList lstSelected = entries({"CODE/4", "PRICE/3"});
        // The selected flag is set here to show that the dialog ignores it: nothing is selected on
        // opening, and every flag is false after run.
        lstSelected[0].selected = true;
        // A zero-delay timer fires only once run's modal loop is running, so the dialog can be
        // found as the active modal widget.
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<AggregateDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                QTest::qFail("the dialog is not shown", __FILE__, __LINE__);
                return;
            }
            // The checks sit in an inner lambda so that a failing QCOMPARE returns only from it;
            // the code after the lambda still closes the dialog, so run returns.
            [&] {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("拡張機能設定"));
                QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
                QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
                auto *output = child<QListWidget>(dialog, "lstSelected");
                auto *kind = child<QComboBox>(dialog, "cmbExtend");
                auto *alias = child<QLineEdit>(dialog, "txtBetu");
                auto *item = child<QLabel>(dialog, "lblItem");
                QCOMPARE(described(output), QStringList({"CODE/4", "PRICE/3"}));
                QVERIFY(output->selectedItems().isEmpty());
                QCOMPARE(kind->currentIndex(), -1);

                // Row 1 is PRICE; the offered alias is "式" plus the row number counted from 1, so
                // row 1 gives 式2 (and row 3 gives 式4 in movesAndReorder).
                clickItem(output, 1);
                QCOMPARE(item->text(), QStringLiteral("PRICE"));
                QCOMPARE(child<QLabel>(dialog, "lblType")->text(), QStringLiteral("数値(DECIMAL)型"));
                QCOMPARE(kind->currentText(), QStringLiteral("(なし)"));
                QCOMPARE(alias->text(), QStringLiteral("式2"));

                chooseAggregate(kind, Sum);
                QCOMPARE(kind->currentText(), QStringLiteral("合計"));
                alias->setFocus();
                // The alias text gets selected after the focus arrives, so the comparison is
                // retried until it holds.
                QTRY_COMPARE(alias->selectedText(), QStringLiteral("式2"));
                typeAlias(alias, QStringLiteral("売上合計"));
                // The committed text reaches the model at once, without pressing 登録.
                QCOMPARE(dialog->model().txtBetu(), QStringLiteral("売上合計"));
                // Enter applies nothing.
                QTest::keyClick(alias, Qt::Key_Return);
                QCOMPARE(output->item(1)->text(), QStringLiteral("PRICE"));

                // 登録 rewrites the entry as "alias:aggregate<column>" and keeps its type code, here
                // 3; it then clears the item, alias and kind editors.
                click(dialog, "cmdOK");
                QCOMPARE(described(output), QStringList({"CODE/4", "売上合計:合計<PRICE>/3"}));
                QVERIFY(item->text().isEmpty() && alias->text().isEmpty());
                QCOMPARE(kind->currentText(), QStringLiteral("(なし)"));
                QVERIFY(child<QLabel>(dialog, "lblMsg")->text().isEmpty());

                // Clicked again, the entry shows its parts.
                clickItem(output, 1);
                QCOMPARE(alias->text(), QStringLiteral("売上合計"));
                QCOMPARE(kind->currentText(), QStringLiteral("合計"));
                QCOMPARE(item->text(), QStringLiteral("PRICE"));
                click(dialog, "cmdEnd");
            }();
            // Closes the dialog only if a failed check left it open.
            if (dialog->isVisible())
                dialog->done(QDialog::Rejected);
        });
        // Here run returns true after a registered change, and only lstSelected receives it.
        QVERIFY(AggregateDialog::run(app, lstSel, lstSelected));
        QCOMPARE(described(lstSelected), QStringList({"CODE/4", "売上合計:合計<PRICE>/3"}));
        QCOMPARE(described(lstSel), QStringList({"NAME/1", "MEMO/-1"}));
        for (const ListEntry &e : lstSel + lstSelected)
            QVERIFY(!e.selected);
    }

    // Closing without any change: run returns false and both lists stay as given.
    void closingRightAwayChangesNothing()
    {
        ScriptedPrompts prompts;
        AppState app(prompts);
        EntryList lstSel = entries({"NAME/1"});
        EntryList lstSelected = entries({"式1:合計<PRICE>/3", "CODE/4"});
        QTimer::singleShot(0, [] {
            if (QWidget *dialog = QApplication::activeModalWidget())
                click(dialog, "cmdEnd");
        });
        QVERIFY(!AggregateDialog::run(app, lstSel, lstSelected));
        QCOMPARE(described(lstSel), QStringList({"NAME/1"}));
        QCOMPARE(described(lstSelected), QStringList({"式1:合計<PRICE>/3", "CODE/4"}));
    }

    // A refused "登録" shows why in lblMsg and keeps the entry and the edit.
    void refusals_data()
    {
        // Each row gives an output row, an aggregate, an alias and the refusal message expected
        // for that combination.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("alias"); // null: the alias offered
        QTest::addColumn<QString>("message");
        // Row 2 is TITLE/12, which Sum refuses with the VCHAR message; row 3 is NAME/1, which
        // Average refuses with the CHAR message.
        QTest::newRow("sum on varchar") << 2 << int(Sum) << QString() << kVchar;
        QTest::newRow("average on char") << 3 << int(Average) << QString() << kChar;
        // An empty alias clears the offered one, whereas a null alias keeps it.
        QTest::newRow("no alias") << 1 << int(Sum) << "" << kNoAlias;
        QTest::newRow("separator in alias") << 1 << int(Maximum) << "a:b" << kSeparatorInAlias;
    }
    void refusals()
    {
        QFETCH(int, row);
        QFETCH(int, kind);
        QFETCH(QString, alias);
        QFETCH(QString, message);
        ScriptedPrompts prompts;
        AppState app(prompts);
        const QStringList output{"CODE/4", "PRICE/3", "TITLE/12", "NAME/1"};
        // Built directly with no available columns, so the test needs no modal loop.
        AggregateDialog dialog(app, {}, entries(output));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *list = child<QListWidget>(&dialog, "lstSelected");
        auto *msg = child<QLabel>(&dialog, "lblMsg");
        clickItem(list, row);
        chooseAggregate(child<QComboBox>(&dialog, "cmbExtend"), kind);
        if (!alias.isNull())
            typeAlias(child<QLineEdit>(&dialog, "txtBetu"), alias);
        click(&dialog, "cmdOK");
        QCOMPARE(msg->text(), message);
        QCOMPARE(described(list), output);
        // The refused entry stays the one being edited.
        QCOMPARE(child<QLabel>(&dialog, "lblItem")->text(), entries(output).at(row).text);
        // "取消" ends the edit; the message stays until the next "登録".
        click(&dialog, "cmdCancel");
        QVERIFY(child<QLabel>(&dialog, "lblItem")->text().isEmpty());
        QCOMPARE(msg->text(), message);
        // A 登録 with nothing being edited clears the message left by the refusal.
        click(&dialog, "cmdOK");
        QVERIFY(msg->text().isEmpty());
    }

    // Moves between the lists and the reorder, each entry keeping its type code.
    void movesAndReorder()
    {
        ScriptedPrompts prompts;
        AppState app(prompts);
        AggregateDialog dialog(app, entries({"A/4", "B/12", "C/9"}), entries({"式1:合計<P>/3", "Q/4"}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *available = child<QListWidget>(&dialog, "lstSel");
        auto *output = child<QListWidget>(&dialog, "lstSelected");

        // Clicks toggle in lstSel; ">" takes the selected ones in list order.
        clickItem(available, 2);
        // Clicking row 1 twice selects and then unselects it, leaving A and C selected.
        clickItem(available, 0);
        clickItem(available, 1);
        clickItem(available, 1);
        QCOMPARE(available->selectedItems().size(), 2);
        // ">" appends A before C, in list order, even though C was clicked first.
        click(&dialog, "cmdSel");
        QCOMPARE(described(available), QStringList({"B/12"}));
        QCOMPARE(described(output), QStringList({"式1:合計<P>/3", "Q/4", "A/4", "C/9"}));

        // "△" carries the entry up and keeps it selected; the edit ends.
        clickItem(output, 3);
        // Clicking an output row starts an edit of that entry.
        QCOMPARE(child<QLabel>(&dialog, "lblItem")->text(), QStringLiteral("C"));
        click(&dialog, "cmdUp");
        QCOMPARE(described(output), QStringList({"式1:合計<P>/3", "Q/4", "C/9", "A/4"}));
        // The moved entry stays selected at its new row 2.
        QCOMPARE(output->selectedItems(), QList<QListWidgetItem *>{output->item(2)});
        QVERIFY(child<QLabel>(&dialog, "lblItem")->text().isEmpty());

        // "▽" on the last entry leaves even a pending edit alone.
        clickItem(output, 3);
        // "▽" on the last row moves nothing, so the edit of A stays open with its offered alias
        // 式4.
        click(&dialog, "cmdDOwn");
        QCOMPARE(child<QLabel>(&dialog, "lblItem")->text(), QStringLiteral("A"));
        QCOMPARE(child<QLineEdit>(&dialog, "txtBetu")->text(), QStringLiteral("式4"));

        // "<<" returns everything as bare column names, to the end of lstSel.
        click(&dialog, "cmdCanAll");
        // The aggregate "式1:合計<P>/3" comes back as its bare column "P/3", and the returned entries
        // are appended after B.
        QCOMPARE(described(available), QStringList({"B/12", "P/3", "Q/4", "C/9", "A/4"}));
        QCOMPARE(output->count(), 0);
        click(&dialog, "cmdSelAll");
        QCOMPARE(described(output), QStringList({"B/12", "P/3", "Q/4", "C/9", "A/4"}));
        QCOMPARE(available->count(), 0);
        clickItem(output, 1);
        // Row 1 is now P, which "<" moves back alone.
        click(&dialog, "cmdCan");
        QCOMPARE(described(available), QStringList({"P/3"}));
        QCOMPARE(described(output), QStringList({"B/12", "Q/4", "C/9", "A/4"}));
    }

    // Each input control, the aggregate list 拡張選択 among them, shows the
    // focus as the user sees it: yellow while it has the focus, white after.
    void focusHighlight()
    {
        // One control at a time takes the focus; it must be mostly yellow, and every other control
        // must have almost none.
        ScriptedPrompts prompts;
        AppState app(prompts);
        AggregateDialog dialog(app, entries({"A/4"}), entries({"B/4"}));
        dialog.show();
        // Focus is only given within the active window, so the test waits for activation rather
        // than for exposure.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const char *const names[] = {"lstSel", "lstSelected", "cmbExtend", "txtBetu"};
        for (const char *name : names) {
            auto *control = child<QWidget>(&dialog, name);
            control->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(control->hasFocus());
            QVERIFY2(yellowShare(control) > 0.5, name);
            // Less than 5% yellow counts as white, which allows for small shading on the borders.
            for (const char *other : names) {
                if (qstrcmp(other, name) != 0)
                    QVERIFY2(yellowShare(child<QWidget>(&dialog, other)) < 0.05, other);
            }
        }
    }
};

// Creates the QApplication that the widgets need and runs the slots.
QTEST_MAIN(TestAggregateDialog)
#include "test_aggregate_dialog.moc"

/*
 * Checks that each digit-only box takes input alike, whichever of six routes it comes by: typing,
 * an input method commit, Ctrl+V, the context menu's paste, a middle-click selection paste, or a
 * drop. The data rows cross five boxes in three windows with every route. send delivers the text
 * by the chosen route, and check empties the box, sends, then compares the box, its window's model
 * and the number of inputRejected signals. A second test replays a refused middle-click paste into
 * the date count and checks the parameter built from what remains.
 */
#include "core/ini_file.h"
#include "designer/detail_exchange.h"
#include "support/connected_app.h"
#include "support/modal.h"
#include "support/widgets.h"
#include "ui/converter_dialog.h"
#include "ui/designer_window.h"
#include "ui/detail_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// Every number box takes characters the same ways, and each way passes the
// same gate: digits (full-width ones as digits) go in, anything else is
// refused whole with a beep (the box's inputRejected), and the window's
// model hears only what the box shows.
namespace {

// The data table stores a Way as an int, and the test turns it back with Way(way).
enum class Way { Typed, Committed, PasteKeys, PasteMenu, Selection, Drop };

// Pairs each route with the name used in the row titles; the data loop walks the routes in this
// order.
const QList<std::pair<Way, const char *>> kWays{
    {Way::Typed, "typed"},           {Way::Committed, "committed"}, {Way::PasteKeys, "Ctrl+V"},
    {Way::PasteMenu, "context menu"}, {Way::Selection, "middle click"}, {Way::Drop, "dropped"},
};

// The box, emptied and with the focus, and what its window's model holds.
struct Box {
    // Points into whichever window check runs on; the Box does not own it.
    QLineEdit *edit = nullptr;
    // Reads the model value behind edit, so it can be compared with what the box shows.
    std::function<QString()> inModel;
};

// Opens the box's own context menu with a mouse-style event at its centre and waits until it is
// the active popup. The paste entry is then found by its native Paste shortcut after a tab,
// without matching its label text.
void contextMenuPaste(QLineEdit *box)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, box->rect().center(), box->mapToGlobal(box->rect().center()));
    QApplication::sendEvent(box, &event);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QAction *paste = nullptr;
    const QString shortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction *action : menu->actions()) {
        // The loop does not stop early, so if several entries ended that way the last one would be
        // used.
        if (action->text().endsWith(u'\t' + shortcut))
            paste = action;
    }
    // The paste entry must be enabled, which is why send puts the text on the clipboard before
    // calling this.
    QVERIFY(paste && paste->isEnabled());
    paste->trigger();
    // The menu is closed here so that no popup stays open into the next row.
    menu->close();
}

// A drag from another program that proposes to move its text; what the
// drop did to the source's copy is the drop action the box answered with.
Qt::DropAction drop(QLineEdit *box, const QString &text)
{
    QMimeData data;
    data.setText(text);
    const QPointF at = box->rect().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    // A box that refuses the enter event never sees the move or the drop, and the answer is
    // IgnoreAction.
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &dropped);
    // MoveAction would tell the source to delete its text and CopyAction would not, so the
    // accepted action is what the caller compares.
    return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
}

// dropAction is written only for Way::Drop; every other route leaves the caller's IgnoreAction in
// place.
void send(QLineEdit *box, Way way, const QString &text, Qt::DropAction *dropAction)
{
    switch (way) {
    case Way::Typed:
        // Each character goes as its own key event with Key_unknown, so the box can act only on
        // the text the event carries, not on a key code.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        return;
    case Way::Committed: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(box, &commit);
        return;
    }
    case Way::PasteKeys:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        return;
    case Way::PasteMenu:
        QGuiApplication::clipboard()->setText(text);
        contextMenuPaste(box);
        return;
    case Way::Selection:
        // Selection mode fills the primary selection, which is what a middle click pastes.
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
        QTest::mouseClick(box, Qt::MiddleButton, {}, box->rect().center());
        return;
    case Way::Drop:
        *dropAction = drop(box, text);
        return;
    }
}

// The offscreen platform keeps no primary selection, so the middle button
// pastes nothing there; the same test under X (test_digit_boxes_x11) has one.
#define skipWithoutSelection()                                                                                         \
    if (!QGuiApplication::clipboard()->supportsSelection())                                                            \
    QSKIP(qPrintable(QGuiApplication::platformName() + u" keeps no primary selection"_s))

} // namespace

class TestDigitBoxes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Typed rows are filtered one character at a time, so 7日 shows 7 and あ12 shows 12 with no
    // beep. Every other route delivers the whole string, which is refused whole with one beep if
    // it holds any non-digit. Full-width digits and a trailing line end pass on every route.
    void everyWayInPassesTheFilter_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("beep");
        for (const char *box : {"frmExcel.txtMax", "frmProp.txtMax", "frmProp.txtCol", "frmProp.txtRow", "frmDetail.txtNum"}) {
            for (const auto &[way, wayName] : kWays) {
                const bool typed = way == Way::Typed;
                QTest::addRow("%s %s 7日", box, wayName)
                    << QString::fromLatin1(box) << int(way) << u"7日"_s << (typed ? u"7"_s : QString()) << !typed;
                QTest::addRow("%s %s あ12", box, wayName)
                    << QString::fromLatin1(box) << int(way) << u"あ12"_s << (typed ? u"12"_s : QString()) << !typed;
                QTest::addRow("%s %s full-width 12", box, wayName)
                    << QString::fromLatin1(box) << int(way) << u"１２"_s << u"12"_s << false;
                QTest::addRow("%s %s 5 with a line end", box, wayName)
                    << QString::fromLatin1(box) << int(way) << u"5\n"_s << u"5"_s << false;
                // Only routes that deliver text whole get the six-digit row, which must leave the
                // box empty and beep once.
                if (!typed)
                    QTest::addRow("%s %s longer than the box", box, wayName)
                        << QString::fromLatin1(box) << int(way) << u"123456"_s << QString() << true;
            }
        }
    }
    void everyWayInPassesTheFilter()
    {
        QFETCH(QString, box);
        QFETCH(int, way);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, beep);
        // The macro's QSKIP returns from the test before any window is built.
        if (Way(way) == Way::Selection)
            skipWithoutSelection();
        REQUIRE_BACKEND("sqlite");
        ConnectedApp db(*backend);
        const auto check = [&](const Box &b) {
            QLineEdit *edit = b.edit;
            // The window is made active first so setFocus can take effect, and QTRY_VERIFY waits
            // for the focus to land.
            QApplication::setActiveWindow(edit->window());
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            // Select-all and Backspace empty the box by key, and the model must already read empty
            // before anything is sent.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QCOMPARE(b.inModel(), QString());
            // The spy is created after the clearing, so the Backspace is never counted as a beep.
            QSignalSpy beeps(edit, &QLineEdit::inputRejected);
            Qt::DropAction dropAction = Qt::IgnoreAction;
            send(edit, Way(way), text, &dropAction);
            // Box and model must match, because the model hears only what the box shows.
            QCOMPARE(edit->text(), shown);
            QCOMPARE(b.inModel(), shown);
            QCOMPARE(beeps.size(), beep ? 1 : 0);
            if (Way(way) == Way::Drop) {
                // The source keeps its text: a drop is a copy, or nothing.
                QCOMPARE(dropAction, shown.isEmpty() ? Qt::IgnoreAction : Qt::CopyAction);
            }
        };

        // The box name picks the window: the designer window's txtMax, one of the converter
        // dialog's three boxes, or the detail dialog's day count.
        if (box == u"frmExcel.txtMax"_s) {
            RecordingSeams seams(db.app);
            RunSeams runSeams = seams.seams();
            // The designer window gets a settings file inside a temporary directory, which
            // QTemporaryDir removes when it goes out of scope.
            QTemporaryDir dir;
            SettingsFile settingsFile(dir.filePath(u"torvelo.ini"_s));
            DesignerWindow window(db.app, settingsFile, runSeams, DesignerWindows{});
            window.show();
            window.firstActivation();
            QTest::mouseClick(child<QRadioButton>(&window, "optMax0"), Qt::LeftButton);
            check({child<QLineEdit>(&window, "txtMax"), [&] { return window.model().txtMax; }});
        } else if (box.startsWith(u"frmProp."_s)) {
            ConverterDialog dialog(db.app, u"/tmp/a.csv"_s);
            dialog.show();
            // mid(8) drops the eight characters of "frmProp.", leaving the object name, for
            // example txtCol.
            const QString name = box.mid(8);
            check({dialog.findChild<QLineEdit *>(name), [&] {
                       return name == u"txtMax"_s ? dialog.model().txtMax()
                            : name == u"txtCol"_s ? dialog.model().txtCol()
                                                  : dialog.model().txtRow();
                   }});
        } else {
            DetailExchange exchange;
            QString value;
            bool checked = false;
            whenShown<DetailDialog>([&](DetailDialog *dialog) {
                // Parameter mode is chosen first, so the day count box is enabled.
                QTest::mouseClick(child<QRadioButton>(dialog, "optSel1"), Qt::LeftButton);
                check({child<QLineEdit>(dialog, "txtNum"), [dialog] { return dialog->model().txtNum(); }});
                // checked shows after run that the callback reached the box at all.
                checked = true;
            });
            DetailDialog::run(db.app, exchange, sourceFor(db.app.odbc, u"売上"_s, u"日付"_s), value);
            QVERIFY(checked);
        }
    }

    // The issue that started this: "7日" as the primary selection, pasted
    // with the middle button into the day count, would have left the count
    // unreadable and the parameter at today.
    void aRefusedCountLeavesTheParameterAsTyped()
    {
        skipWithoutSelection();
        REQUIRE_BACKEND("sqlite");
        ConnectedApp db(*backend);
        DetailExchange exchange;
        QString value;
        whenShown<DetailDialog>([](DetailDialog *dialog) {
            QTest::mouseClick(child<QRadioButton>(dialog, "optSel1"), Qt::LeftButton);
            auto *number = child<QLineEdit>(dialog, "txtNum");
            number->setFocus();
            // 3 is typed first, so a valid count is in place before the refused paste.
            QTest::keyClicks(number, u"3"_s);
            QGuiApplication::clipboard()->setText(u"7日"_s, QClipboard::Selection);
            QTest::mouseClick(number, Qt::MiddleButton, {}, number->rect().center());
            // The pasted 7日 is refused whole, so the count stays 3.
            QCOMPARE(number->text(), u"3"_s);
            auto *unit = child<QComboBox>(dialog, "cmbTani");
            // setCurrentIndex does not emit activated, so the signal is emitted by hand to take
            // the same path as a user's choice.
            unit->setCurrentIndex(1); // 日前
            Q_EMIT unit->activated(1);
            click(dialog, "cmdOk");
        });
        QVERIFY(DetailDialog::run(db.app, exchange, sourceFor(db.app.odbc, u"売上"_s, u"日付"_s), value));
        // Count 3 with 日前 gives %%TODAY-3D%%, just as 12 with 日後 gives %%TODAY+12D%% in the detail
        // dialog test.
        QCOMPARE(exchange.resultText, u"%%TODAY-3D%%"_s);
    }
};

// QTEST_MAIN supplies main and creates the application object the widgets need.
QTEST_MAIN(TestDigitBoxes)
#include "test_digit_boxes.moc"

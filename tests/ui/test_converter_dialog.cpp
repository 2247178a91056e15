/*
 * Exercises the converter settings dialog through its widgets: captions and colours, how the
 * number boxes filter typing, input-method commits and pastes, when the clear box is enabled,
 * refusals shown in the status line, and a full conversion run. Each test builds an Env whose
 * settings point at a recording peer converter in a temporary folder with blanks in its name, so
 * the arguments the dialog passed can be read back afterwards. Tests that need the modal loop hand
 * whenShown a callback that acts on the dialog once ConverterDialog::run shows it. Other tests
 * construct the dialog directly and show it active. ScriptedPrompts supplies queued answers and
 * file choices and records each message shown.
 */
#include "ui/converter_dialog.h"

#include "core/app_state.h"
#include "export/document_launch.h"
#include "export/texts.h"
#include "support/modal.h"
#include "support/peer_programs.h"
#include "support/scripted_prompts.h"
#include "support/widgets.h"
#include "ui/window_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The converter is a peer program in a folder with blanks in its name.
struct Env {
    // Declared first because members are initialised in declaration order, and dir and the paths
    // below are built from this folder.
    QTemporaryDir temp;
    QString dir = temp.filePath(u"dir with blanks"_s);
    // The recording converter writes its arguments to this file; tests check whether the file
    // exists to learn whether the converter was started at all.
    QString converterArgv = dir + u"/converter argv.txt"_s;
    ScriptedPrompts prompts;
    // app is built from prompts, so prompts is declared above it to exist first.
    AppState app{prompts};

    // converterExit and converterMessage set the exit code and reason the recording converter
    // gives back; the defaults make a successful run with no reason.
    explicit Env(int converterExit = 0, const QString &converterMessage = {})
    {
        Settings &s = app.settings;
        // The recorder is created inside the folder with blanks, and its result becomes the
        // converter path the dialog starts.
        s.converterPath = peer::argumentRecorder(dir + u"/sheet conv"_s, converterArgv, converterExit, converterMessage);
        s.csvFileName = dir + u"/my data.csv"_s;
        s.excelFileName = dir + u"/my book.xlsx"_s;
        // These values come back as the expected box texts in showsTheSettings and as the -Sheet,
        // -Row, -Col, -Max and -Clear arguments in runConvertsAndCloses.
        s.sheet = u"売上"_s;
        s.columnPosition = 2;
        s.rowPosition = 3;
        s.maxRecords = 100;
        s.clearToMax = 1;
    }
};

// The Base role is the colour a line edit paints behind its text, which the dialog turns to
// kFocusYellow while a box has the focus.
QColor base(QWidget *w)
{
    return w->palette().color(QPalette::Base);
}

// Keys and focus only behave as for a user in the active window; a failing QVERIFY here returns
// from this helper only, marking the test failed while the caller goes on.
void showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

} // namespace

class TestConverterDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::useFocusFrames(); }

    void showsTheSettings()
    {
        Env env;
        ConverterDialog dialog(env.app, env.app.settings.csvFileName);
        QCOMPARE(dialog.objectName(), u"frmProp"_s);
        QCOMPARE(dialog.windowTitle(), u"ＳＨＥＥＴＣＯＮＶコンバータ環境設定画面"_s);
        QVERIFY(dialog.isModal());
        // Equal minimum and maximum sizes keep the user from resizing the dialog.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.palette().color(QPalette::Window), ui::kWindowGreen);

        auto *csv = child<QLineEdit>(&dialog, "txtCsvFile");
        QCOMPARE(csv->text(), env.app.settings.csvFileName);
        QVERIFY(csv->isReadOnly());
        QCOMPARE(child<QLineEdit>(&dialog, "txtExcelFile")->text(), env.app.settings.excelFileName);
        QCOMPARE(child<QLineEdit>(&dialog, "txtSheet")->text(), u"売上"_s);
        // Each tuple is a box name, its expected text from Env and the number of characters it
        // accepts; e.g. txtMax shows 100 and takes at most five digits.
        const QList<std::tuple<const char *, QString, int>> numbers{
            {"txtMax", u"100"_s, 5}, {"txtCol", u"2"_s, 3}, {"txtRow", u"3"_s, 3}};
        for (const auto &[name, text, length] : numbers) {
            auto *box = child<QLineEdit>(&dialog, name);
            QCOMPARE(box->text(), text);
            // Typing stops at the box's length.
            box->setFocus();
            box->selectAll();
            // With the text selected, the seven nines replace it and only as many as the box
            // allows stay: txtCol and txtRow end as 999, txtMax as 99999.
            QTest::keyClicks(box, u"9999999"_s);
            QCOMPARE(box->text(), QString(length, u'9'));
            // Puts the original text back after the length check.
            box->setText(text);
            QVERIFY(box->alignment() & Qt::AlignRight);
        }
        auto *clear = child<QCheckBox>(&dialog, "chkClear");
        QCOMPARE(clear->text(), u"最大位置までクリアする"_s);
        QVERIFY(clear->isChecked());
        QVERIFY(clear->isEnabled());

        const QList<std::tuple<const char *, QString, QColor>> buttons{
            {"cmdExcel", u"．．．"_s, ui::kButtonGreen},
            {"cmdGo", u"変換開始"_s, ui::kButtonGreen},
            {"cmdCan", u"閉じる"_s, ui::kCloseOrange}};
        for (const auto &[name, caption, colour] : buttons) {
            auto *b = child<QPushButton>(&dialog, name);
            QCOMPARE(b->text(), caption);
            QCOMPARE(b->palette().color(QPalette::Button), colour);
        }
        QStringList captions;
        // All labels are gathered rather than looked up by name, because these fixed captions are
        // only checked for presence.
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            captions << label->text();
        for (const QString &caption : {u"ＣＳＶファイル名："_s, u"ＥＸＣＥＬファイル名："_s, u"シート："_s,
                                       u"（Noまたはシート名入力）"_s, u"最大行："_s, u"先頭位置："_s})
            QVERIFY2(captions.contains(caption), qPrintable(caption));
        // The status line starts empty before anything is run.
        QCOMPARE(child<QLabel>(&dialog, "lblMsg")->text(), QString());
    }

    void boxesHighlightTakeDigitsAndSwallowEnter()
    {
        Env env;
        ConverterDialog dialog(env.app, env.app.settings.csvFileName);
        showActive(&dialog);
        auto *col = child<QLineEdit>(&dialog, "txtCol");
        auto *sheet = child<QLineEdit>(&dialog, "txtSheet");
        // On focus each box selects its whole text (an empty box has nothing to select) and turns
        // yellow.
        for (const char *name : {"txtCsvFile", "txtExcelFile", "txtSheet", "txtMax", "txtCol", "txtRow"}) {
            auto *box = child<QLineEdit>(&dialog, name);
            box->setFocus();
            // QTRY_ waits because the selection may be made after the focus change returns.
            QTRY_VERIFY(box->hasSelectedText() || box->text().isEmpty());
            QCOMPARE(base(box), ui::kFocusYellow);
        }
        // The focus has moved on to txtRow by now, so the sheet box is back to white: only the
        // focused box is highlighted.
        QCOMPARE(base(sheet), QColor(Qt::white));
        col->setFocus();
        QTRY_COMPARE(col->selectedText(), u"2"_s);
        // Of "a1b2." only the digits 1 and 2 are kept, replacing the selected 2, which gives 12.
        QTest::keyClicks(col, u"a1b2."_s);
        QCOMPARE(col->text(), u"12"_s);
        QTest::keyClick(col, Qt::Key_Backspace);
        QCOMPARE(col->text(), u"1"_s);
        // Enter in a number box starts nothing and leaves the dialog open, yet the model already
        // holds the edited text 1.
        QTest::keyClick(col, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(child<QLabel>(&dialog, "lblMsg")->text(), QString()); // nothing was started
        QCOMPARE(dialog.model().txtCol(), u"1"_s);
    }

    // The number boxes take no input method. Full-width digits, however they
    // come, are digits; a committed or pasted text goes in whole or not at
    // all (blanks around it aside), and typing stops at the box's length.
    void numberBoxesTakeDigitsOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("how"); // commit, menu (context menu paste), keys (paste shortcut), type
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // "１００2" mixes full-width and half-width digits and shows as 1002 once committed.
        QTest::newRow("committed full-width digits") << u"txtMax"_s << u"commit"_s << u"１００2"_s << u"1002"_s;
        // One letter among committed digits refuses the whole commit, so the box stays empty.
        QTest::newRow("committed digits and a letter") << u"txtCol"_s << u"commit"_s << u"１a"_s << QString();
        // A separator and unit in a paste refuse it whole rather than keeping the digits 2500.
        QTest::newRow("pasted count with a separator and unit") << u"txtMax"_s << u"menu"_s << u"2,500件"_s << QString();
        // The leading full-width blank and the line end are dropped before the full-width digits
        // become 12.
        QTest::newRow("pasted full-width digits with a line end") << u"txtRow"_s << u"menu"_s << u"　１２\n"_s << u"12"_s;
        QTest::newRow("pasted by keys") << u"txtCol"_s << u"keys"_s << u"123"_s << u"123"_s;
        // Four digits do not fit txtRow's three, so nothing is pasted rather than a cut-down 123.
        QTest::newRow("pasted, longer than the box") << u"txtRow"_s << u"keys"_s << u"1234"_s << QString();
        QTest::newRow("pasted, a sign") << u"txtMax"_s << u"keys"_s << u"-5"_s << QString();
        // Typed characters are judged one at a time: x is dropped, and typing stops once five
        // digits are in, so 6 never lands.
        QTest::newRow("typed full-width and half-width") << u"txtMax"_s << u"type"_s << u"１2３x4５6"_s << u"12345"_s;
    }
    void numberBoxesTakeDigitsOnly()
    {
        QFETCH(QString, name);
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        Env env;
        ConverterDialog dialog(env.app, env.app.settings.csvFileName);
        showActive(&dialog);
        // toLatin1 is enough because every box name is plain ASCII.
        auto *box = child<QLineEdit>(&dialog, name.toLatin1().constData());
        QVERIFY(!box->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(box->inputMethodHints() & Qt::ImhDigitsOnly);
        box->setFocus();
        QTRY_VERIFY(box->hasSelectedText()); // the highlight selects the whole text
        // Backspace removes the selected text, so each row of data starts from an empty box.
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QString());

        if (how == u"commit"_s) {
            // A commit-only event, as an input method sends when the user confirms a composed
            // text.
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(box, &commit);
        } else if (how == u"type"_s) {
            // Each character goes in as a key event carrying text but no key code, so full-width
            // characters arrive as a keyboard would give them.
            for (const QChar c : text)
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        } else {
            // The clipboard is shared by the whole application, so each paste row sets it afresh.
            QGuiApplication::clipboard()->setText(text);
            if (how == u"keys"_s) {
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            } else {
                // The line edit's own menu, which pops up and returns at once.
                QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, box->rect().center(),
                                            box->mapToGlobal(box->rect().center()));
                QApplication::sendEvent(box, &menuEvent);
                QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QAction *paste = nullptr;
                // Paste is found by the shortcut text after the tab instead of by its caption,
                // which changes with the translation.
                const QString shortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
                for (QAction *action : menu->actions()) {
                    if (action->text().endsWith(u'\t' + shortcut))
                        paste = action;
                }
                // An enabled Paste also shows the box is editable and the clipboard has text.
                QVERIFY(paste && paste->isEnabled());
                paste->trigger();
                // Closing the menu keeps a popup from staying open into the checks that follow.
                menu->close();
            }
        }
        QCOMPARE(box->text(), shown);
        // Qt asks again after every edit whether the box takes the input method.
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QApplication::sendEvent(box, &query);
        QVERIFY(!query.value(Qt::ImEnabled).toBool());
        // The model must hold exactly what the box shows, so a refused text leaves an empty string
        // there too.
        const QString inModel = name == u"txtMax"_s   ? dialog.model().txtMax()
                              : name == u"txtCol"_s ? dialog.model().txtCol()
                                                    : dialog.model().txtRow();
        QCOMPARE(inModel, shown);
    }

    // Clear is enabled only while the maximum is above zero: empty and 0 disable it, 07 enables
    // it, and its tick stays through being disabled.
    void typingAMaximumEnablesClear()
    {
        Env env;
        ConverterDialog dialog(env.app, env.app.settings.csvFileName);
        showActive(&dialog);
        auto *max = child<QLineEdit>(&dialog, "txtMax");
        auto *clear = child<QCheckBox>(&dialog, "chkClear");
        max->setFocus();
        QTRY_VERIFY(max->hasSelectedText());
        QTest::keyClick(max, Qt::Key_Backspace);
        QVERIFY(!clear->isEnabled());
        QVERIFY(clear->isChecked());
        QTest::keyClicks(max, u"0"_s);
        QVERIFY(!clear->isEnabled());
        QTest::keyClicks(max, u"7"_s);
        QVERIFY(clear->isEnabled());
        QTest::mouseClick(clear, Qt::LeftButton);
        // A click on the enabled box unticks it, and the model follows at once.
        QVERIFY(!dialog.model().chkClear());
    }

    // A row of 0 is refused before the converter runs: the reason shows in lblMsg, the focus and
    // highlight return to the row box, and no argument file is written.
    void aRefusalShowsInTheStatusLineAndFocusesTheBox()
    {
        Env env;
        ConverterDialog dialog(env.app, env.app.settings.csvFileName);
        showActive(&dialog);
        auto *row = child<QLineEdit>(&dialog, "txtRow");
        row->setFocus();
        QTRY_VERIFY(row->hasSelectedText());
        // The typed 0 replaces the selected 3.
        QTest::keyClicks(row, u"0"_s);
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdGo"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(&dialog, "lblMsg")->text(), texts::rowBelowOne());
        QTRY_VERIFY(row->hasFocus());
        QCOMPARE(base(row), ui::kFocusYellow);
        QVERIFY(!QFile::exists(env.converterArgv));
        QVERIFY(dialog.isVisible());
    }

    // A close box that the window manager shows anyway is "閉じる".
    void closeBoxIsTheCloseButton()
    {
        Env env;
        bool closed = false;
        // The callback runs once run has shown the dialog; closed needs both close() accepting and
        // the window being gone.
        whenShown<ConverterDialog>([&](ConverterDialog *dialog) { closed = dialog->close() && !dialog->isVisible(); });
        // run returns only when the dialog has closed; nullptr means no parent window.
        ConverterDialog::run(env.app, env.app.settings.csvFileName, nullptr);
        QVERIFY(closed);
        // Closing by the close box starts no conversion.
        QVERIFY(!QFile::exists(env.converterArgv));
    }

    void workbookDialogFillsTheBox()
    {
        Env env;
        ConverterDialog dialog(env.app, env.app.settings.csvFileName);
        // Queues the path the scripted file prompt returns; the button must ask exactly once and
        // put the answer in the box.
        env.prompts.files << env.dir + u"/other book.xlsx"_s;
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdExcel"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(&dialog, "txtExcelFile")->text(), env.dir + u"/other book.xlsx"_s);
        QCOMPARE(env.prompts.fileRequests.size(), 1);
    }

    // The designer's "Excel に変換": the dialog, a conversion, the question,
    // and the dialog closes.
    void runConvertsAndCloses()
    {
        Env env;
        // No to opening the workbook, so no document starter runs after the conversion.
        env.prompts.answers << Answer::No;
        bool closedByItself = false;
        whenShown<ConverterDialog>([&](ConverterDialog *dialog) {
            QTest::mouseClick(child<QPushButton>(dialog, "cmdGo"), Qt::LeftButton);
            // Read right after the click: the conversion and the question finish inside it and the
            // dialog closes on its own.
            closedByItself = !dialog->isVisible();
        });
        ConverterDialog::run(env.app, env.app.settings.csvFileName, nullptr);
        QVERIFY(closedByItself);
        // CSV and workbook come first, then switches built from Env; -Clear is there because
        // clearToMax is 1, and paths with blanks stay single arguments.
        QCOMPARE(peer::recordedArguments(env.converterArgv),
                 (QStringList{env.dir + u"/my data.csv"_s, env.dir + u"/my book.xlsx"_s, u"-Sheet:売上"_s, u"-Row:3"_s,
                              u"-Col:2"_s, u"-Max:100"_s, u"-Clear"_s, u"-NoDisp"_s, u"-NoSave"_s}));
        // The question about opening the workbook is the only message.
        QCOMPARE(env.prompts.messages, QStringList{texts::conversionFinishedOpenWorkbook()});
        // The busy cursor set during the conversion is taken down again.
        QVERIFY(!QApplication::overrideCursor());
    }

    // The status line is one line high along the bottom, its text in the
    // middle, as in the designer; a failure too long for one line wraps and
    // the window grows until the whole text shows.
    void statusLineIsOneLineUntilATextNeedsMore()
    {
        // Repeating a long folder name eight times makes the reason too wide for one line.
        const QString reason = u"ブックを保存できません: "_s + QString(u"/とても長いフォルダ名"_s).repeated(8) + u"/月次.xlsx"_s;
        // Exit code 1 with this reason makes the recording converter fail.
        Env env(1, reason);
        whenShown<ConverterDialog>([&](ConverterDialog *dialog) {
            auto *line = child<QLabel>(dialog, "lblMsg");
            // One line is the font height plus 8 pixels; e.g. a 16-pixel font gives 24.
            const int oneLine = line->fontMetrics().height() + 8;
            QCOMPARE(line->height(), oneLine);
            QCOMPARE(line->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
            // geometry().bottom() is the label's last pixel row, and the same measure is taken
            // again after the window grows.
            const int gapBelow = dialog->height() - line->geometry().bottom();
            const int heightBefore = dialog->height();

            QTest::mouseClick(child<QPushButton>(dialog, "cmdGo"), Qt::LeftButton);
            QCOMPARE(line->text(), texts::conversionFailed() + reason);
            QVERIFY(line->height() > oneLine);
            // The label must be at least as tall as its wrapped text needs at its width.
            QVERIFY(line->height() >= line->heightForWidth(line->width()));
            // The window grows by exactly what the line grew, so the gap below it is kept; QTRY_
            // because the resize can come later.
            QTRY_COMPARE(dialog->height() - heightBefore, line->height() - oneLine);
            QTRY_COMPARE(dialog->height() - line->geometry().bottom(), gapBelow);
        });
        ConverterDialog::run(env.app, env.app.settings.csvFileName, nullptr);
    }

    // Every button shows the keyboard focus with a frame.
    void focusOnAButtonShows()
    {
        Env env;
        ConverterDialog dialog(env.app, env.app.settings.csvFileName);
        showActive(&dialog);
        for (const char *name : {"cmdExcel", "cmdGo", "cmdCan"}) {
            auto *button = child<QPushButton>(&dialog, name);
            child<QLineEdit>(&dialog, "txtSheet")->setFocus();
            // The focus is moved to the sheet box first, so this count is of the button without
            // the focus.
            const int unfocused = darkPixels(button);
            button->setFocus();
            QVERIFY(button->hasFocus());
            const int focused = darkPixels(button);
            // The frame must add more dark pixels than half the button's perimeter: e.g. a 100 by
            // 30 button needs more than 65.
            QVERIFY2(focused - unfocused > (button->width() + button->height()) / 2,
                     qPrintable(u"%1: %2 dark pixels without the focus, %3 with it"_s.arg(QLatin1String(name)).arg(unfocused).arg(focused)));
        }
    }

    // "Yes" to opening the workbook: the document starter gets it; when the
    // starter cannot open it, the user is told, with the path.
    void openingTheWorkbook_data()
    {
        QTest::addColumn<int>("starterExit");
        QTest::newRow("the starter opens it") << 0;
        QTest::newRow("no method available") << 3;
    }
    void openingTheWorkbook()
    {
        QFETCH(int, starterExit);
        Env env;
        const QString starterArgv = env.dir + u"/starter argv.txt"_s;
        // A recording xdg-open in a bin folder; on a non-zero exit it also reports the given text.
        peer::argumentRecorder(env.dir + u"/bin/xdg-open"_s, starterArgv, starterExit,
                               starterExit ? u"xdg-open: no method available"_s : QString());
        // Points the search path at that bin folder, so opening the workbook reaches the recorder.
        peer::SearchPath path(env.dir + u"/bin"_s);
        // Yes to the question, so the workbook is handed to the starter.
        env.prompts.answers << Answer::Yes;
        whenShown<ConverterDialog>([&](ConverterDialog *dialog) { QTest::mouseClick(child<QPushButton>(dialog, "cmdGo"), Qt::LeftButton); });
        ConverterDialog::run(env.app, env.app.settings.csvFileName, nullptr);
        const QString book = env.app.settings.excelFileName;
        // The workbook path is the starter's only argument; QTRY_ because the starter may run
        // after run returns.
        QTRY_COMPARE(peer::recordedArguments(starterArgv), QStringList{book});
        if (starterExit == 0) {
            QCOMPARE(env.prompts.messages, QStringList{texts::conversionFinishedOpenWorkbook()});
        } else {
            // On failure a second message joins nothingOpensFile and the workbook path with a
            // carriage return.
            QTRY_COMPARE(env.prompts.messages,
                         (QStringList{texts::conversionFinishedOpenWorkbook(), texts::nothingOpensFile() + u'\r' + book}));
        }
    }

    void aFailedConversionStaysOnScreenWithItsReason()
    {
        Env env(1, u"ブックに書き込めません"_s);
        whenShown<ConverterDialog>([&](ConverterDialog *dialog) {
            QTest::mouseClick(child<QPushButton>(dialog, "cmdGo"), Qt::LeftButton);
            // A failed conversion keeps the dialog open with the converter's reason after
            // conversionFailed.
            QVERIFY(dialog->isVisible());
            QCOMPARE(child<QLabel>(dialog, "lblMsg")->text(), texts::conversionFailed() + u"ブックに書き込めません"_s);
            QVERIFY(!QApplication::overrideCursor());
            QTest::mouseClick(child<QPushButton>(dialog, "cmdCan"), Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
        });
        ConverterDialog::run(env.app, env.app.settings.csvFileName, nullptr);
        // No question is asked after a failure.
        QCOMPARE(env.prompts.messages, QStringList());
        // The argument file shows the converter was started.
        QVERIFY(QFile::exists(env.converterArgv));
    }
};

QTEST_MAIN(TestConverterDialog)
#include "test_converter_dialog.moc"

// Typing through the real input method: run by scripts/input-method-session.sh
// on an X display with openbox and ibus-anthy switched on (hiragana). The keys go in
// through the X server (xdotool), as a keyboard's would.
#include "core/ini_file.h"
#include "designer/detail_exchange.h"
#include "export/run_seams.h"
#include "support/connected_app.h"
#include "support/modal.h"
#include "support/widgets.h"
#include "ui/detail_dialog.h"
#include "ui/designer_window.h"
#include "ui/converter_dialog.h"
#include "sql/texts.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Keys by their X names, pressed and released one after the other.
bool pressKeys(const QStringList &keys)
{
    return QProcess::execute(u"xdotool"_s, QStringList{u"key"_s, u"--delay"_s, u"30"_s} + keys) == 0;
}

// Gives the box the keyboard focus with its window active, its text selected.
bool focusBox(QLineEdit *box)
{
    QWidget *window = box->window();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    box->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([box] { return box->hasFocus(); }))
        return false;
    box->selectAll();
    return true;
}

// Whether the input method composes in this box: "a" then Enter commits the
// kana "あ" when anthy is on. Everything below depends on it.
bool inputMethodComposes(QLineEdit *box)
{
    box->clear();
    if (!focusBox(box) || !pressKeys({u"a"_s, u"Return"_s}))
        return false;
    return QTest::qWaitFor([box] { return box->text() == u"あ"_s; }, 5000);
}

// The digits typed into the box arrive as ASCII digits, at once: the input
// method, which would compose "１００" and wait for Enter, stays out of it.
void typeDigits(QLineEdit *box, const QString &digits)
{
    QVERIFY2(focusBox(box), qPrintable(box->objectName()));
    QVERIFY(!box->testAttribute(Qt::WA_InputMethodEnabled));
    QStringList keys{u"BackSpace"_s};
    for (const QChar c : digits)
        keys << QString(c);
    QVERIFY(pressKeys(keys));
    QTRY_COMPARE(box->text(), digits);
}

// A click of the real pointer, through the X server, in the middle of the
// widget as it stands on the screen now.
bool clickOn(QWidget *widget, int button = 1)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return QProcess::execute(u"xdotool"_s, {u"mousemove"_s, u"--sync"_s, QString::number(at.x()), QString::number(at.y()),
                                            u"click"_s, QString::number(button)}) == 0;
}

// The status line as the window has drawn it: how many of its pixels show
// the dark red of a message.
int drawnMessagePixels(QWidget *window)
{
    auto *label = window->findChild<QLabel *>(u"lblMsg"_s);
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    const QImage drawn = shot.copy(QRect(label->mapTo(window, QPoint(0, 0)), label->size()));
    int pixels = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            pixels += c.red() > c.green() + 60 && c.green() < 0x60;
        }
    }
    return pixels;
}

} // namespace

class TestInputMethod : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_s || qEnvironmentVariable("QT_IM_MODULE") != u"ibus"_s)
            QSKIP("needs an X display with ibus: run through scripts/input-method-session.sh");
    }

    // The converter's three number boxes beside its sheet box, which takes
    // the input method.
    void converterNumberBoxes()
    {
        ScriptedPrompts prompts;
        AppState app{prompts};
        QTemporaryDir dir;
        ConverterDialog dialog(app, dir.filePath(u"a.csv"_s));
        dialog.show();
        auto *sheet = child<QLineEdit>(&dialog, "txtSheet");
        if (!inputMethodComposes(sheet))
            QSKIP("ibus-anthy did not compose \"a\" into \"あ\" in an ordinary box: the input method is not working here");
        for (const char *name : {"txtMax", "txtCol", "txtRow"})
            typeDigits(child<QLineEdit>(&dialog, name), u"100"_s);
        QCOMPARE(dialog.model().txtMax(), u"100"_s);
        QCOMPARE(dialog.model().txtCol(), u"100"_s);
        QCOMPARE(dialog.model().txtRow(), u"100"_s);
        QVERIFY(inputMethodComposes(sheet)); // the input method is still on for text
    }

    // The designer's row limit and the value dialog's day count.
    void designerAndDayCount()
    {
        REQUIRE_BACKEND("sqlite");
        ConnectedApp db(*backend);
        RecordingSeams recording(db.app);
        RunSeams seams = recording.seams();
        QTemporaryDir dir;
        SettingsFile settingsFile(dir.filePath(u"torvelo.ini"_s));
        DesignerWindow window(db.app, settingsFile, seams, DesignerWindows{});
        window.show();
        window.firstActivation();
        if (!inputMethodComposes(child<QLineEdit>(&window, "txtName")))
            QSKIP("ibus-anthy did not compose \"a\" into \"あ\" in an ordinary box: the input method is not working here");
        QTest::mouseClick(child<QRadioButton>(&window, "optMax0"), Qt::LeftButton);
        typeDigits(child<QLineEdit>(&window, "txtMax"), u"100"_s);
        QCOMPARE(window.model().txtMax, u"100"_s);

        DetailExchange exchange;
        QString box;
        QString dayCount;
        whenShown<DetailDialog>([&](DetailDialog *dialog) {
            QTest::mouseClick(child<QRadioButton>(dialog, "optSel1"), Qt::LeftButton);
            QTest::keyClick(child<QComboBox>(dialog, "cmbTani"), Qt::Key_Down); // 日前
            typeDigits(child<QLineEdit>(dialog, "txtNum"), u"100"_s);
            dayCount = child<QLabel>(dialog, "lblKekka")->text();
        });
        DetailDialog::run(db.app, exchange, sourceFor(db.app.odbc, u"売上"_s, u"日付"_s), box);
        QCOMPARE(dayCount, u"%%TODAY-100D%%"_s);
    }

    // A day with the designer at 1366×768, the input method on, every click
    // and key through the X server: a stale message, a middle-click paste
    // into the number boxes, a click at the edge of the scrolled view, a
    // date parameter.
    void aWorkingDay()
    {
        REQUIRE_BACKEND("sqlite");
        ConnectedApp db(*backend);
        db.app.settings.showStatement = true;
        RecordingSeams recording(db.app);
        struct LookingStatementView : StatementView {
            AppState &app;
            QWidget *window = nullptr;
            QStringList seen; // the drawn status line's message pixels, one entry per opening
            explicit LookingStatementView(AppState &a) : app(a) {}
            void showModal() override
            {
                seen << QString::number(drawnMessagePixels(window));
                app.cancelRequested = 1;
            }
        } statement(db.app);
        RunSeams seams{recording, recording, recording, statement};
        QTemporaryDir dir;
        SettingsFile settingsFile(dir.filePath(u"torvelo.ini"_s));
        int loads = 0;
        DetailExchange exchange;
        DesignerWindows windows;
        windows.loadConditionFile = [&]() -> std::optional<LoadedDesign> {
            ++loads;
            return std::nullopt;
        };
        DesignerWindow *designer = nullptr;
        windows.detail = [&](int index) {
            QString value = designer->model().conditions[index / 2].txtKey1;
            if (DetailDialog::run(db.app, exchange, sourceFor(db.app.odbc, u"売上"_s, u"日付"_s), value, designer))
                designer->model().conditions[index / 2].txtKey1 = value;
        };
        DesignerWindow window(db.app, settingsFile, seams, windows);
        designer = &window;
        statement.window = &window;
        window.show();
        window.firstActivation();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (!inputMethodComposes(child<QLineEdit>(&window, "txtName")))
            QSKIP("ibus-anthy did not compose \"a\" into \"あ\" in an ordinary box: the input method is not working here");
        QVERIFY2(window.screen()->size() == QSize(1366, 768), "the day is spent on a 1366×768 screen");

        // The run buttons are in view at once.
        for (const char *name : {"cmdSql", "cmdExe", "cmdEnd"}) {
            auto *b = child<QPushButton>(&window, name);
            QVERIFY2(window.rect().contains(QRect(b->mapTo(&window, QPoint(0, 0)), b->size())), name);
        }
        auto *table = child<QComboBox>(&window, "cmbTable");
        table->setCurrentIndex(table->findText(u"売上"_s));
        Q_EMIT table->activated(table->currentIndex());
        QVERIFY(clickOn(child<QPushButton>(&window, "cmdSelAll")));
        QTRY_VERIFY(child<QListWidget>(&window, "lstSel")->count() == 0);

        // A row limit asked for and not given, then given: the old message
        // is gone from the drawn window before the statement shows.
        auto *max = child<QLineEdit>(&window, "txtMax");
        QVERIFY(clickOn(child<QRadioButton>(&window, "optMax0")));
        QTRY_VERIFY(max->isEnabled());
        QVERIFY(focusBox(max));
        QVERIFY(pressKeys({u"BackSpace"_s}));
        QTRY_COMPARE(max->text(), QString());
        QVERIFY(clickOn(child<QPushButton>(&window, "cmdSql")));
        QTRY_COMPARE(child<QLabel>(&window, "lblMsg")->text(), texts::setRowLimit());
        typeDigits(max, u"50"_s);
        // "7日" as the primary selection, pasted with the middle button: refused whole.
        QGuiApplication::clipboard()->setText(u"7日"_s, QClipboard::Selection);
        QVERIFY(clickOn(max, 2));
        QTest::qWait(300);
        QCOMPARE(max->text(), u"50"_s);
        QCOMPARE(window.model().txtMax, u"50"_s);
        QVERIFY(clickOn(child<QPushButton>(&window, "cmdSql")));
        QTRY_COMPARE(statement.seen.size(), 1);
        QCOMPARE(statement.seen, QStringList{u"0"_s});
        QTRY_VERIFY(child<QPushButton>(&window, "cmdSql")->hasFocus());

        // Scrolled so that the load button stands right at the top edge, a
        // click on it loads, and the view does not move under it.
        auto *scroll = child<QScrollArea>(&window, "scrollArea");
        auto *bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        auto *read = child<QPushButton>(&window, "cmdRead");
        bar->setValue(std::min(bar->maximum(), read->mapTo(scroll->widget(), QPoint(0, 0)).y()));
        const int scrolledTo = bar->value();
        QVERIFY(scroll->viewport()->rect().contains(QRect(read->mapTo(scroll->viewport(), QPoint(0, 0)), read->size())));
        QVERIFY(clickOn(read));
        QTRY_COMPARE(loads, 1);
        QCOMPARE(bar->value(), scrolledTo);
        bar->setValue(0);

        // A date parameter: "7日" pasted into the day count is refused, the
        // typed 3 and 日前 make three days ago, not today.
        auto *column = child<QComboBox>(&window, "cmbSitem0");
        column->setCurrentIndex(column->findText(u"日付"_s));
        Q_EMIT column->activated(column->currentIndex());
        bool dialogSeen = false;
        whenShown<DetailDialog>([&](DetailDialog *dialog) {
            dialogSeen = true;
            // Clicks through the X server land only once the window manager
            // has mapped and placed the dialog.
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QVERIFY(clickOn(child<QRadioButton>(dialog, "optSel1")));
            auto *number = child<QLineEdit>(dialog, "txtNum");
            QTRY_VERIFY_WITH_TIMEOUT(number->isEnabled(), 15000);
            QVERIFY(clickOn(number, 2));
            QTest::qWait(300);
            QCOMPARE(number->text(), QString());
            typeDigits(number, u"3"_s);
            auto *unit = child<QComboBox>(dialog, "cmbTani");
            unit->setFocus();
            QVERIFY(pressKeys({u"Down"_s}));
            QTRY_COMPARE(unit->currentText(), u"日前"_s);
            QVERIFY(clickOn(child<QPushButton>(dialog, "cmdOk")));
            QTRY_VERIFY(!dialog->isVisible());
        });
        QVERIFY(clickOn(child<QPushButton>(&window, "cmdDetail0")));
        QTRY_VERIFY(dialogSeen);
        QTRY_VERIFY(window.model().conditions[0].txtKey1.contains(u"%%TODAY-3D%%"_s));
    }
};

QTEST_MAIN(TestInputMethod)
#include "test_input_method.moc"

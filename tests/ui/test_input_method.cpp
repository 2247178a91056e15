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

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
};

QTEST_MAIN(TestInputMethod)
#include "test_input_method.moc"

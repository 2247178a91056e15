#include "common/codec.h"
#include "condfile/condition_file.h"
#include "condfile/condition_file_dialog_model.h"
#include "condfile/texts.h"
#include "core/ini_file.h"
#include "designer/design_capture.h"
#include "ui/data_source_dialog.h"
#include "ui/designer_window.h"
#include "support/connected_app.h"
#include "support/csv_reader.h"
#include "support/widgets.h"
#include "ui/window_helpers.h"
#include "designer/texts.h"
#include "sql/texts.h"
#include "ui/texts.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QStyle>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The designer on the SQLite test database, shown, with its first activation done.
struct Shown {
    ConnectedApp db;
    RecordingSeams seams{db.app};
    RunSeams runSeams = seams.seams();
    QTemporaryDir dir;
    SettingsFile settingsFile{dir.filePath(QStringLiteral("torvelo.ini"))};
    QStringList opened;
    int conditionFileWindows = 0;
    // What the condition file window does when it opens to load, and what it loaded.
    std::function<std::optional<LoadedDesign>()> loadConditionFile;
    std::function<DataSourceDialogModel::Result()> dataSourceDialog; // what "環境設定" opens
    DesignerWindow window;

    explicit Shown(const Backend &backend)
        : db(backend), window(db.app, settingsFile, runSeams, windows())
    {
        // As a settings file with both options on would leave them.
        db.app.settings.showStatement = true;
        db.app.settings.writeHeader = true;
        window.show();
        window.firstActivation();
    }
    DesignerWindows windows()
    {
        DesignerWindows w;
        w.openCsv = [this](const QString &csv) { opened << csv; };
        w.loadConditionFile = [this]() -> std::optional<LoadedDesign> {
            ++conditionFileWindows;
            return loadConditionFile ? loadConditionFile() : std::nullopt;
        };
        w.saveConditionFile = [this] { ++conditionFileWindows; };
        w.dataSourceDialog = [this] {
            return dataSourceDialog ? dataSourceDialog() : DataSourceDialogModel::Result{};
        };
        return w;
    }
    template <typename T>
    T *child(const char *name) const
    {
        T *widget = window.findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    void pick(const char *combo, const QString &text)
    {
        auto *box = child<QComboBox>(combo);
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    void click(const char *name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    // Every column of 売上 into the named file, without the statement window.
    void designAllOfSales(const QString &csv)
    {
        child<QCheckBox>("chkSql")->click();
        child<QLineEdit>("txtName")->clear();
        QTest::keyClicks(child<QLineEdit>("txtName"), csv);
        pick("cmbTable", QStringLiteral("売上"));
        click("cmdSelAll");
    }
};

} // namespace

class TestDesignerWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::useFocusFrames(); }

    // From the table pick to a checked CSV file, through the widgets.
    void runThroughTheWindow()
    {
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        QCOMPARE(s.child<QPushButton>("lblVer")->text(), QStringLiteral("Ver.2.1"));
        QVERIFY(s.child<QLabel>("lblMsg")->text().isEmpty());
        QVERIFY(QApplication::focusWidget() == s.child<QComboBox>("cmbTable") || !QApplication::focusWidget());

        const QString csv = s.dir.filePath(QStringLiteral("sales.csv"));
        QTest::keyClicks(s.child<QLineEdit>("txtName"), csv);
        s.pick("cmbTable", QStringLiteral("売上"));
        QCOMPARE(s.child<QListWidget>("lstSel")->count(), 6);
        s.click("cmdSelAll");
        QCOMPARE(s.child<QListWidget>("lstSelected")->count(), 6);
        QCOMPARE(s.child<QListWidget>("lstSel")->count(), 0);
        s.pick("cmbSitem0", QStringLiteral("数量"));
        QCOMPARE(s.child<QLabel>("lblType0")->text(), QStringLiteral("数値(LONG)型"));
        QVERIFY(s.child<QLineEdit>("txtKey10")->isEnabled());
        QVERIFY(!s.child<QLineEdit>("txtKey20")->isEnabled());
        s.pick("cmbPtn0", QStringLiteral("≧"));
        QTest::keyClicks(s.child<QLineEdit>("txtKey10"), QStringLiteral("3"));
        s.pick("cmbKitem0", QStringLiteral("伝票番号"));
        s.pick("cmbKptn0", QStringLiteral("降順"));

        s.click("cmdExe");
        QCOMPARE(s.seams.statementShown, QStringLiteral("SELECT 伝票番号,商品名,数量,金額,日付,備考  FROM 売上 WHERE 数量 >= 3 ORDER BY 伝票番号 DESC"));
        QCOMPARE(s.opened, QStringList({csv}));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = readCsv(codec::fromCp932(file.readAll()));
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[1][0], QStringLiteral("6"));
        QCOMPARE(rows[3][1], QStringLiteral("りんご"));
    }

    void checksShowInTheStatusLine()
    {
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        s.pick("cmbTable", QStringLiteral("売上"));
        s.click("cmdSql");
        QCOMPARE(s.child<QLabel>("lblMsg")->text(), QStringLiteral("選択項目は最低１項目選んでください"));
        QCOMPARE(QApplication::focusWidget(), s.child<QListWidget>("lstSelected"));
        s.click("cmdSelAll");
        QVERIFY(s.child<QLabel>("lblMsg")->text().isEmpty()); // the moves empty the status line
        s.pick("cmbSitem2", QStringLiteral("商品名"));
        QTest::keyClicks(s.child<QLineEdit>("txtKey12"), QStringLiteral("apple"));
        s.click("cmdSql");
        QCOMPARE(s.child<QLabel>("lblMsg")->text(), QStringLiteral("テキストデータは’で括ってください"));
        QCOMPARE(QApplication::focusWidget(), s.child<QLineEdit>("txtKey12"));
        QVERIFY(s.opened.isEmpty());
    }

    void enterKeyChain()
    {
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        s.pick("cmbTable", QStringLiteral("売上"));
        s.pick("cmbSitem0", QStringLiteral("数量"));
        s.child<QLineEdit>("txtName")->setFocus();
        const QStringList chain = {"cmbTable", "lstSel", "lstSelected", "cmbSitem0", "cmbPtn0", "txtKey10"};
        for (const QString &expected : chain) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget()->objectName(), expected);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // frame 0 is off: the focus stays
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtKey10"));

        // The Delete key takes the column away; the number box refuses letters.
        s.child<QComboBox>("cmbSitem0")->setFocus();
        QTest::keyClick(s.child<QComboBox>("cmbSitem0"), Qt::Key_Delete);
        QCOMPARE(s.child<QComboBox>("cmbSitem0")->currentIndex(), -1);
        QVERIFY(!s.child<QLineEdit>("txtKey10")->isEnabled());
        QTest::mouseClick(s.child<QRadioButton>("optMax0"), Qt::LeftButton);
        auto *max = s.child<QLineEdit>("txtMax");
        QVERIFY(max->isEnabled());
        max->clear();
        QTest::keyClicks(max, QStringLiteral("12a-3"));
        QCOMPARE(max->text(), QStringLiteral("123"));
        // Delete edits; on X11 it comes with a character of its own.
        max->setCursorPosition(0);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
        QApplication::sendEvent(max, &del);
        QCOMPARE(max->text(), QStringLiteral("23"));

        // Enter presses the button that has the focus.
        s.child<QPushButton>("cmdEnd")->setFocus();
        s.db.prompts.answers.enqueue(Answer::Cancel);
        QTest::keyClick(s.child<QPushButton>("cmdEnd"), Qt::Key_Return);
        QCOMPARE(s.db.prompts.messages.last(), QStringLiteral("終了時に内容を保存しますか？"));
    }

    // A limit larger than the box takes by typing shows whole; a wheel turned
    // over a list that does not have the focus changes nothing.
    void storedLimitAndStrayWheel()
    {
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        s.window.model().optMaxDo = true;
        s.window.model().txtMaxEnabled = true;
        s.window.model().txtMax = QStringLiteral("100000");
        s.window.render();
        QCOMPARE(s.child<QLineEdit>("txtMax")->text(), QStringLiteral("100000"));

        s.pick("cmbTable", QStringLiteral("売上"));
        s.click("cmdSelAll");
        auto *table = s.child<QComboBox>("cmbTable");
        s.child<QLineEdit>("txtName")->setFocus();
        const QString picked = table->currentText();
        const QPoint centre = table->rect().center();
        QWheelEvent wheel(centre, table->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(table, &wheel);
        QCOMPARE(table->currentText(), picked);
        QCOMPARE(s.child<QListWidget>("lstSelected")->count(), 6);
        QVERIFY(!table->hasFocus());
    }

    void focusHighlight()
    {
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        auto *name = s.child<QLineEdit>("txtName");
        name->setText(QStringLiteral("/tmp/x.csv"));
        name->setFocus();
        QTRY_VERIFY(name->hasSelectedText());
        QCOMPARE(name->selectedText(), QStringLiteral("/tmp/x.csv"));
        QCOMPARE(name->palette().color(QPalette::Base), QColor(Qt::yellow));
        s.child<QComboBox>("cmbTable")->setFocus();
        QCOMPARE(name->palette().color(QPalette::Base), QColor(Qt::white));
    }

    // A value with a line break (picked from a column, or loaded from a
    // condition file) shows each carriage return and line feed as "↵" in its
    // box; the value keeps them, also through the user's edits around them.
    void lineBreakInAValueShows_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("cursor");   // where the user edits
        QTest::addColumn<QString>("typed"); // committed text; "\b" is Backspace
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("after");
        QTest::newRow("line feed") << QStringLiteral("'一行目\n二行目'") << -1 << QString()
                                   << QStringLiteral("'一行目↵二行目'") << QStringLiteral("'一行目\n二行目'");
        QTest::newRow("carriage return and line feed")
            << QStringLiteral("'一行目\r\n二行目'") << -1 << QString() << QStringLiteral("'一行目↵↵二行目'")
            << QStringLiteral("'一行目\r\n二行目'");
        QTest::newRow("typed before the break") << QStringLiteral("'a\nb'") << 1 << QStringLiteral("x")
                                                << QStringLiteral("'xa↵b'") << QStringLiteral("'xa\nb'");
        QTest::newRow("typed after the break") << QStringLiteral("'a\r\nb'") << 4 << QStringLiteral("y")
                                               << QStringLiteral("'a↵↵yb'") << QStringLiteral("'a\r\nyb'");
        QTest::newRow("break deleted") << QStringLiteral("'a\nb'") << 3 << QStringLiteral("\b")
                                       << QStringLiteral("'ab'") << QStringLiteral("'ab'");
        QTest::newRow("a typed mark is a mark") << QStringLiteral("'a\nb'") << 1 << QStringLiteral("↵")
                                                << QStringLiteral("'↵a↵b'") << QStringLiteral("'↵a\nb'");
        QTest::newRow("no break") << QStringLiteral("'abc'") << 4 << QStringLiteral("\b")
                                  << QStringLiteral("'ab'") << QStringLiteral("'ab'");
    }
    void lineBreakInAValueShows()
    {
        QFETCH(QString, value);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, after);
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        s.pick("cmbTable", QStringLiteral("売上"));
        s.pick("cmbSitem1", QStringLiteral("備考"));
        // As the value detail dialog and a loaded design set it.
        s.window.model().conditions[1].txtKey1 = value;
        s.window.render();
        auto *box = s.child<QLineEdit>("txtKey11");
        if (cursor >= 0) {
            box->setFocus();
            QTRY_VERIFY(box->hasSelectedText()); // the focus selects the whole text first
            box->setCursorPosition(cursor);
            if (typed == QStringLiteral("\b")) {
                QTest::keyClick(box, Qt::Key_Backspace);
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(typed);
                QApplication::sendEvent(box, &commit);
            }
        }
        QCOMPARE(box->text(), shown);
        QCOMPARE(s.window.model().conditions[1].txtKey1, after);
        s.window.render();
        QCOMPARE(box->text(), shown);
    }

    // A pasted text with a line break: the value takes it as it is, and the
    // box shows it as a mark like the others.
    void pastedLineBreakShows()
    {
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        s.pick("cmbTable", QStringLiteral("売上"));
        s.pick("cmbSitem0", QStringLiteral("備考"));
        auto *box = s.child<QLineEdit>("txtKey10");
        QTest::keyClicks(box, QStringLiteral("'a"));
        QGuiApplication::clipboard()->setText(QStringLiteral("b\r\nc"));
        QTest::keySequence(box, QKeySequence::Paste);
        QTest::keyClicks(box, QStringLiteral("d'"));
        QCOMPARE(s.window.model().conditions[0].txtKey1, QStringLiteral("'ab\r\ncd'"));
        QCOMPARE(box->text(), QStringLiteral("'ab↵↵cd'"));
    }

    // The status line tells what the run did: the rows and where the file
    // went, or where a cancel stopped it. The focus is back on "作成", not
    // on "閉じる", where Enter would ask to quit.
    void statusLineAfterTheRun_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<QString>("expected");
        QTest::newRow("written") << -1 << false << QStringLiteral("8件をＣＳＶファイルに出力しました：%1");
        QTest::newRow("written, a name without folder") << -1 << true << QStringLiteral("8件をＣＳＶファイルに出力しました：%1");
        QTest::newRow("cancelled") << 3 << false << QStringLiteral("ＣＳＶファイルの作成を中止しました（3件出力済み）");
    }
    void statusLineAfterTheRun()
    {
        QFETCH(int, cancelAt);
        QFETCH(bool, relative);
        QFETCH(QString, expected);
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        QApplication::setActiveWindow(&s.window);
        const QString csv = s.dir.filePath(QStringLiteral("sales list.csv"));
        const QString before = QDir::currentPath();
        if (relative)
            QDir::setCurrent(s.dir.path());
        s.designAllOfSales(relative ? QStringLiteral("sales list.csv") : csv);
        s.seams.cancelAtCount = cancelAt;
        s.db.prompts.answers.enqueue(Answer::No); // the quote question
        s.click("cmdSql");
        QDir::setCurrent(before);
        QCOMPARE(s.child<QLabel>("lblMsg")->text(), expected.contains(u'%') ? expected.arg(csv) : expected);
        QCOMPARE(QApplication::focusWidget(), s.child<QPushButton>("cmdSql"));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(readCsv(codec::fromCp932(file.readAll())).size(), (cancelAt < 0 ? 8 : cancelAt) + 1);
    }

    // A file that cannot be opened: its path and the system's reason follow
    // the message, and the focus goes to the file name.
    void csvFileThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty name") << QString();
        QTest::newRow("missing folder") << QStringLiteral("/nonexistent folder/sales.csv");
        QTest::newRow("a pipe there") << QStringLiteral("@pipe.csv");
        QTest::newRow("a folder there") << QStringLiteral("@folder.csv");
    }
    void csvFileThatCannotBeOpened()
    {
        QFETCH(QString, name);
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        if (name.startsWith(u'@')) {
            name = s.dir.filePath(name.mid(1));
            if (name.endsWith(QLatin1String("pipe.csv")))
                QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0644), 0);
            else
                QVERIFY(QDir().mkdir(name));
        }
        s.designAllOfSales(name);
        s.child<QComboBox>("cmbTable")->setFocus();
        s.click("cmdSql");
        QCOMPARE(s.db.prompts.messages.size(), 1);
        const QStringList parts = s.db.prompts.messages.first().split(u'\r');
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0], QStringLiteral("出力（ＣＳＶ）ファイルが開けませんでした"));
        QCOMPARE(parts[1], name);
        QVERIFY2(!parts[2].trimmed().isEmpty(), "the system's reason");
        QCOMPARE(QApplication::focusWidget(), s.child<QLineEdit>("txtName"));
        QVERIFY(s.child<QLabel>("lblMsg")->text().isEmpty());
    }

    // A loaded design brings its CSV name only when the name ends in .csv or
    // .txt and is no link; else txtName is left empty, the status line says
    // why, and a run writes nothing there.
    void loadedCsvName_data()
    {
        QTest::addColumn<QString>("name"); // in the test's folder
        QTest::addColumn<bool>("accepted");
        QTest::newRow(".csv") << QStringLiteral("月次.csv") << true;
        QTest::newRow(".TXT") << QStringLiteral("OUT.TXT") << true;
        QTest::newRow("shell start-up file") << QStringLiteral(".bashrc") << false;
        QTest::newRow("link to it") << QStringLiteral("link.csv") << false;
    }
    void loadedCsvName()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        const QString bashrc = s.dir.filePath(QStringLiteral(".bashrc"));
        QFile start(bashrc);
        QVERIFY(start.open(QIODevice::WriteOnly) && start.write("echo hi\n") == 8);
        start.close();
        QCOMPARE(::symlink(".bashrc", QFile::encodeName(s.dir.filePath(QStringLiteral("link.csv"))).constData()), 0);
        QueryDesign design;
        design.tableName = QStringLiteral("売上");
        design.selectedItems = {QStringLiteral("伝票番号")};
        Settings settings;
        settings.connectionString = backend->connectionString;
        settings.csvFileName = s.dir.filePath(name);
        settings.showStatement = false;
        settings.writeHeader = true;
        const QString tvd = s.dir.filePath(QStringLiteral("loaded.tvd"));
        QCOMPARE(WriteConditionFile(tvd, design, settings), qint16(0));
        QTest::keyClicks(s.child<QLineEdit>("txtName"), QStringLiteral("typed.csv"));
        s.loadConditionFile = [&] {
            ConditionFileDialogModel model(s.db.app, ConditionFileDialogModel::Purpose::Load);
            model.lblFile = tvd;
            model.confirm();
            [&] { QVERIFY2(model.closed, qPrintable(model.lblMsg)); }();
            return model.loaded();
        };
        s.click("cmdRead");
        QCOMPARE(s.conditionFileWindows, 1);
        QCOMPARE(s.child<QListWidget>("lstSelected")->count(), 1);
        QCOMPARE(s.child<QLineEdit>("txtName")->text(), accepted ? settings.csvFileName : QString());
        QCOMPARE(s.child<QLabel>("lblMsg")->text(), accepted ? QString() : texts::csvNameNotCsv());
        QCOMPARE(s.db.app.settings.csvFileName, accepted ? settings.csvFileName : QString());

        s.click("cmdSql");
        if (accepted)
            QVERIFY(QFileInfo(settings.csvFileName).isFile() && !QFileInfo(settings.csvFileName).isSymLink());
        QFile after(bashrc);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("echo hi\n"));
    }

    // Leaving the window for another one (another application) or for a
    // context menu is no move inside it: the box keeps its colour and the
    // part the user selected, so a paste replaces only that part.
    void focusHighlightIgnoresWindowAndPopupSwitches_data()
    {
        QTest::addColumn<QString>("away");
        QTest::newRow("another application") << QStringLiteral("window");
        QTest::newRow("context menu") << QStringLiteral("menu");
    }
    void focusHighlightIgnoresWindowAndPopupSwitches()
    {
        QFETCH(QString, away);
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        QApplication::setActiveWindow(&s.window);
        auto *name = s.child<QLineEdit>("txtName");
        name->setText(QStringLiteral("/data/old.csv"));
        name->setFocus();
        QTRY_COMPARE(name->selectedText(), QStringLiteral("/data/old.csv"));
        name->setSelection(6, 3);
        QCOMPARE(name->selectedText(), QStringLiteral("old"));

        bool yellowMeanwhile = false;
        if (away == QStringLiteral("window")) {
            QWidget other;
            other.show();
            QApplication::setActiveWindow(&other);
            QVERIFY(!name->hasFocus());
            yellowMeanwhile = name->palette().color(QPalette::Base) == ui::kFocusYellow;
            QApplication::setActiveWindow(&s.window);
        } else {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, name->rect().center(),
                                   name->mapToGlobal(name->rect().center()));
            QApplication::sendEvent(name, &menu);
            QTRY_VERIFY(QApplication::activePopupWidget());
            yellowMeanwhile = name->palette().color(QPalette::Base) == ui::kFocusYellow;
            QApplication::activePopupWidget()->close();
        }
        QTRY_VERIFY(name->hasFocus());
        QVERIFY(yellowMeanwhile);
        QTest::qWait(0); // a whole-text selection would be made by a queued call
        QCOMPARE(name->palette().color(QPalette::Base), ui::kFocusYellow);
        QCOMPARE(name->selectedText(), QStringLiteral("old"));
        QGuiApplication::clipboard()->setText(QStringLiteral("new"));
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(name->text(), QStringLiteral("/data/new.csv"));
    }

    // The program may move the focus while the window is inactive (after a
    // message box, say): on return only the box that has the focus is yellow.
    void focusMovedWhileAwayLeavesOneHighlight()
    {
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        QApplication::setActiveWindow(&s.window);
        auto *name = s.child<QLineEdit>("txtName");
        auto *table = s.child<QComboBox>("cmbTable");
        name->setFocus();
        QCOMPARE(name->palette().color(QPalette::Base), ui::kFocusYellow);
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        table->setFocus(Qt::OtherFocusReason);
        QApplication::setActiveWindow(&s.window);
        QTRY_VERIFY(table->hasFocus());
        QCOMPARE(table->palette().color(QPalette::Base), ui::kFocusYellow);
        QCOMPARE(name->palette().color(QPalette::Base), QColor(Qt::white));
    }

    // On a screen smaller than the window (the test screen is 800×600) the
    // window takes the free area, frame and all, and no more; its controls
    // scroll, a control that takes the focus comes into view, and the status
    // line stays in view below them. It cannot be maximised.
    void fitsTheScreen()
    {
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        QApplication::setActiveWindow(&s.window);
        const QRect area = s.window.screen()->availableGeometry();
        QVERIFY2(area.contains(s.window.frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3×%4 on %5×%6")
                                .arg(s.window.frameGeometry().x()).arg(s.window.frameGeometry().y())
                                .arg(s.window.frameGeometry().width()).arg(s.window.frameGeometry().height())
                                .arg(area.width()).arg(area.height())));
        QVERIFY(!(s.window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(s.window.minimumSize(), s.window.maximumSize());
        auto *scroll = s.child<QScrollArea>("scrollArea");
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        auto *lblMsg = s.child<QLabel>("lblMsg");
        QVERIFY(lblMsg->isVisible());
        QVERIFY(!scroll->isAncestorOf(lblMsg));
        QVERIFY(s.window.rect().contains(QRect(lblMsg->mapTo(&s.window, QPoint(0, 0)), lblMsg->size())));

        auto *max = s.child<QLineEdit>("txtMax");
        QTest::mouseClick(s.child<QRadioButton>("optMax0"), Qt::LeftButton);
        max->setFocus(Qt::OtherFocusReason);
        const QRect shown(max->mapTo(scroll->viewport(), QPoint(0, 0)), max->size());
        QVERIFY(scroll->viewport()->rect().contains(shown));
    }

    // txtMax takes digits however they come, without the input method, and
    // typing stops at five characters even after a longer stored limit.
    void rowLimitBoxTakesDigitsOnly()
    {
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        QApplication::setActiveWindow(&s.window);
        auto *max = s.child<QLineEdit>("txtMax");
        QVERIFY(!max->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(max->inputMethodHints() & Qt::ImhDigitsOnly);

        s.window.model().optMaxDo = true;
        s.window.model().txtMaxEnabled = true;
        s.window.model().txtMax = QStringLiteral("1234567");
        s.window.render();
        QCOMPARE(max->text(), QStringLiteral("1234567"));
        max->setFocus();
        max->end(false);
        QTest::keyClicks(max, QStringLiteral("8"));
        QCOMPARE(max->text(), QStringLiteral("1234567"));
        QTest::keyClick(max, Qt::Key_Backspace);
        QTest::keyClick(max, Qt::Key_Backspace);
        QTest::keyClicks(max, QStringLiteral("9"));
        QCOMPARE(max->text(), QStringLiteral("12345"));
        QTest::keyClick(max, Qt::Key_Backspace);
        QTest::keyClicks(max, QStringLiteral("9"));
        QCOMPARE(max->text(), QStringLiteral("12349"));
        QCOMPARE(s.window.model().txtMax, QStringLiteral("12349"));

        // Committed and pasted text goes in whole, full-width digits as
        // digits, or not at all.
        max->clear();
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("１０0a7"));
        QApplication::sendEvent(max, &commit);
        QCOMPARE(max->text(), QString());
        commit.setCommitString(QStringLiteral("１０0"));
        QApplication::sendEvent(max, &commit);
        QCOMPARE(max->text(), QStringLiteral("100"));
        QGuiApplication::clipboard()->setText(QStringLiteral("2,5"));
        QTest::keyClick(max, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(max->text(), QStringLiteral("100"));
        QGuiApplication::clipboard()->setText(QStringLiteral("２5"));
        QTest::keyClick(max, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(max->text(), QStringLiteral("10025"));
        QCOMPARE(s.window.model().txtMax, QStringLiteral("10025"));
    }

    // The test screen is too small for the designer: its controls scroll,
    // and the run buttons and Close stay in view below them. Wherever the
    // view stands, a press on a button that is wholly in view is a click on
    // it: taking the focus from the mouse does not scroll the view under
    // the release. The press and the release go through the window, by
    // position, as the window system delivers them.
    void everyButtonInViewTakesItsClick_data()
    {
        QTest::addColumn<int>("position"); // of the scroll range, in halves
        QTest::newRow("top") << 0;
        QTest::newRow("middle") << 1;
        QTest::newRow("bottom") << 2;
    }
    void everyButtonInViewTakesItsClick()
    {
        QFETCH(int, position);
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        int ran = 0;
        s.dataSourceDialog = [&] {
            ++ran;
            return DataSourceDialogModel::Result{DataSourceDialogModel::Outcome::Connected, std::nullopt};
        };
        QApplication::setActiveWindow(&s.window);
        s.pick("cmbTable", u"売上"_s);
        auto *scroll = s.child<QScrollArea>("scrollArea");
        QScrollBar *bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const int scrolledTo = bar->maximum() * position / 2;

        const QRect view(scroll->viewport()->mapTo(&s.window, QPoint(0, 0)), scroll->viewport()->size());
        const auto inView = [&](QWidget *w) {
            const QRect at(w->mapTo(&s.window, QPoint(0, 0)), w->size());
            return w->isVisible() && w->isEnabled() && (view.contains(at) || !scroll->isAncestorOf(w));
        };
        // Each button with what shows that its click ran.
        const int windowsBefore = s.conditionFileWindows;
        const QList<std::pair<const char *, std::function<bool()>>> buttons{
            {"cmdEnv", [&] { return ran == 1; }},
            {"cmdRead", [&] { return s.conditionFileWindows == windowsBefore + 1; }},
            {"cmdSave", [&] { return s.conditionFileWindows == windowsBefore + 2; }},
            {"cmdSelAll", [&] { return s.child<QListWidget>("lstSel")->count() == 0; }},
            {"cmdCanAll", [&] { return s.child<QListWidget>("lstSelected")->count() == 0; }},
            {"cmdSql", [&] { return !s.child<QLabel>("lblMsg")->text().isEmpty(); }},
            {"cmdExe", [&] { return !s.child<QLabel>("lblMsg")->text().isEmpty(); }},
            {"cmdEnd", [&] { return s.db.prompts.messages.contains(texts::saveOnExitQuestion()); }},
        };
        QStringList pressed;
        for (const auto &[name, ran] : buttons) {
            auto *button = s.child<QPushButton>(name);
            // A run that names a control to correct brings that one into view.
            bar->setValue(scrolledTo);
            if (!inView(button))
                continue;
            if (QLatin1String(name) == "cmdEnd")
                s.db.prompts.answers.enqueue(Answer::Cancel);
            s.window.model().lblMsg.clear();
            s.window.render();
            const QPoint at = button->mapTo(&s.window, button->rect().center());
            QTest::mousePress(s.window.windowHandle(), Qt::LeftButton, {}, at);
            QCOMPARE(bar->value(), scrolledTo);
            QTest::mouseRelease(s.window.windowHandle(), Qt::LeftButton, {}, at);
            QVERIFY2(ran(), name);
            if (QLatin1String(name) == "cmdEnv")
                s.pick("cmbTable", u"売上"_s);
            pressed << QLatin1String(name);
        }
        // The command buttons are always among them.
        for (const char *name : {"cmdSql", "cmdExe", "cmdEnd"})
            QVERIFY2(pressed.contains(QLatin1String(name)), qPrintable(pressed.join(u' ')));
        QVERIFY(pressed.size() > 3);
    }

    // Where the screen has room for the whole designer, nothing scrolls and
    // the command buttons stand right under the sort keys, as in one layout.
    void commandButtonsFollowTheControlsWhereAllFits()
    {
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        auto *scroll = s.child<QScrollArea>("scrollArea");
        auto *content = s.child<QWidget>("content");
        auto *actions = s.child<QWidget>("actionRow");
        s.window.setFixedSize(std::max(content->sizeHint().width(), actions->sizeHint().width()) + 40,
                              content->sizeHint().height() + actions->sizeHint().height()
                                  + s.child<QWidget>("statusRow")->sizeHint().height() + 40);
        QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
        auto *frame2 = s.child<QWidget>("Frame2");
        auto *create = s.child<QPushButton>("cmdSql");
        const int frameBottom = frame2->mapTo(&s.window, QPoint(0, frame2->height())).y();
        const int buttonTop = create->mapTo(&s.window, QPoint(0, 0)).y();
        QVERIFY2(buttonTop - frameBottom < 3 * s.window.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing) + 12,
                 qPrintable(QStringLiteral("%1 px between the sort keys and the buttons").arg(buttonTop - frameBottom)));
        // Tab goes from the last of the controls on to the buttons, as before.
        QWidget *next = s.child<QLineEdit>("txtMax")->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        QCOMPARE(next, static_cast<QWidget *>(create));
    }

    // A run's check empties the status line, and the window shows it empty
    // before the statement window opens over it; while the run goes on no
    // button shows the focus, and afterwards the pressed one has it again.
    void aRunShowsAnEmptyStatusLineAndParksTheFocus_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("作成") << u"cmdSql"_s;
        QTest::newRow("Excel に変換") << u"cmdCnv"_s;
    }
    void aRunShowsAnEmptyStatusLineAndParksTheFocus()
    {
        QFETCH(QString, button);
        REQUIRE_BACKEND("sqlite");
        ConnectedApp db(*backend);
        db.app.settings.showStatement = true;
        db.app.settings.converterPath = u"/bin/true"_s;
        RecordingSeams recording(db.app);
        // The statement window: what the designer looks like behind it.
        struct LookingStatementView : StatementView {
            AppState &app;
            QWidget *window = nullptr;
            int statusPixels = -1;
            QWidget *focus = nullptr;
            QString focusedButton;
            explicit LookingStatementView(AppState &a) : app(a) {}
            void showModal() override
            {
                auto *label = window->findChild<QLabel *>(u"lblMsg"_s);
                const QRect at(label->mapTo(window, QPoint(0, 0)), label->size());
                const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
                const QImage drawn = shot.copy(QRect(at.topLeft() * shot.devicePixelRatio(), at.size() * shot.devicePixelRatio()));
                statusPixels = 0;
                for (int y = 0; y < drawn.height(); ++y) {
                    for (int x = 0; x < drawn.width(); ++x) {
                        const QColor c = drawn.pixelColor(x, y);
                        statusPixels += c.red() > c.green() + 60 && c.green() < 0x60; // the dark red of the text
                    }
                }
                focus = QApplication::focusWidget();
                for (QPushButton *b : window->findChildren<QPushButton *>()) {
                    if (b->hasFocus())
                        focusedButton = b->objectName();
                }
                app.cancelRequested = 1;
            }
        } statement(db.app);
        RunSeams runSeams{recording, recording, recording, statement};
        QTemporaryDir dir;
        SettingsFile settingsFile(dir.filePath(u"torvelo.ini"_s));
        DesignerWindow window(db.app, settingsFile, runSeams, DesignerWindows{});
        statement.window = &window;
        window.show();
        window.firstActivation();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *table = window.findChild<QComboBox *>(u"cmbTable"_s);
        table->setCurrentIndex(table->findText(u"売上"_s));
        Q_EMIT table->activated(table->currentIndex());
        QTest::mouseClick(window.findChild<QPushButton *>(u"cmdSelAll"_s), Qt::LeftButton);
        QTest::mouseClick(window.findChild<QRadioButton *>(u"optMax0"_s), Qt::LeftButton);
        auto *max = window.findChild<QLineEdit *>(u"txtMax"_s);
        max->setFocus();
        max->selectAll();
        QTest::keyClick(max, Qt::Key_Backspace);
        auto *pressed = window.findChild<QPushButton *>(button);
        QVERIFY(pressed->isVisible());
        QTest::mouseClick(pressed, Qt::LeftButton);
        QCOMPARE(window.findChild<QLabel *>(u"lblMsg"_s)->text(), texts::setRowLimit());
        QCOMPARE(statement.statusPixels, -1); // refused before any statement

        max->setFocus();
        QTest::keyClicks(max, u"50"_s);
        QTest::mouseClick(pressed, Qt::LeftButton);
        QVERIFY(statement.statusPixels >= 0);
        QCOMPARE(statement.statusPixels, 0);
        QVERIFY2(!qobject_cast<QPushButton *>(statement.focus),
                 qPrintable(statement.focus ? statement.focus->objectName() : u"none"_s));
        QCOMPARE(statement.focusedButton, QString());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(pressed));
    }

    // The Enter chain ends on a button; a frame shows it has the focus.
    void focusOnAButtonShows()
    {
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        QApplication::setActiveWindow(&s.window);
        QTest::mouseClick(s.child<QRadioButton>("optMax0"), Qt::LeftButton);
        auto *exe = s.child<QPushButton>("cmdExe");
        const int unfocused = darkPixels(exe);
        s.child<QLineEdit>("txtMax")->setFocus();
        QTest::keyClick(s.child<QLineEdit>("txtMax"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), exe);
        const int focused = darkPixels(exe);
        QVERIFY2(focused - unfocused > (exe->width() + exe->height()) / 2,
                 qPrintable(QStringLiteral("%1 dark pixels without the focus, %2 with it").arg(unfocused).arg(focused)));
    }

    // A value with a line break (as the value dialog can pick one) would
    // split over two fields of the condition file: saving is refused, the
    // status line says why and the focus goes to the box.
    void savingAValueWithALineBreakIsRefused_data()
    {
        QTest::addColumn<QString>("operatorText");
        QTest::addColumn<QString>("box");
        QTest::newRow("first box") << QStringLiteral("＝") << QStringLiteral("txtKey10");
        QTest::newRow("second box of a range") << QStringLiteral("範囲") << QStringLiteral("txtKey20");
    }
    void savingAValueWithALineBreakIsRefused()
    {
        QFETCH(QString, operatorText);
        QFETCH(QString, box);
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        QApplication::setActiveWindow(&s.window);
        s.pick("cmbTable", QStringLiteral("売上"));
        s.click("cmdSelAll");
        s.pick("cmbSitem0", QStringLiteral("備考"));
        s.pick("cmbPtn0", operatorText);
        s.window.model().conditions[0].txtKey1 = QStringLiteral("'一行目'");
        s.window.model().conditions[0].txtKey2 = QStringLiteral("'一行目'");
        (box == QStringLiteral("txtKey10") ? s.window.model().conditions[0].txtKey1 : s.window.model().conditions[0].txtKey2)
            = QStringLiteral("'一行目\n二行目LF'");
        s.window.render();
        s.click("cmdSave");
        QCOMPARE(s.conditionFileWindows, 0);
        QCOMPARE(s.child<QLabel>("lblMsg")->text(), texts::lineBreakInValue());
        QCOMPARE(QApplication::focusWidget()->objectName(), box);

        s.child<QLineEdit>(qPrintable(box))->clear();
        QTest::keyClicks(s.child<QLineEdit>(qPrintable(box)), QStringLiteral("'one line'"));
        s.click("cmdSave");
        QCOMPARE(s.conditionFileWindows, 1);
        QVERIFY(s.child<QLabel>("lblMsg")->text().isEmpty());
    }

    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        QTest::newRow("yes") << int(Answer::Yes) << true << true;
        QTest::newRow("no") << int(Answer::No) << true << false;
        QTest::newRow("cancel") << int(Answer::Cancel) << false << false;
    }
    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        s.child<QCheckBox>("chkSql")->click();
        s.db.prompts.answers.enqueue(Answer(answer));
        s.click("cmdEnd");
        QCOMPARE(s.db.prompts.messages.last(), QStringLiteral("終了時に内容を保存しますか？"));
        QCOMPARE(s.window.isVisible(), !closed);
        QCOMPARE(QFile::exists(s.settingsFile.path()), written);
        if (written)
            QCOMPARE(s.settingsFile.ReadSetting(QStringLiteral("環境設定"), QStringLiteral("ＳＱＬ表示")), QStringLiteral("OFF"));
        QCOMPARE(s.db.app.odbc.isOpen(), !closed);
    }

    // While the export lets events run, the rest of the designer ignores the
    // user: no table pick, no close question, no closing; the run buttons
    // show that a run is under way, and the export ends whole.
    void designerIsDeafWhileExporting()
    {
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        const QString csv = s.dir.filePath(QStringLiteral("sales.csv"));
        s.designAllOfSales(csv);
        auto *table = s.child<QComboBox>("cmbTable");
        const QString picked = table->currentText();

        bool runButtonsDisabled = true;
        bool acted = false;
        s.seams.whileYielding = [&] {
            if (acted)
                return;
            acted = true;
            for (const char *name : {"cmdSql", "cmdExe", "cmdCnv"})
                runButtonsDisabled = runButtonsDisabled && !s.child<QPushButton>(name)->isEnabled();
            table->setFocus();
            QTest::keyClick(table, Qt::Key_Down);
            QTest::mouseClick(s.child<QPushButton>("cmdEnd"), Qt::LeftButton);
            QTest::mouseClick(s.child<QPushButton>("cmdEnv"), Qt::LeftButton);
            s.window.close();
        };
        s.db.prompts.answers.enqueue(Answer::No); // the quote question, the one prompt of the run
        s.click("cmdSql");

        QVERIFY(acted);
        QVERIFY(runButtonsDisabled);
        QCOMPARE(s.db.prompts.messages.size(), 1);
        QVERIFY(s.db.prompts.messages[0].startsWith(QStringLiteral("データ中に")));
        QVERIFY(s.window.isVisible());
        QCOMPARE(table->currentText(), picked);
        QCOMPARE(s.child<QListWidget>("lstSelected")->count(), 6);
        QVERIFY(s.child<QPushButton>("cmdSql")->isEnabled());
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(readCsv(codec::fromCp932(file.readAll())).size(), 9);

        // Afterwards the designer answers again.
        s.seams.whileYielding = nullptr;
        QTest::keyClick(table, Qt::Key_Down);
        QVERIFY(table->currentText() != picked);
    }

    // "環境設定" that connects anew, by "実行" or by loading a condition file,
    // leaves a designer that matches the cleared design: no table, no
    // columns, and no value or "Or" of the old design greyed in its rows (a
    // loaded design fills only its own rows). "閉じる" keeps the design.
    void dataSourceChangeLeavesNoStaleValues_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("実行") << QStringLiteral("cmdGo");
        QTest::newRow("読　込") << QStringLiteral("cmdRead");
        QTest::newRow("閉じる") << QStringLiteral("cmdEnd");
    }
    void dataSourceChangeLeavesNoStaleValues()
    {
        QFETCH(QString, button);
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        s.db.app.settings.csvFileName = s.dir.filePath(QStringLiteral("out.csv"));
        s.pick("cmbTable", QStringLiteral("売上"));
        s.click("cmdSelAll");
        s.pick("cmbSitem0", QStringLiteral("数量"));
        QTest::keyClicks(s.child<QLineEdit>("txtKey10"), QStringLiteral("3"));
        s.pick("cmbSitem1", QStringLiteral("日付"));
        s.child<QRadioButton>("optOr0")->click(); // the frame takes it once row 1 has a column
        QVERIFY(s.child<QRadioButton>("optOr0")->isChecked());
        s.pick("cmbPtn1", QStringLiteral("範囲"));
        QTest::keyClicks(s.child<QLineEdit>("txtKey11"), QStringLiteral("'2020/01/01'"));
        QTest::keyClicks(s.child<QLineEdit>("txtKey21"), QStringLiteral("'2020/12/31'"));
        s.pick("cmbKitem0", QStringLiteral("伝票番号"));

        QueryDesign design;
        design.tableName = QStringLiteral("売上");
        design.selectedItems = {QStringLiteral("商品名")};
        design.conditions = {ConditionRow{QStringLiteral("商品名"), 0, QStringLiteral("'りんご'"), QString(), false}};
        Settings carried;
        carried.connectionString = backend->connectionString;
        carried.csvFileName = s.dir.filePath(QStringLiteral("loaded.csv"));
        const QString tvd = s.dir.filePath(QStringLiteral("loaded.tvd"));
        QCOMPARE(WriteConditionFile(tvd, design, carried), qint16(0));
        s.dataSourceDialog = [&] {
            DataSourceDialog dialog(s.db.app, DataSourceDialog::Opener::Designer, [&] {
                ConditionFileDialogModel model(s.db.app, ConditionFileDialogModel::Purpose::Load);
                model.lblFile = tvd;
                model.confirm();
                return model.loaded();
            }, &s.window);
            QTimer::singleShot(0, &dialog, [&] {
                QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
            });
            dialog.exec();
            return dialog.result();
        };
        s.click("cmdEnv");
        QVERIFY2(s.db.prompts.messages.isEmpty(), qPrintable(s.db.prompts.messages.join(u'|')));

        auto text = [&](const char *name) { return s.child<QLineEdit>(name)->text(); };
        if (button == QLatin1String("cmdEnd")) {
            QCOMPARE(s.child<QComboBox>("cmbTable")->currentText(), QStringLiteral("売上"));
            QCOMPARE(text("txtKey10"), QStringLiteral("3"));
            QVERIFY(s.child<QRadioButton>("optOr0")->isChecked());
            QCOMPARE(text("txtKey21"), QStringLiteral("'2020/12/31'"));
            QCOMPARE(s.child<QComboBox>("cmbKitem0")->currentText(), QStringLiteral("伝票番号"));
            return;
        }
        const bool loaded = button == QLatin1String("cmdRead");
        QCOMPARE(s.child<QComboBox>("cmbTable")->currentText(), loaded ? QStringLiteral("売上") : QString());
        QCOMPARE(s.child<QListWidget>("lstSelected")->count(), loaded ? 1 : 0);
        QCOMPARE(s.child<QComboBox>("cmbKitem0")->currentIndex(), loaded ? 0 : -1);
        QCOMPARE(s.child<QComboBox>("cmbKptn0")->isEnabled(), false);
        for (int row = 0; row < DesignerModel::kConditionRows; ++row) {
            const QString rowName = QString::number(row);
            auto *key1 = s.window.findChild<QLineEdit *>(u"txtKey1"_s + rowName);
            auto *key2 = s.window.findChild<QLineEdit *>(u"txtKey2"_s + rowName);
            const bool loadedRow = loaded && row == 0;
            QCOMPARE(key1->text(), loadedRow ? QStringLiteral("'りんご'") : QString());
            QCOMPARE(key1->isEnabled(), loadedRow);
            QCOMPARE(key2->text(), QString());
            QVERIFY(!key2->isEnabled());
            QCOMPARE(s.window.findChild<QLabel *>(u"lblType"_s + rowName)->text().isEmpty(), !loadedRow);
            if (row < DesignerModel::kConditionRows - 1)
                QVERIFY(s.window.findChild<QRadioButton *>(u"optAnd"_s + rowName)->isChecked());
        }
    }

    void closeBoxAsksNothing()
    {
        REQUIRE_BACKEND("sqlite");
        Shown s(*backend);
        s.window.close();
        QVERIFY(s.db.prompts.messages.isEmpty());
        QVERIFY(!QFile::exists(s.settingsFile.path()));
        QVERIFY(!s.db.app.odbc.isOpen());
    }
};

QTEST_MAIN(TestDesignerWindow)
#include "test_designer_window.moc"

// Every window's frame as a real window manager makes it: run by
// scripts/window-manager-session.sh on an X display with openbox. What the
// manager allows a window is read back with xprop, as any X tool sees it.
#include "core/app_state.h"
#include "core/ini_file.h"
#include "designer/detail_exchange.h"
#include "export/run_seams.h"
#include "support/connected_app.h"
#include "support/scripted_prompts.h"
#include "ui/data_source_dialog.h"
#include "ui/detail_dialog.h"
#include "ui/folder_dialog.h"
#include "ui/designer_window.h"
#include "ui/aggregate_dialog.h"
#include "ui/converter_dialog.h"
#include "ui/condition_file_dialog.h"
#include "ui/statement_dialog.h"
#include "ui/progress_window.h"
#include "ui/version_dialog.h"
#include "ui/qt_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QScreen>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the window manager lets the user do with a window, and what the
// window asks for in its Motif hints.
struct Frame {
    QStringList allowed; // _NET_WM_ALLOWED_ACTIONS without the prefix: MINIMIZE, MAXIMIZE_HORZ, CLOSE, ...
    QString motif;       // the hints as xprop prints them
    bool motifAllowsMinimise = true;
    bool motifAllowsMaximise = true;
    bool active = false; // the window took the keyboard
};

QString xprop(QWidget *window)
{
    QProcess process;
    process.start(u"xprop"_s, {u"-id"_s, QString::number(window->winId()), u"_NET_WM_ALLOWED_ACTIONS"_s,
                               u"_MOTIF_WM_HINTS"_s});
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The frame once the window manager has taken the window on.
Frame frameOf(QWidget *window)
{
    QString text;
    (void)QTest::qWaitFor([&] {
        text = xprop(window);
        return text.contains(u"_NET_WM_ALLOWED_ACTIONS(ATOM) ="_s);
    }, 10000);
    Frame frame;
    static const QRegularExpression action(u"_NET_WM_ACTION_(\\w+)"_s);
    for (const QRegularExpressionMatch &m : action.globalMatch(text))
        frame.allowed << m.captured(1);
    static const QRegularExpression motif(u"_MOTIF_WM_HINTS\\([^)]*\\) = (0x[0-9a-f]+), (0x[0-9a-f]+)"_s);
    if (const QRegularExpressionMatch m = motif.match(text); m.hasMatch()) {
        frame.motif = m.captured(0);
        const uint flags = m.captured(1).toUInt(nullptr, 16);
        const uint functions = m.captured(2).toUInt(nullptr, 16);
        // Without the functions flag every function is allowed; with MWM_FUNC_ALL
        // the other bits name what is taken away, else what is given.
        const auto allows = [&](uint function) {
            if (!(flags & 1u))
                return true;
            return (functions & 1u) ? !(functions & function) : bool(functions & function);
        };
        frame.motifAllowsMinimise = allows(1u << 3);
        frame.motifAllowsMaximise = allows(1u << 4);
    }
    return frame;
}

// Reads the frame of the modal window once it is up, then closes it as a
// cancel would, so that a failed check cannot leave the test waiting.
void frameWhenUp(Frame &frame, bool &seen, int attempts = 500)
{
    QTimer::singleShot(10, [&frame, &seen, attempts] {
        QWidget *window = QApplication::activeModalWidget();
        if (!window || !window->isVisible()) {
            if (attempts > 0)
                frameWhenUp(frame, seen, attempts - 1);
            return;
        }
        frame = frameOf(window);
        frame.active = QTest::qWaitForWindowActive(window);
        seen = true;
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->done(QDialog::Rejected);
    });
}

bool windowManagerIs(const char *name)
{
    QProcess process;
    process.start(u"sh"_s, {u"-c"_s, u"xprop -id $(xprop -root _NET_SUPPORTING_WM_CHECK | awk '{print $5}') _NET_WM_NAME"_s});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).contains(u'"' + QLatin1String(name) + u'"');
}

// The window manager's title bar over the window, as drawn on the screen,
// the window active.
QImage titleBar(QWidget *window)
{
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window);
    QTest::qWait(300); // the manager redraws the frame as active
    const QRect outer = window->frameGeometry();
    const int title = window->geometry().top() - outer.top();
    if (title <= 0)
        return {};
    return window->screen()->grabWindow(0, outer.left(), outer.top(), outer.width(), title).toImage();
}

// The buttons at the right end of a title bar: runs of columns that differ
// from the bar's own colour in the same row (a title bar may be shaded
// from top to bottom), taken between the title and the buttons.
int titleButtons(const QImage &bar)
{
    const int plainColumn = bar.width() * 3 / 4;
    const auto differs = [&](int x, int y) {
        const QColor a = bar.pixelColor(x, y), b = bar.pixelColor(plainColumn, y);
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60;
    };
    int buttons = 0;
    bool inButton = false;
    int gap = 0;
    // From the right end leftwards, until a stretch of plain bar as wide as
    // the bar is high ends the buttons.
    for (int x = bar.width() - 1; x > plainColumn; --x) {
        bool marked = false;
        for (int y = bar.height() / 4; y <= bar.height() * 3 / 4 && !marked; ++y)
            marked = differs(x, y);
        if (marked) {
            buttons += !inButton;
            inButton = true;
            gap = 0;
        } else {
            inButton = false;
            if (++gap > bar.height())
                break;
        }
    }
    return buttons;
}

class NoSeams : public ProgressView, public EventPump, public ScreenSaver, public StatementView {
public:
    void show() override {}
    void hide() override {}
    void setCount(qint32) override {}
    void unload() override {}
    void yield() override {}
    void setActive(bool) override {}
    void showModal() override {}
};

} // namespace

class TestFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // No dialog can be minimised (a minimised modal dialog hides the whole
    // program) or maximised: the program's own, Qt's message boxes, the
    // file dialog and the data source list alike. Each one gets the keyboard
    // as it opens.
    void noDialogCanBeMinimisedOrMaximised_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const char *name : {"frmDBsel", "frmDetail", "frmExtend", "frmProp", "frmRead", "frmDir", "frmSQLEdit",
                                 "frmVer", "message", "question", "file", "data sources", "login"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void noDialogCanBeMinimisedOrMaximised()
    {
        QFETCH(QString, dialog);
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        AppState app{prompts};
        app.settings.workFolder = dir.path() + u'/';
        QtPrompts qtPrompts(u"Torvel for ODBC"_s);
        std::unique_ptr<ConnectedApp> db;
        DetailExchange exchange;
        if (dialog == u"frmDetail"_s) {
            REQUIRE_BACKEND("sqlite");
            db = std::make_unique<ConnectedApp>(*backend);
        }

        std::map<QString, std::function<void()>> openings;
        openings[u"frmDBsel"_s] = [&] {
            DataSourceDialog window(app, DataSourceDialog::Opener::StartUp, {});
            window.exec();
        };
        openings[u"frmDetail"_s] = [&] {
            QString box;
            DetailDialog::run(db->app, exchange, sourceFor(db->app.odbc, u"売上"_s, u"日付"_s), box);
        };
        openings[u"frmExtend"_s] = [&] {
            EntryList sel{{u"数量"_s, 4, false}}, selected;
            AggregateDialog::run(app, sel, selected);
        };
        openings[u"frmProp"_s] = [&] { ConverterDialog::run(app, dir.filePath(u"a.csv"_s), nullptr); };
        openings[u"frmRead"_s] = [&] { ConditionFileDialog::load(app, nullptr); };
        openings[u"frmDir"_s] = [&] {
            FolderDialog window(app);
            window.exec();
        };
        openings[u"frmSQLEdit"_s] = [&] {
            app.statementText = u"SELECT 1"_s;
            StatementDialog window(app);
            window.exec();
        };
        openings[u"frmVer"_s] = [&] { VersionDialog::run(app, nullptr); };
        openings[u"message"_s] = [&] { qtPrompts.showMessage(u"お知らせ"_s); };
        openings[u"question"_s] = [&] { qtPrompts.askYesNoCancel(u"終了時に内容を保存しますか？"_s); };
        openings[u"file"_s] = [&] {
            FileDialogRequest request;
            request.title = u"ＣＳＶファイル名の指定"_s;
            request.initialPath = dir.filePath(u"a.csv"_s);
            qtPrompts.chooseFile(request);
        };
        openings[u"data sources"_s] = [&] {
            qtPrompts.chooseDataSource({DataSourceInfo{u"Demo"_s, u"SQLite3"_s, false}});
        };
        openings[u"login"_s] = [&] {
            LoginRequest request;
            request.dataSource = u"Demo"_s;
            qtPrompts.askLogin(request);
        };

        Frame frame;
        bool seen = false;
        frameWhenUp(frame, seen);
        openings.at(dialog)();
        QVERIFY2(seen, "the dialog did not open");
        QVERIFY2(frame.active, "the dialog did not get the keyboard");
        QVERIFY2(!frame.allowed.isEmpty(), "the window manager did not take the window on");
        for (const char *action : {"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"})
            QVERIFY2(!frame.allowed.contains(QLatin1String(action)), qPrintable(frame.allowed.join(u' ')));
        QVERIFY2(frame.allowed.contains(u"MOVE"_s), qPrintable(frame.allowed.join(u' ')));
        QVERIFY2(!frame.motif.isEmpty(), "no Motif hints");
        QVERIFY2(!frame.motifAllowsMinimise && !frame.motifAllowsMaximise, qPrintable(frame.motif));
    }

    // The progress window, shown beside the designer without the focus, has
    // the same frame.
    void progressWindow()
    {
        ScriptedPrompts prompts;
        AppState app{prompts};
        ProgressWindow status(app);
        status.show();
        QVERIFY(QTest::qWaitForWindowExposed(&status));
        const Frame frame = frameOf(&status);
        status.unload();
        QVERIFY2(!frame.allowed.isEmpty(), "the window manager did not take the window on");
        for (const char *action : {"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"})
            QVERIFY2(!frame.allowed.contains(QLatin1String(action)), qPrintable(frame.allowed.join(u' ')));
    }

    // The designer, the program's main window, can be minimised but not
    // maximised: it keeps its size.
    void designerMinimisesButDoesNotMaximise()
    {
        REQUIRE_BACKEND("sqlite");
        ConnectedApp db(*backend);
        QTemporaryDir dir;
        SettingsFile settingsFile(dir.filePath(u"torvelo.ini"_s));
        NoSeams none;
        RunSeams seams{none, none, none, none};
        DesignerWindow designer(db.app, settingsFile, seams, DesignerWindows{});
        designer.show();
        designer.firstActivation();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        const Frame frame = frameOf(&designer);
        QVERIFY2(frame.allowed.contains(u"MINIMIZE"_s), qPrintable(frame.allowed.join(u' ')));
        for (const char *action : {"MAXIMIZE_HORZ", "MAXIMIZE_VERT"})
            QVERIFY2(!frame.allowed.contains(QLatin1String(action)), qPrintable(frame.allowed.join(u' ')));
        QVERIFY2(!frame.motifAllowsMaximise, qPrintable(frame.motif));

        // The drawn frame, not only the hints: beside a window of the same
        // width and title that can be maximised, the designer's title bar
        // has one button fewer at its right end.
        const QImage drawn = titleBar(&designer);
        designer.hide();
        QWidget reference;
        reference.setWindowTitle(designer.windowTitle());
        reference.resize(designer.width(), 200);
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        QVERIFY(!frameOf(&reference).allowed.isEmpty());
        const QImage resizable = titleBar(&reference);
        if (!qEnvironmentVariableIsEmpty("TORVEL_FRAME_SHOTS")) {
            drawn.save(qEnvironmentVariable("TORVEL_FRAME_SHOTS") + u"/designer-title.png"_s);
            resizable.save(qEnvironmentVariable("TORVEL_FRAME_SHOTS") + u"/resizable-title.png"_s);
        }
        QVERIFY(!drawn.isNull() && drawn.size() == resizable.size());
        const int designerButtons = titleButtons(drawn);
        const int referenceButtons = titleButtons(resizable);
        QVERIFY(referenceButtons >= 2);
        // Openbox 3.6 lays out its title buttons by window type alone: it
        // draws a maximise button on every normal window, whatever the Motif
        // hints and the allowed actions say (the button does nothing). Only
        // a utility or toolbar type removes it, and with it the minimise
        // button this window must keep.
        if (windowManagerIs("Openbox"))
            QEXPECT_FAIL("", "openbox draws the maximise button on every normal window", Continue);
        QVERIFY2(designerButtons == referenceButtons - 1,
                 qPrintable(u"%1 buttons on the designer, %2 on a resizable window"_s.arg(designerButtons).arg(referenceButtons)));
    }
};

QTEST_MAIN(TestFrames)
#include "test_frames.moc"

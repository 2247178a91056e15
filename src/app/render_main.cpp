// torvel-render: writes a PNG of every window, in its first state and with a
// sample design, into a folder for review.
//   torvel-render [--screen] OUTDIR [CONNECTION [FOLDER]]
// (default connection: DSN=TorvelDemo;). FOLDER holds the CSV file and is the
// work folder the windows show (default: a temporary folder).
// With --screen, on a real X server with a window manager, each picture is
// taken from the screen with the window's frame, beside a text file with the
// frame's hints; a few more show the keyboard focus as the user sees it.
#include "common/silent_prompts.h"
#include "core/app_state.h"
#include "core/ini_file.h"
#include "designer/create_csv.h"
#include "designer/design_capture.h"
#include "designer/detail_exchange.h"
#include "export/run_seams.h"
#include "ui/data_source_chooser.h"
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
#include "ui/window_helpers.h"
#include "core/session_connect.h"
#include "db/dbms_traits.h"
#include "db/identifiers.h"
#include "designer/run_design.h"
#include "sql/statement_builder.h"
#include "app/texts.h"
#include "designer/texts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <cstdio>

namespace {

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

bool onScreen = false;

// Lets the window system and the window manager catch up for a moment.
void settle(int milliseconds = 400)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

QPixmap take(QWidget *window)
{
    if (!onScreen)
        return window->grab();
    const QRect frame = window->frameGeometry();
    return window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

// Work in progress shows the hourglass.
bool busy()
{
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// The window as it looks once it has settled (no work in progress, and two
// looks a moment apart agree), or after a few seconds with a note: with its
// frame when on screen.
void picture(QWidget *window, const QDir &out, const QString &name)
{
    const QString path = out.filePath(name + QStringLiteral(".png"));
    QElapsedTimer clock;
    clock.start();
    QImage last;
    QPixmap pixmap;
    do {
        settle(onScreen ? 200 : 20);
        last = pixmap.toImage();
        pixmap = take(window);
    } while ((busy() || pixmap.toImage() != last) && clock.elapsed() < 5000);
    if (busy() || pixmap.toImage() != last)
        std::fprintf(stderr, "%s did not settle within 5 s\n", qPrintable(name));
    if (!pixmap.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// What the window asks of the window manager, and what the manager allows.
void frameReport(QWidget *window, const QDir &out, const QString &name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("_MOTIF_WM_HINTS"), QStringLiteral("_NET_WM_WINDOW_TYPE"),
                                          QStringLiteral("_NET_WM_ALLOWED_ACTIONS"), QStringLiteral("WM_NORMAL_HINTS")});
    xprop.waitForFinished();
    writeFile(out.filePath(name + QStringLiteral("-frame.txt")), xprop.readAllStandardOutput());
}

void save(QWidget *window, const QDir &out, const QString &name)
{
    window->show();
    QApplication::processEvents();
    picture(window, out, name);
    if (onScreen)
        frameReport(window, out, name);
    window->hide();
}

// Waits until the window manager has given the window the focus.
void waitUntilActive(QWidget *window)
{
    QElapsedTimer clock;
    clock.start();
    while (!window->isActiveWindow() && clock.elapsed() < 3000)
        settle(50);
    if (!window->isActiveWindow())
        std::fprintf(stderr, "%s did not become the active window\n", qPrintable(window->windowTitle()));
    settle();
}

// The keyboard focus as the user sees it: on a button the Enter chain
// reached, and in a box across a switch to another window and a context
// menu. The window manager gives the focus to a window as it appears, and
// back to the designer when that one goes.
// The folder tree of a picture shows the branch down to the demo folder and
// nothing else of the machine that draws it.
void treeOnlyTo(QWidget *window, const QDir &demo)
{
    auto *tree = window->findChild<QTreeView *>(QStringLiteral("dirDir"));
    auto *folders = tree ? qobject_cast<QFileSystemModel *>(tree->model()) : nullptr;
    if (!folders)
        return;
    folders->setNameFilters(demo.absolutePath().split(u'/', Qt::SkipEmptyParts));
    folders->setNameFilterDisables(false);
    // AllDirs would keep every folder whatever its name.
    folders->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
}

void focusPictures(DesignerWindow &designer, const QDir &out)
{
    QLabel other(texts::demoOtherApplication());
    other.setWindowTitle(texts::demoOtherApplication());
    other.setMinimumSize(360, 120);
    designer.show();
    settle();
    other.show();
    other.move(designer.frameGeometry().topLeft() + QPoint(40, 380));
    waitUntilActive(&other);
    other.hide();
    waitUntilActive(&designer);
    designer.findChild<QPushButton *>(QStringLiteral("cmdExe"))->setFocus(Qt::OtherFocusReason);
    picture(&designer, out, QStringLiteral("frmExcel-focus-button"));

    auto *name = designer.findChild<QLineEdit *>(QStringLiteral("txtName"));
    name->setFocus(Qt::OtherFocusReason);
    settle();
    name->setSelection(int(name->text().lastIndexOf(u'/')) + 1, 2);
    other.show();
    waitUntilActive(&other);
    picture(&designer, out, QStringLiteral("frmExcel-focus-elsewhere"));
    other.hide();
    waitUntilActive(&designer);
    picture(&designer, out, QStringLiteral("frmExcel-focus-back"));

    QTimer::singleShot(600, [&] {
        picture(&designer, out, QStringLiteral("frmExcel-focus-menu"));
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    const QPoint at = name->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, name->mapToGlobal(at));
    QApplication::sendEvent(name, &menu);
    settle(1000); // the menu is open until the timer above closes it
    picture(&designer, out, QStringLiteral("frmExcel-focus-after-menu"));
    designer.hide();
}

int pickIndex(const EntryList &entries, const QString &text)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].text == text)
            return i;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    ui::useJapaneseInterface();
    ui::useFocusFrames();
    QStringList args = QApplication::arguments();
    onScreen = args.removeAll(QStringLiteral("--screen")) > 0;
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: torvel-render [--screen] OUTDIR [CONNECTION]\n");
        return 2;
    }
    QDir out(args[1]);
    out.mkpath(QStringLiteral("."));

    SilentPrompts prompts;
    AppState app(prompts);
    QTemporaryDir scratch;
    app.settings.connectionString = args.value(2, QStringLiteral("DSN=TorvelDemo;"));
    app.settings.dataSourceName = QStringLiteral("TorvelDemo");
    const QDir demo(args.value(3, scratch.path()));
    app.settings.csvFileName = demo.absoluteFilePath(texts::demoCsvFile());
    app.settings.workFolder = demo.absolutePath() + u'/';
    app.settings.showStatement = true;
    app.settings.writeHeader = true;
    app.settings.converterPath = QStringLiteral("/usr/bin/sheetconv");
    Odbc_Open(app.odbc, app.prompts);

    DataSourceDialog dataSource(app, DataSourceDialog::Opener::StartUp, {});
    save(&dataSource, out, QStringLiteral("frmDBsel"));
    if (Odbc_Connect(app.odbc, app.prompts, app.settings.connectionString) != 0)
        return 1;

    NoSeams none;
    RunSeams seams{none, none, none, none};
    SettingsFile settingsFile(scratch.filePath(QStringLiteral("torvelo.ini")));
    DesignerWindow designer(app, settingsFile, seams, DesignerWindows{});
    designer.firstActivation();
    save(&designer, out, QStringLiteral("frmExcel-initial"));

    // A sample design: sales by product with a condition, a range and a sort key.
    DesignerModel &d = designer.model();
    for (int i = 0; i < d.tables.size(); ++i) {
        if (d.tables[i].name == texts::demoSalesTable())
            d.pickTable(i);
    }
    d.moveAll();
    if (d.lstSelected.size() > 6)
        d.lstSelected[6].text = texts::demoSumEntry();
    d.selectConditionColumn(0, pickIndex(d.conditions[0].cmbSitem.entries, texts::demoDateColumn()));
    d.selectOperator(0, 6);
    d.conditions[0].txtKey1 = QStringLiteral("'%%TODAY-1Y%%'");
    d.conditions[0].txtKey2 = QStringLiteral("'%%TODAY%%'");
    d.selectConditionColumn(1, pickIndex(d.conditions[1].cmbSitem.entries, texts::demoProductColumn()));
    d.selectOperator(1, 7);
    d.conditions[1].txtKey1 = texts::demoProductPattern();
    d.selectSortColumn(0, pickIndex(d.sorts[0].cmbKitem.entries, texts::demoDateColumn()));
    d.selectRowLimit(true);
    d.lblMsg.clear();
    designer.render();
    save(&designer, out, QStringLiteral("frmExcel-design"));
    d.lblMsg = texts::csvWritten().arg(QStringLiteral("1234"), app.settings.csvFileName);
    designer.render();
    save(&designer, out, QStringLiteral("frmExcel-written"));
    if (onScreen)
        focusPictures(designer, out);

    captureDesign(d);
    // The statement of the sample design, as a run would show it.
    app.statementText = buildStatement(statementDesignOf(d), IdentifierRules::of(app.odbc), QDate::currentDate(),
                                       keepsDatesAsIsoText(app.odbc) ? DateFormat::Iso : DateFormat::Slashes);
    StatementDialog statement(app);
    if (auto *text = statement.findChild<QLabel *>(QStringLiteral("lblSql")))
        text->setText(app.statementText);
    save(&statement, out, QStringLiteral("frmSQLEdit"));
    ProgressWindow progress(app);
    progress.setCount(12345);
    save(&progress, out, QStringLiteral("frmStatus"));

    DetailExchange exchange;
    DetailSource source{d.tableName, d.tableOwner, d.tableReference, texts::demoProductColumn(), 12};
    prepareDetail(exchange, source, prompts);
    DetailDialog detail(app, exchange);
    save(&detail, out, QStringLiteral("frmDetail"));
    // A column with line breaks, NULL and the empty text among its values.
    DetailExchange notes;
    DetailSource notesSource{d.tableName, d.tableOwner, d.tableReference, texts::demoNotesColumn(), 12};
    if (prepareDetail(notes, notesSource, prompts)) {
        DetailDialog marks(app, notes);
        save(&marks, out, QStringLiteral("frmDetail-marks"));
    }
    // The aggregate entry picked for an edit, as the guide's steps describe it.
    AggregateDialog extend(app, d.lstSel, d.lstSelected);
    if (auto *output = extend.findChild<QListWidget *>(QStringLiteral("lstSelected"))) {
        const QList<QListWidgetItem *> sums = output->findItems(texts::demoSumEntry(), Qt::MatchExactly);
        if (!sums.isEmpty()) {
            output->setFocus(Qt::OtherFocusReason);
            output->setCurrentItem(sums.first());
        }
    }
    save(&extend, out, QStringLiteral("frmExtend"));

    ConditionFileDialog conditionFiles(app, ConditionFileDialog::Purpose::Save);
    treeOnlyTo(&conditionFiles, demo);
    save(&conditionFiles, out, QStringLiteral("frmRead"));
    FolderDialog folder(app);
    treeOnlyTo(&folder, demo);
    save(&folder, out, QStringLiteral("frmDir"));
    VersionDialog about(app, &designer);
    save(&about, out, QStringLiteral("frmVer"));
    // The workbook of the guide's example: the sales sheet from B3, at most 5000 rows.
    app.settings.excelFileName = demo.absoluteFilePath(texts::demoWorkbookFile());
    app.settings.sheet = texts::demoSalesTable();
    app.settings.columnPosition = 2;
    app.settings.rowPosition = 3;
    app.settings.maxRecords = 5000;
    app.settings.clearToMax = 1;
    ConverterDialog convert(app, app.settings.csvFileName);
    save(&convert, out, QStringLiteral("frmProp"));
    // A failure whose text needs more than the status line's one line.
    app.settings.converterPath = demo.absoluteFilePath(texts::demoMissingConverter());
    app.settings.excelFileName = demo.absoluteFilePath(texts::demoWorkbookFile());
    app.settings.columnPosition = 1;
    app.settings.rowPosition = 1;
    ConverterDialog failed(app, app.settings.csvFileName);
    failed.show();
    failed.findChild<QPushButton *>(QStringLiteral("cmdGo"))->click();
    save(&failed, out, QStringLiteral("frmProp-failed"));
    return 0;
}

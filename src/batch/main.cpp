// torvel-batch: runs a saved condition file without windows, through the same
// model and code path as the designer.
#include "batch/batch_seams.h"
#include "batch/connection_file.h"
#include "batch/convert_step.h"
#include "batch/exit_codes.h"
#include "batch/interrupt_watcher.h"
#include "batch/terminal_prompts.h"
#include "batch/texts.h"
#include "common/connection_check.h"
#include "common/connection_place.h"
#include "common/version.h"
#include "condfile/condition_file.h"
#include "condfile/texts.h"
#include "core/app_state.h"
#include "db/odbc_catalog.h"
#include "db/odbc_ini.h"
#include "designer/create_csv.h"
#include "designer/design_capture.h"
#include "designer/designer_model.h"
#include "core/session_connect.h"

#include <QCoreApplication>

#include <clocale>
#include <cstdio>
#include <langinfo.h>
#include <unistd.h>

namespace {

constexpr qlonglong kLongestTimeout = 2147483; // seconds

struct Options {
    bool sqlOnly = false;
    QString output;
    std::optional<QString> connection;
    std::optional<QString> connectionFile;
    bool trustConnection = false; // connect with the file's string even where it loads code, runs SQL or touches files
    bool convert = false;         // the stored conversion after the export
    bool replaceQuotes = false;
    csv_format::Encoding encoding = csv_format::Encoding::Cp932;
    int timeout = 0; // seconds; 0: none
    QString design;
};

int usage(const QString &problem = {})
{
    if (!problem.isEmpty())
        printError(problem);
    std::fputs(texts::usage, stderr);
    return kExitUsage;
}

std::optional<Options> parse(const QStringList &args, QString &problem)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size()) {
                problem = a + texts::optionValueMissing();
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == QLatin1String("--sql")) {
            o.sqlOnly = true;
        } else if (a == QLatin1String("--output")) {
            const auto v = value();
            if (!v)
                return std::nullopt;
            o.output = *v;
        } else if (a == QLatin1String("--connection")) {
            o.connection = value();
            if (!o.connection)
                return std::nullopt;
        } else if (a == QLatin1String("--connection-file")) {
            o.connectionFile = value();
            if (!o.connectionFile)
                return std::nullopt;
        } else if (a == QLatin1String("--trust-connection")) {
            o.trustConnection = true;
        } else if (a == QLatin1String("--convert")) {
            o.convert = true;
        } else if (a == QLatin1String("--quotes")) {
            const auto v = value();
            if (!v || (*v != QLatin1String("keep") && *v != QLatin1String("replace"))) {
                problem = texts::quotesOptionValues();
                return std::nullopt;
            }
            o.replaceQuotes = *v == QLatin1String("replace");
        } else if (a == QLatin1String("--encoding")) {
            const auto v = value();
            if (v == QStringLiteral("cp932"))
                o.encoding = csv_format::Encoding::Cp932;
            else if (v == QStringLiteral("utf-8"))
                o.encoding = csv_format::Encoding::Utf8;
            else if (v == QStringLiteral("utf-8-bom"))
                o.encoding = csv_format::Encoding::Utf8Bom;
            else {
                problem = texts::encodingOptionValues();
                return std::nullopt;
            }
        } else if (a == QLatin1String("--timeout")) {
            const auto v = value();
            bool number = false;
            const qlonglong seconds = v ? v->toLongLong(&number) : 0;
            // The drivers keep it in milliseconds in 32 bits (psqlODBC):
            // more wraps around to a timeout of almost nothing.
            if (!number || seconds <= 0 || seconds > kLongestTimeout) {
                problem = texts::timeoutOptionValues().arg(kLongestTimeout);
                return std::nullopt;
            }
            o.timeout = int(seconds);
        } else if (a.startsWith(QLatin1String("-")) && a != QLatin1String("-")) {
            problem = texts::unknownOption() + a;
            return std::nullopt;
        } else if (o.design.isEmpty()) {
            o.design = a;
        } else {
            problem = texts::oneConditionFileOnly();
            return std::nullopt;
        }
    }
    if (o.design.isEmpty()) {
        problem = texts::conditionFileMissing();
        return std::nullopt;
    }
    if (o.connection && o.connectionFile) {
        problem = texts::connectionOptionsTogether();
        return std::nullopt;
    }
    return o;
}

// The connection string given to this run, first found of --connection,
// --connection-file and TORVEL_CONNECTION; nothing when none is given, or
// when the file cannot be used (then `problem` says why).
std::optional<QString> givenConnection(const Options &o, QString &problem)
{
    if (o.connection)
        return o.connection;
    if (o.connectionFile)
        return readConnectionFile(*o.connectionFile, problem);
    const QString environment = qEnvironmentVariable("TORVEL_CONNECTION");
    if (!environment.isEmpty())
        return environment;
    return std::nullopt;
}

// Items of the design that the live table no longer has, by name. A
// condition, a sort key or a grouping column that is gone would run the
// design wider than it was saved (every row, or totals over larger groups):
// true then, and the run must not go on. A plain output column that is gone
// only narrows the export, and is dropped.
bool reportDropped(const QueryDesign &design, const DesignerModel &d)
{
    bool widened = false;
    const bool grouped = std::any_of(design.selectedItems.cbegin(), design.selectedItems.cend(), design::isAggregateEntry);
    QStringList applied;
    for (const ListEntry &e : d.lstSelected)
        applied << e.text;
    QStringList columns; // of the table as it is now
    for (const ListEntry &e : d.conditions[0].cmbSitem.entries)
        columns << e.text;
    for (const QString &item : design.selectedItems) {
        if (applied.removeOne(item))
            continue;
        if (grouped && !design::isAggregateEntry(item) && !columns.contains(item)) {
            printError(texts::groupColumnMissing() + shownName(item));
            widened = true;
        } else {
            printError(texts::itemDropped() + shownName(item));
        }
    }
    for (int r = 0; r < design.sortKeys.size(); ++r) {
        if (r >= DesignerModel::kSortRows || d.sorts[r].cmbKitem.currentText() != design.sortKeys[r].columnName) {
            printError(texts::sortColumnMissing() + shownName(design.sortKeys[r].columnName));
            widened = true;
        }
    }
    for (int r = 0; r < design.conditions.size(); ++r) {
        if (r >= DesignerModel::kConditionRows || d.conditions[r].cmbSitem.currentText() != design.conditions[r].columnName) {
            printError(texts::conditionColumnMissing() + shownName(design.conditions[r].columnName));
            widened = true;
        }
    }
    return widened;
}

// Diagnostics in Japanese arrive intact only in a UTF-8 locale.
void ensureUtf8Locale()
{
    std::setlocale(LC_ALL, "");
    if (QByteArray(nl_langinfo(CODESET)) != "UTF-8")
        std::setlocale(LC_ALL, "C.UTF-8");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ensureUtf8Locale();

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 2 && arguments[1] == QLatin1String("--help")) {
        std::fputs(texts::usage, stdout);
        return kExitWritten;
    }
    if (arguments.size() == 2 && arguments[1] == QLatin1String("--version")) {
        std::printf("torvel-batch %s\n", version::fullVersion().toUtf8().constData());
        return kExitWritten;
    }
    QString problem;
    const std::optional<Options> options = parse(arguments, problem);
    if (!options)
        return usage(problem);

    InterruptWatcher watcher;
    watcher.setTimeout(options->timeout);
    TerminalPrompts prompts;
    prompts.replaceQuotes = options->replaceQuotes;
    prompts.watcher = &watcher;
    AppState app(prompts);
    app.odbc.driverWait = &watcher;
    app.odbc.timeoutSeconds = options->timeout;
    app.odbc.loginTimeoutSeconds = options->timeout > 0 ? options->timeout : OdbcSession::kDefaultLoginTimeout;
    watcher.setLoginTimeout(app.odbc.loginTimeoutSeconds);
    bool complete = false;
    if (const qint16 read = ReadConditionFile(options->design, app.design, app.settings, &complete); read != 0) {
        printError(conditionFileReadMessage(read) + QStringLiteral(": ") + shownPath(options->design));
        return kExitUsage;
    }
    // The designer reads what a cut file holds; a scheduled run would then
    // quietly write a smaller design than the one saved.
    if (!complete) {
        printError(texts::conditionFileCutShort() + shownPath(options->design));
        return kExitUsage;
    }
    // The design's own CSV name is checked before anything connects; --output is the user's.
    const bool csvNameFromFile = options->output.isEmpty();
    if (csvNameFromFile && !options->sqlOnly && !acceptableCsvName(app.settings.csvFileName)) {
        printError(texts::csvNameNotCsv());
        return kExitInvalid;
    }
    const std::optional<QString> connection = givenConnection(*options, problem);
    if (!problem.isEmpty()) {
        printError(problem);
        return kExitUsage;
    }
    if (connection)
        app.settings.connectionString = *connection;

    Odbc_Open(app.odbc, app.prompts);
    // Only the condition file's own string is checked: a given one is the user's.
    if (!connection && !options->trustConnection) {
        const QString unsafe = connection_check::unsafeAttribute(app.settings.connectionString, app.odbc.registeredDrivers());
        if (!unsafe.isEmpty()) {
            printError(connection_check::refusalMessage(unsafe));
            return kExitConnection;
        }
        if (const auto refusal = connection_place::check(app.settings.connectionString, odbcIni())) {
            printError(connection_place::refusalMessage(*refusal));
            return kExitConnection;
        }
    }
    if (Odbc_Connect(app.odbc, app.prompts, app.settings.connectionString) != 0) {
        if (watcher.timedOut())
            printError(watcher.timeoutMessage(true));
        return InterruptWatcher::interrupted() ? kExitInterrupted : kExitConnection;
    }

    OdbcCatalog catalog(app.odbc);
    DesignerModel designer(app, catalog);
    designer.refreshTables();
    const bool tableListed = std::any_of(designer.tables.cbegin(), designer.tables.cend(),
                                         [&](const TableEntry &t) { return t.name == app.design.tableName; });
    if (!tableListed) {
        printError(texts::tableMissing() + shownName(app.design.tableName));
        return kExitNoTable;
    }
    applyDesign(designer);
    if (reportDropped(app.design, designer)) {
        printError(texts::wouldWidenDesign());
        return kExitNoTable;
    }
    if (!options->output.isEmpty())
        designer.txtName = options->output;
    if (!options->sqlOnly && designer.txtName.isEmpty()) {
        printError(texts::outputMissing());
        return kExitUsage;
    }

    BatchSeams batchSeams(app);
    RunSeams seams = batchSeams.seams();
    RunOptions runOptions;
    runOptions.encoding = options->encoding;
    runOptions.onlyBuild = options->sqlOnly;
    runOptions.csvNameFromFile = csvNameFromFile;
    RunOutcome outcome;
    {
        // The CSV file is the export's to finish, unless the server keeps it waiting.
        InterruptWatcher::Hold hold(&watcher);
        outcome = CreateCsv(designer, seams, runOptions);
    }
    // A file that cannot be created is the run's failure, not the design's;
    // the export has already said why.
    if (outcome.fileNotOpened)
        return kExitRunFailed;
    if (!outcome.focus.isEmpty() || (outcome.result != 0 && outcome.statement.isEmpty())) {
        printError(designer.lblMsg);
        return kExitInvalid;
    }
    if (options->sqlOnly) {
        // Catalog names come from the server: a terminal shows them, it does not obey them.
        const QByteArray line = (isatty(STDOUT_FILENO) ? terminalText(outcome.statement) : outcome.statement).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        return kExitWritten;
    }
    switch (outcome.result) {
    case 0:
        if (options->convert) {
            // The watcher must not end the program while sheetconv still runs:
            // it would replace the workbook after the run said it stopped.
            InterruptWatcher::Hold hold(&watcher);
            bool interrupted = false;
            const QString failure = runStoredConversion(app.settings, designer.txtName, interrupted);
            if (!failure.isEmpty()) {
                printError(failure);
                return interrupted ? kExitInterrupted : kExitConversion;
            }
        }
        return kExitWritten;
    case 9:
        return kExitInterrupted;
    default:
        if (watcher.timedOut()) {
            printError(watcher.timeoutMessage(false));
            return kExitRunFailed;
        }
        return outcome.noRows ? kExitNoRows : kExitRunFailed;
    }
}

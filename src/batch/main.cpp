// torvel-batch: runs a saved condition file without windows: the file's design
// becomes a run plan, as the designer's rows do, and the plan an export.
#include "batch/batch_seams.h"
#include "batch/connection_file.h"
#include "batch/convert_step.h"
#include "batch/exit_codes.h"
#include "batch/interrupt_watcher.h"
#include "batch/run_lock.h"
#include "batch/run_log.h"
#include "batch/terminal_prompts.h"
#include "batch/texts.h"
#include "common/connection_check.h"
#include "common/connection_place.h"
#include "common/version.h"
#include "condfile/condition_file.h"
#include "condfile/texts.h"
#include "core/app_state.h"
#include "db/connect_rules.h"
#include "db/odbc_catalog.h"
#include "db/odbc_ini.h"
#include "designer/catalog_failures.h"
#include "export/export_job.h"
#include "export/run_plan.h"
#include "core/session_connect.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <clocale>
#include <cstdio>
#include <langinfo.h>
#include <unistd.h>

namespace {

constexpr qlonglong kLongestTimeout = 2147483; // seconds
constexpr qlonglong kMostRetries = 100;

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
    bool lock = false;       // hold .NAME.lock beside the CSV file for the run
    QString log;             // append a line per run there
    qint32 minRows = 0;      // fewer rows keep the previous file
    int retries = 0;         // connects tried again after a failure that may pass
    int retryWait = 60;      // seconds between them
    bool refuseReplaced = false; // --unmappable fail
    bool formulaGuard = false;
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
        } else if (a == QLatin1String("--lock")) {
            o.lock = true;
        } else if (a == QLatin1String("--log")) {
            const auto v = value();
            if (!v)
                return std::nullopt;
            o.log = *v;
        } else if (a == QLatin1String("--min-rows") || a == QLatin1String("--retry") || a == QLatin1String("--retry-wait")) {
            const auto v = value();
            bool number = false;
            const qlonglong n = v ? v->toLongLong(&number) : 0;
            const qlonglong most = a == QLatin1String("--min-rows") ? std::numeric_limits<qint32>::max()
                                 : a == QLatin1String("--retry")    ? kMostRetries
                                                                    : kLongestTimeout;
            if (!number || n < 0 || n > most) {
                problem = texts::countOptionValues().arg(a).arg(most);
                return std::nullopt;
            }
            (a == QLatin1String("--min-rows") ? o.minRows : a == QLatin1String("--retry") ? o.retries : o.retryWait) = int(n);
        } else if (a == QLatin1String("--unmappable")) {
            const auto v = value();
            if (!v || (*v != QLatin1String("replace") && *v != QLatin1String("fail"))) {
                problem = texts::unmappableOptionValues();
                return std::nullopt;
            }
            o.refuseReplaced = *v == QLatin1String("fail");
        } else if (a == QLatin1String("--formula-guard")) {
            o.formulaGuard = true;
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
// design wider than it was saved (every row, or totals over larger groups);
// a plain output column that is gone only narrows the export, and is dropped.
void reportDropped(const QList<DroppedItem> &dropped)
{
    for (const DroppedItem &item : dropped) {
        switch (item.kind) {
        case DroppedItem::Kind::Item:
            printError(texts::itemDropped() + shownName(item.name));
            break;
        case DroppedItem::Kind::GroupColumn:
            printError(texts::groupColumnMissing() + shownName(item.name));
            break;
        case DroppedItem::Kind::SortColumn:
            printError(texts::sortColumnMissing() + shownName(item.name));
            break;
        case DroppedItem::Kind::ConditionColumn:
            printError(texts::conditionColumnMissing() + shownName(item.name));
            break;
        }
    }
}

// Diagnostics in Japanese arrive intact only in a UTF-8 locale.
void ensureUtf8Locale()
{
    std::setlocale(LC_ALL, "");
    if (QByteArray(nl_langinfo(CODESET)) != "UTF-8")
        std::setlocale(LC_ALL, "C.UTF-8");
}

// What a run came to, for --log.
struct RunReport {
    QString csvName;
    qint64 rows = 0;
    qint64 bytes = 0;
    qint64 replaced = 0;
};

QString characterName(char32_t c)
{
    return QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0')).toUpper();
}

// A connect failure that may pass when tried again: the link (SQLSTATE class
// 08) or the server's answer timed out. A refused login never is.
bool mayPass(const DbError &failure)
{
    if (connect_rules::isLoginFailure(failure.records))
        return false;
    return std::any_of(failure.records.cbegin(), failure.records.cend(), [](const DiagnosticRecord &r) {
        return r.state.startsWith(QLatin1String("08")) || r.state == QLatin1String("HYT00") || r.state == QLatin1String("HYT01");
    }) && std::none_of(failure.records.cbegin(), failure.records.cend(), [](const DiagnosticRecord &r) {
        return r.state == QLatin1String("28000");
    });
}

// Waits between connects; false when a signal came meanwhile.
bool waitBeforeRetry(int seconds)
{
    QDeadlineTimer deadline(qint64(seconds) * 1000);
    while (!deadline.hasExpired()) {
        if (InterruptWatcher::interrupted())
            return false;
        QThread::msleep(quint64(std::min<qint64>(200, std::max<qint64>(deadline.remainingTime(), 1))));
    }
    return !InterruptWatcher::interrupted();
}

int run(const Options &o, RunReport &report)
{
    const Options *const options = &o;
    QString problem;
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
    // The CSV name is the condition file's unless --output gives one.
    const QString csvName = options->output.isEmpty() ? app.settings.csvFileName : options->output;
    report.csvName = csvName;
    // Held until the run ends, whatever it comes to.
    std::optional<RunLock> lock;
    if (options->lock && !options->sqlOnly && !csvName.isEmpty()) {
        lock.emplace(csvName);
        if (lock->state() == RunLock::State::Busy) {
            printError(texts::csvLocked() + shownPath(csvName));
            return kExitLocked;
        }
        if (lock->state() == RunLock::State::Failed) {
            printError(texts::lockNotTaken().arg(lock->errorString()) + shownPath(lock->path()));
            return kExitRunFailed;
        }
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
    for (int attempt = 0;; ++attempt) {
        DbError failure;
        if (Odbc_Connect(app.odbc, app.prompts, app.settings.connectionString, {}, &failure) == 0)
            break;
        if (watcher.timedOut())
            printError(watcher.timeoutMessage(true));
        if (InterruptWatcher::interrupted())
            return kExitInterrupted;
        if (attempt >= options->retries || watcher.timedOut() || !mayPass(failure))
            return kExitConnection;
        printError(texts::connectRetry().arg(options->retryWait).arg(attempt + 1).arg(options->retries));
        if (!waitBeforeRetry(options->retryWait))
            return kExitInterrupted;
    }

    OdbcCatalog catalog(app.odbc);
    RunSettings settings;
    settings.rowLimitAsked = app.settings.maxRecords != 0;
    settings.rowLimitText = QString::number(app.settings.maxRecords);
    settings.fileName = csvName;
    settings.link = csvNameFromFile ? ReplacementFile::Link::Replace : ReplacementFile::Link::Follow;
    settings.writeHeader = app.settings.writeHeader;
    settings.encoding = options->encoding;
    const RunPlan plan = prepareRun(app.design, catalog, settings);
    reportCatalogFailures(app.prompts, plan.catalogFailures);
    if (app.design.tableName.isEmpty() || plan.status == PlanStatus::TableMissing) {
        printError(texts::tableMissing() + shownName(app.design.tableName));
        return kExitNoTable;
    }
    reportDropped(plan.dropped);
    if (plan.status == PlanStatus::DesignWidened) {
        printError(texts::wouldWidenDesign());
        return kExitNoTable;
    }
    if (!options->sqlOnly && csvName.isEmpty()) {
        printError(texts::outputMissing());
        return kExitUsage;
    }
    if (plan.status != PlanStatus::Ready) {
        printError(plan.message);
        return kExitInvalid;
    }
    if (options->sqlOnly) {
        // Catalog names come from the server: a terminal shows them, it does not obey them.
        const QString &statement = plan.request.statement;
        const QByteArray line = (isatty(STDOUT_FILENO) ? terminalText(statement) : statement).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        return kExitWritten;
    }
    BatchSeams batchSeams(app);
    RunSeams seams = batchSeams.seams();
    ExportRequest request = plan.request;
    request.minRows = options->minRows;
    request.refuseReplaced = options->refuseReplaced;
    request.formulaGuard = options->formulaGuard;
    ExportResult exported;
    {
        // The CSV file is the export's to finish, unless the server keeps it waiting.
        InterruptWatcher::Hold hold(&watcher);
        exported = ExportJob(app, request).run(seams);
    }
    report.rows = exported.rows;
    report.bytes = exported.bytes;
    report.replaced = exported.replaced;
    if (exported.replaced > 0) {
        const ReplacedPlace &at = exported.firstReplaced;
        const QString place = texts::replacedPlace().arg(at.line).arg(at.column).arg(characterName(at.character));
        printError((options->refuseReplaced ? texts::replacedRefused() : texts::replacedCharacters()).arg(exported.replaced).arg(place));
    }
    switch (exported.withheld) {
    case Withheld::TooFewRows:
        printError(texts::tooFewRows().arg(exported.rows).arg(options->minRows) + shownPath(csvName));
        return kExitTooFewRows;
    case Withheld::CharactersReplaced:
        return kExitRunFailed;
    case Withheld::None:
        break;
    }
    // A file that cannot be created is the run's failure, not the design's;
    // the export has already said why.
    if (exported.fileNotOpened)
        return kExitRunFailed;
    switch (exported.result) {
    case 0:
        if (options->convert) {
            // The watcher must not end the program while sheetconv still runs:
            // it would replace the workbook after the run said it stopped.
            InterruptWatcher::Hold hold(&watcher);
            bool interrupted = false;
            const QString failure = runStoredConversion(app.settings, csvName, interrupted);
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
        return exported.noRows ? kExitNoRows : kExitRunFailed;
    }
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

    RunRecord record;
    record.start = QDateTime::currentDateTime();
    QElapsedTimer taken;
    taken.start();
    RunReport report;
    report.csvName = options->output;
    const int status = run(*options, report);
    if (!options->log.isEmpty()) {
        record.seconds = double(taken.nsecsElapsed()) / 1e9;
        record.status = status;
        record.rows = report.rows;
        record.bytes = report.bytes;
        record.replaced = report.replaced;
        record.conditionFile = QFileInfo(options->design).absoluteFilePath();
        record.csvFile = report.csvName.isEmpty() ? QString() : QFileInfo(report.csvName).absoluteFilePath();
        record.message = firstPrintedMessage();
        // The run's own outcome stands whatever happens to its log.
        if (const QString failure = appendRunLog(options->log, record); !failure.isEmpty())
            printError(texts::logNotWritten().arg(failure) + shownPath(options->log));
    }
    return status;
}

#include "designer/create_csv.h"

#include "core/app_state.h"
#include "db/catalog.h"
#include "designer/designer_model.h"
#include "designer/run_design.h"
#include "export/export_job.h"
#include "export/run_seams.h"
#include "sql/query_guard.h"
#include "sql/statement_builder.h"
#include "designer/texts.h"

#include <QFileInfo>

namespace {

// The export yields to window events, where the user could start another run.
class RunGuard {
public:
    explicit RunGuard(bool &running) : m_running(running), m_acquired(!running) { m_running = true; }
    ~RunGuard()
    {
        if (m_acquired)
            m_running = false;
    }
    bool acquired() const { return m_acquired; }

private:
    bool &m_running;
    bool m_acquired;
};

} // namespace

RunOutcome CreateCsv(DesignerModel &d, RunSeams &seams, const RunOptions &options)
{
    RunOutcome outcome;
    RunGuard guard(d.runInProgress);
    if (!guard.acquired())
        return outcome;

    const CheckResult check = CheckDesign(d);
    if (check.result != 0) {
        outcome.focus = check.focus;
        return outcome;
    }
    AppState &app = d.app();
    app.settings.showStatement = d.chkSql;
    app.settings.writeHeader = d.chkHeader;
    const DateFormat dateColumns = d.catalog().keepsDatesAsIsoText() ? DateFormat::Iso : DateFormat::Slashes;
    outcome.statement = buildStatement(statementDesignOf(d), d.catalog().identifierRules(), options.today, dateColumns);
    // Every value is one literal and every name quoted; the whole statement is
    // still read once more as the database will read it.
    if (!isSingleStatement(outcome.statement, sqlDialectOf(d.catalog()))) {
        d.lblMsg = texts::statementNotSingle();
        outcome.focus = QStringLiteral("lstSelected");
        return outcome;
    }
    if (options.onlyBuild) {
        outcome.result = 0;
        return outcome;
    }
    if (app.settings.showStatement) {
        app.statementText = outcome.statement;
        app.cancelRequested = 0;
        seams.statementView.showModal();
        if (app.cancelRequested == 1)
            return outcome;
    }

    ExportRequest request;
    request.statement = outcome.statement;
    request.fileName = d.txtName;
    request.link = options.csvNameFromFile || d.txtNameFromFile ? ReplacementFile::Link::Replace : ReplacementFile::Link::Follow;
    request.items = d.lstSelected;
    request.writeHeader = app.settings.writeHeader;
    request.rowLimit = app.settings.exportRowLimit;
    request.encoding = options.encoding;
    const ExportResult exported = ExportJob(app, request).run(seams);
    outcome.result = exported.result;
    outcome.rows = exported.rows;
    outcome.noRows = exported.noRows;
    outcome.fileNotOpened = exported.fileNotOpened;
    outcome.connectionDiscarded = exported.connectionDiscarded;
    if (exported.fileNotOpened)
        outcome.focus = QStringLiteral("txtName");
    if (exported.result == 0)
        // Where the file went, whatever folder a relative name was taken in.
        d.lblMsg = texts::csvWritten().arg(QString::number(exported.rows), QFileInfo(request.fileName).absoluteFilePath());
    else if (exported.result == 9)
        d.lblMsg = texts::csvStopped().arg(exported.rows);
    return outcome;
}

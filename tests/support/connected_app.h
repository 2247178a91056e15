#pragma once

#include "core/app_state.h"
#include "db/odbc_catalog.h"
#include "designer/designer_model.h"
#include "designer/detail_exchange.h"
#include "export/run_seams.h"
#include "support/backends.h"
#include "support/scripted_prompts.h"

#include <QStringList>

#include <functional>

// An AppState with scripted prompts, connected to one test backend.
struct ConnectedApp {
    ScriptedPrompts prompts;
    AppState app{prompts};
    OdbcCatalog catalog{app.odbc}; // the connection's, for the designer's models

    explicit ConnectedApp(const Backend &backend);

    // Runs a statement that returns no rows (test data made at run time);
    // a failure ends the test program with the driver's text.
    void exec(const QString &statement);

    // The first column of the first row as text (empty for NULL or no row);
    // a failure ends the test program with the driver's text.
    QString value(const QString &statement);
};

// What the designer hands over for a column of the test schema, found through
// the real catalog so that the type code is the driver's own.
DetailSource sourceFor(OdbcSession &session, const QString &table, const QString &column);

// The index of the entry with that text; -1 when there is none.
int entryIndex(const EntryList &entries, const QString &text);

// Fills the designer's table list from the catalog and picks the table of that
// name, as the user would in cmbTable (PostgreSQL's schema s2 passed over).
void pickTableNamed(DesignerModel &designer, const QString &table);

// The windows of a run as a test sees them: what was shown, and a cancel
// that the "user" presses once the given row count is on the counter.
class RecordingSeams : public ProgressView, public EventPump, public ScreenSaver, public StatementView {
public:
    explicit RecordingSeams(AppState &app) : m_app(app) {}

    QStringList calls;            // "show", "hide", "unload", "saver off", "saver on", "statement"
    qint32 lastCount = -1;
    qint32 cancelAtCount = -1;    // press cancel when the counter shows this
    bool cancelInStatementView = false;
    QString statementShown;
    std::function<void()> whileYielding; // what the user does while the export lets events run

    RunSeams seams() { return RunSeams{*this, *this, *this, *this}; }

    void show() override { calls << QStringLiteral("show"); }
    void hide() override { calls << QStringLiteral("hide"); }
    void setCount(qint32 rows) override { lastCount = rows; }
    void unload() override { calls << QStringLiteral("unload"); }
    void yield() override
    {
        if (whileYielding)
            whileYielding();
        if (cancelAtCount >= 0 && lastCount >= cancelAtCount)
            m_app.cancelRequested = 1;
    }
    void setActive(bool active) override { calls << (active ? QStringLiteral("saver on") : QStringLiteral("saver off")); }
    void showModal() override
    {
        calls << QStringLiteral("statement");
        statementShown = m_app.statementText;
        if (cancelInStatementView)
            m_app.cancelRequested = 1;
    }

private:
    AppState &m_app;
};

#include "ui/designer_window.h"

#include "common/prompts.h"
#include "common/version.h"
#include "core/app_state.h"
#include "core/ini_file.h"
#include "core/session_connect.h"
#include "designer/create_csv.h"
#include "designer/design_capture.h"
#include "background/background_work.h"
#include "export/export_job.h"
#include "export/run_seams.h"
#include "ui/background_wait.h"
#include "ui/window_helpers.h"
#include "ui/texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// What the designer's buttons and its first showing start: the run, the
// condition file and data source windows, and the way out.

namespace {

// The hourglass for as long as it lives.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void DesignerWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstShow)
        QTimer::singleShot(0, this, [this] { firstActivation(); });
}

void DesignerWindow::firstActivation()
{
    if (!m_firstShow)
        return;
    lblVer->setText(version::VersionText());
    m_model.lblMsg = texts::readingTables();
    render();
    repaint();
    QCoreApplication::processEvents();
    {
        if (!waitForDatabase([this] { m_model.refreshTables(); }))
            return;
        m_model.chkHeader = m_app.settings.writeHeader;
        m_model.chkSql = m_app.settings.showStatement;
        if (m_app.settings.converterPath.isEmpty())
            m_model.cmdCnvVisible = false;
        if (m_startDesign)
            applyDesign(m_model, m_startDesign->design);
    }
    m_firstShow = false;
    m_model.lblMsg.clear();
    if (m_startDesign)
        applyLoadedCsvName(m_model, *m_startDesign);
    m_startDesign.reset();
    render();
    cmbTable->setFocus(Qt::OtherFocusReason);
}

void DesignerWindow::runCreateCsv(int button)
{
    if (m_model.runInProgress)
        return;
    RunOutcome outcome;
    {
        // The export yields to window events. Meanwhile the rest of the
        // designer must not reach the connection it reads from (a table pick
        // or a value list would take its statement, a new data source or the
        // close would end the connection), so its input is dropped.
        ui::InputBlock block(this);
        WaitCursor wait;
        // The run's check empties the status line first; it shows empty
        // before the statement window opens over the window, not after the run.
        m_model.lblMsg.clear();
        render();
        lblMsg->repaint();
        // Disabled, the pressed button would hand the focus on to the next
        // one, Close, whose frame would promise that Enter quits. The window
        // itself holds it for the run; the pressed button gets it back after.
        setFocus(Qt::OtherFocusReason);
        showRunButtons(false); // the run takes the model's run guard only once it starts
        outcome = CreateCsv(m_model, m_seams);
    }
    if (m_closeAfterRun) {
        // The close box, pressed during the run, has its way now that the run is over.
        close();
        return;
    }
    if (outcome.connectionDiscarded && m_seams.control) {
        ui::InputBlock block(this);
        WaitCursor wait;
        reconnectAfterDiscard(m_app, *m_seams.control);
        if (m_closeAfterRun) {
            close();
            return;
        }
    }
    render();
    // The focus goes back to the button pressed, unless the run names a
    // control to correct.
    static const char *const runButtons[] = {"cmdSql", "cmdExe", "cmdCnv"};
    focusControl(outcome.focus.isEmpty() ? QString::fromLatin1(runButtons[button]) : outcome.focus);
    if (outcome.result != 0)
        return;
    if (button == 1 && m_windows.openCsv) {
        repaint();
        m_windows.openCsv(m_model.txtName);
    } else if (button == 2 && m_windows.convert) {
        m_windows.convert(m_model.txtName);
        focusControl(QStringLiteral("cmdSql"));
    }
}

void DesignerWindow::onSave()
{
    const QString unsavable = refuseUnsavable(m_model);
    if (!unsavable.isEmpty()) {
        render();
        focusControl(unsavable);
        return;
    }
    captureDesign(m_model);
    if (m_windows.saveConditionFile)
        m_windows.saveConditionFile();
    render();
}

void DesignerWindow::onRead()
{
    const std::optional<LoadedDesign> loaded =
        m_windows.loadConditionFile ? m_windows.loadConditionFile() : std::nullopt;
    if (loaded && !applyAfterConnect(&*loaded))
        return;
    render();
}

void DesignerWindow::onEnv()
{
    const QString remembered = m_app.settings.connectionString;
    const DataSourceDialogModel::Result result =
        m_windows.dataSourceDialog ? m_windows.dataSourceDialog() : DataSourceDialogModel::Result{};
    if (result.outcome != DataSourceDialogModel::Outcome::Connected
        && result.outcome != DataSourceDialogModel::Outcome::Loaded) {
        // Closed without connecting: back to the previous connection; the
        // tables and the design stay as they are.
        if (!waitForDatabase([this, &remembered] {
                Odbc_Restore(m_app.odbc, m_app.prompts, remembered, m_app.settings.connectionString);
            }))
            return;
        render();
        return;
    }
    if (!applyAfterConnect(result.loaded ? &*result.loaded : nullptr))
        return;
    render();
}

bool DesignerWindow::applyAfterConnect(const LoadedDesign *loaded)
{
    if (!waitForDatabase([this, loaded] {
            m_model.refreshTables();
            clearConditionValues(m_model);
            if (loaded)
                applyDesign(m_model, loaded->design);
        }))
        return false;
    if (loaded)
        applyLoadedCsvName(m_model, *loaded);
    return true;
}

void DesignerWindow::onClose()
{
    const Answer answer = m_app.prompts.askYesNoCancel(texts::saveOnExitQuestion());
    if (answer == Answer::Cancel)
        return;
    if (answer == Answer::Yes)
        settings_file::writeSettingsAtExit(m_settingsFile, m_app.settings, m_model.chkSql, m_model.chkHeader);
    unload();
    close();
}

void DesignerWindow::closeEvent(QCloseEvent *event)
{
    if (m_model.runInProgress || (m_seams.control && m_seams.control->busy())) {
        // Closing would end the connection under the running work: the work
        // is stopped, and the window closes once it has ended.
        if (m_seams.control && m_seams.control->busy()) {
            m_closeAfterRun = true;
            m_seams.control->cancel();
        }
        event->ignore();
        return;
    }
    // The close box leaves without a question and without writing the settings.
    unload();
    event->accept();
}

bool DesignerWindow::waitForDatabase(const std::function<void()> &work)
{
    if (ui::waitFor(this, m_app.odbc, m_seams.control, work) && !m_closeAfterRun)
        return true;
    close();
    return false;
}

void DesignerWindow::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_app.odbc.Odbc_Close();
}

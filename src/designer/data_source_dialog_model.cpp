/*
 * Backs the data source dialog with plain state. Each user action is one method that updates the
 * public fields, the shared AppState settings and connection, and m_outcome; m_outcome leaves Open
 * only through confirm, loadDesign or close. chooseDataSource connects only so the driver
 * completes a connection string, then disconnects again. confirm stores the chosen strings in the
 * settings and makes the connection the opener keeps. Both connects run through watchedWait, so a
 * server wait the user gives up ends the dialog the same way Close does.
 */
#include "designer/data_source_dialog_model.h"

#include "common/connection_string.h"
#include "common/prompts.h"
#include "core/app_state.h"
#include "core/session_connect.h"
#include "core/texts.h"
#include "designer/texts.h"

namespace {

const QString kCsvPattern = QStringLiteral("*.csv");
const QString kAllPattern = QStringLiteral("*.*");

// These are compared with the short return code the connect calls give below.
constexpr short kNoData = 100;        // SQL_NO_DATA: the user cancelled a prompt
constexpr short kError = -1;          // SQL_ERROR
constexpr short kInvalidHandle = -2;  // SQL_INVALID_HANDLE
constexpr int kEnter = 13;

// Only the ASCII blank counts as surrounding space, as it always has.
bool blank(const QString &text)
{
    for (const QChar c : text) {
        if (c != u' ')
            return false;
    }
    // The loop never runs for an empty text, so it counts as blank and confirm refuses it like one
    // made of spaces only.
    return true;
}

} // namespace

QString dataSourceNameOf(const QString &completed, const QString &current)
{
    if (!completed.contains(QStringLiteral("DSN=")))
        return current;
    // Example: "DSN=Sales;UID=u" has its first ";" at 9, which gives mid(4, 5) = "Sales". indexOf
    // gives -1 when there is no ";", and the check below turns that into current as well.
    const qsizetype semicolon = completed.indexOf(u';');
    if (semicolon < 4)
        return current;
    return completed.mid(4, semicolon - 4);
}

DataSourceDialogModel::DataSourceDialogModel(AppState &app, Opener opener, ServerWait wait)
    : opener(opener), m_app(app), m_wait(std::move(wait))
{
    lblODBCname = app.settings.dataSourceName;
    txtDbname = app.settings.connectionString;
    txtCsvname = app.settings.csvFileName;
}

ServerWait DataSourceDialogModel::watchedWait()
{
    if (!m_wait)
        return {};
    // The lambda captures this, so the wait it returns must not be used after the model is gone.
    // An empty m_wait gives an empty wait, and the connect call then runs without one.
    return [this](const std::function<void()> &call) {
        const bool cameBack = m_wait(call);
        if (!cameBack)
            m_waitGivenUp = true;
        return cameBack;
    };
}

void DataSourceDialogModel::chooseDataSource()
{
    lblMsg.clear();
    if (m_app.odbc.connected == 1)
        m_app.odbc.Odbc_Disconnect();
    // The list opens on the data source in use.
    const QString inUse = connection_string::value(m_app.settings.connectionString, QStringLiteral("DSN"))
                              .value_or(m_app.settings.dataSourceName);
    const ConnectOutcome outcome = connectCompleting(m_app.odbc, m_app.prompts, QString(), watchedWait(), inUse);
    if (outcome.givenUp) {
        close();
        return;
    }
    const short rc = outcome.rc;
    // The user cancelled the driver's prompt, so the fields and settings stay as they were.
    if (rc == kNoData)
        return;
    if (rc == kError || rc == kInvalidHandle) {
        const QString message = QStringLiteral("error") + QString::number(rc) + u'\r' + odbcErrorText(outcome.error);
        // At start-up nothing is lost by ending; from the designer it would
        // throw away the design the user has not saved.
        if (opener == Opener::StartUp)
            endProgram(m_app.prompts, message);
        m_app.prompts.showMessage(message);
        return;
    }
    const QString &completed = outcome.completed;
    txtDbname = completed;
    // A string without a usable "DSN=" part keeps the previous name rather than clearing it.
    m_app.settings.dataSourceName = dataSourceNameOf(completed, m_app.settings.dataSourceName);
    lblODBCname = m_app.settings.dataSourceName;
    // The connection only served to obtain the string.
    m_app.odbc.Odbc_Disconnect();
}

void DataSourceDialogModel::chooseCsvFile()
{
    lblMsg.clear();
    FileDialogRequest request;
    request.title = texts::csvFileTitle();
    request.filters = {{texts::csvFileFilter(), kCsvPattern}, {texts::allFilesFilter(), kAllPattern}};
    request.initialPath = txtCsvname;
    const QString chosen = m_app.prompts.chooseFile(request);
    // An empty result, from a cancelled file dialog, keeps the name already in the box.
    if (!chosen.isEmpty())
        txtCsvname = chosen;
}

void DataSourceDialogModel::confirm()
{
    lblMsg.clear();
    if (blank(txtDbname)) {
        lblMsg = texts::specifyDataSource();
        focusRequest = QStringLiteral("cmdDbname");
        return;
    }
    if (blank(txtCsvname)) {
        lblMsg = texts::specifyCsvFile();
        focusRequest = QStringLiteral("txtCsvname");
        return;
    }
    m_app.settings.connectionString = txtDbname;
    m_app.settings.csvFileName = txtCsvname;
    if (m_app.odbc.connected == 1)
        m_app.odbc.Odbc_Disconnect();
    // Cleared first so that a wait given up on an earlier try does not close the dialog when this
    // connect fails for another reason.
    m_waitGivenUp = false;
    // Any nonzero result is a failure here. Only a failure during which the user gave up the wait
    // closes the dialog; any other leaves it open with a message.
    if (Odbc_Connect(m_app.odbc, m_app.prompts, m_app.settings.connectionString, watchedWait()) != 0) {
        if (m_waitGivenUp) {
            close();
            return;
        }
        lblMsg = texts::connectFailed();
        return;
    }
    m_outcome = Outcome::Connected;
}

void DataSourceDialogModel::loadDesign(const LoadConditionFile &loadConditionFile)
{
    lblMsg.clear();
    // A load that connected closes this dialog too; the condition file
    // window's close button leaves it open.
    m_loaded = loadConditionFile();
    // A load that returned nothing leaves the outcome Open, so the dialog stays.
    if (m_loaded)
        m_outcome = Outcome::Loaded;
}

void DataSourceDialogModel::close()
{
    m_outcome = opener == Opener::StartUp ? Outcome::EndProgram : Outcome::Closed;
}

void DataSourceDialogModel::filterCsvNameKey(int &keyAscii)
{
    // The key is passed by reference so the window can drop it: 0 means the box receives nothing.
    if (keyAscii == kEnter) {
        keyAscii = 0;
        focusRequest = QStringLiteral("cmdGo");
        return;
    }
    lblMsg.clear();
}

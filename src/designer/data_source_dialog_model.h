#pragma once

#include <QString>

#include <functional>

struct AppState;

// The data source dialog frmDBsel without its widgets: where the user picks
// the connection and the CSV file. The window mirrors the public fields,
// writes what the user types into txtCsvname, and calls one method per user
// action. Everything it asks or reports goes through app.prompts; its outcome
// stays in the AppState (settings, odbc.connected, the two mode flags) and in
// outcome().
class DataSourceDialogModel {
public:
    enum class Outcome {
        Open,       // still showing
        Connected,  // "実行" connected
        Loaded,     // "読　込" loaded a condition file, which connected
        Closed,     // "閉じる" from the designer: dataSourceDialogMode is 9
        EndProgram, // "閉じる" at start-up: the opener ends the program at once
    };

    // The dialog's load: the fields from the settings; conditionFileMode 0.
    explicit DataSourceDialogModel(AppState &app);

    QString lblODBCname;
    QString txtDbname;   // never shown: the connection string "実行" uses
    QString txtCsvname;  // the window writes what the user types here
    QString lblMsg;
    QString focusRequest; // a control the window should focus; the window clears it

    Outcome outcome() const { return m_outcome; }
    bool isClosed() const { return m_outcome != Outcome::Open; }

    void cmdDbname_Click();
    void cmdCsvName_Click();
    void cmdGo_Click();
    // showConditionFileWindow runs the condition file window modally in load mode.
    void cmdRead_Click(const std::function<void()> &showConditionFileWindow);
    void cmdEnd_Click();
    // A typed character; Enter (13) is swallowed (set to 0) and moves on to "実行".
    void txtCsvname_KeyPress(int &keyAscii);

private:
    AppState &m_app;
    Outcome m_outcome = Outcome::Open;
};

// The data source name that a completed connection string gives when it holds
// "DSN=": the text from its fifth character up to its first ";" (a data
// source's completed string begins with "DSN="). `current` when the string
// has no "DSN=", or its first ";" is missing or lies before the fifth character.
QString dataSourceNameOf(const QString &completed, const QString &current);

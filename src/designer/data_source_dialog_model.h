#pragma once

#include "condfile/condition_file_dialog_model.h"
#include "core/session_connect.h"

#include <QString>

#include <functional>
#include <optional>

struct AppState;

// The data source dialog frmDBsel without its widgets: where the user picks
// the connection and the CSV file. The window mirrors the public fields,
// writes what the user types into txtCsvname, and calls one method per user
// action. Everything it asks or reports goes through app.prompts. It leaves
// the settings and the connection in the AppState, and tells its opener how
// it ended by outcome(), with the design of a condition file it loaded.
class DataSourceDialogModel {
public:
    // Who opened the dialog: start-up, which has nothing to lose yet and ends
    // the program on Close, or the designer.
    enum class Opener { StartUp, Designer };

    enum class Outcome {
        Open,       // still showing
        Connected,  // Run connected
        Loaded,     // Load loaded a condition file, which connected
        Closed,     // Close from the designer: the opener goes back to its previous connection
        EndProgram, // Close at start-up: the opener ends the program at once
    };

    // How the dialog ended, as its opener acts on it.
    struct Result {
        Outcome outcome = Outcome::Closed;
        std::optional<LoadedDesign> loaded; // what Load loaded (outcome Loaded)
    };

    // Runs the condition file window modally to load a file: the design
    // loaded, nothing when the user closed that window.
    using LoadConditionFile = std::function<std::optional<LoadedDesign>()>;

    // The dialog's load: the fields from the settings. The connects wait on
    // the server through `wait` (ServerWait); a wait the user gave up (the
    // close box) counts as Close.
    DataSourceDialogModel(AppState &app, Opener opener, ServerWait wait = {});

    QString lblODBCname;
    QString txtDbname;   // never shown: the connection string Run uses
    QString txtCsvname;  // the window writes what the user types here
    QString lblMsg;
    QString focusRequest; // a control the window should focus; the window clears it

    const Opener opener;

    Outcome outcome() const { return m_outcome; }
    bool isClosed() const { return m_outcome != Outcome::Open; }
    // The design that Load loaded, when it closed the dialog.
    const std::optional<LoadedDesign> &loaded() const { return m_loaded; }
    Result result() const { return {m_outcome, m_loaded}; }

    void chooseDataSource();
    void chooseCsvFile();
    void confirm();
    void loadDesign(const LoadConditionFile &loadConditionFile);
    void close();
    // A typed character; Enter (13) is swallowed (set to 0) and moves on to Run.
    void filterCsvNameKey(int &keyAscii);

private:
    // The wait, noting whether the user gave it up.
    ServerWait watchedWait();

    AppState &m_app;
    ServerWait m_wait;
    bool m_waitGivenUp = false;
    Outcome m_outcome = Outcome::Open;
    std::optional<LoadedDesign> m_loaded;
};

// The data source name that a completed connection string gives when it holds
// "DSN=": the text from its fifth character up to its first ";" (a data
// source's completed string begins with "DSN="). `current` when the string
// has no "DSN=", or its first ";" is missing or lies before the fifth character.
QString dataSourceNameOf(const QString &completed, const QString &current);

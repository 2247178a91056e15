#pragma once

#include "condfile/condition_file_dialog_model.h"
#include "core/app_state.h"
#include "core/ini_file.h"
#include "designer/detail_exchange.h"
#include "background/background_work.h"
#include "export/run_seams.h"

#include <memory>
#include <optional>

class DesignerWindow;
class StatementDialog;
class ProgressWindow;
class QtEventPump;
class DBusScreenSaver;

// The whole program: the process-wide state, the run's windows, the designer
// and the dialogs it opens, wired together.
class Program {
public:
    Program(Prompts &prompts, const QString &programFolder);
    ~Program();

    // Reads the settings, prepares ODBC and asks for a data source until a
    // connection exists. False when the program ends here.
    bool start();
    // Shows the designer, which lives until the program ends.
    void showDesigner();

    AppState &app() { return m_app; }
    const SettingsFile &settingsFile() const { return m_settingsFile; }
    DesignerWindow *designer() { return m_designer.get(); }

private:
    void openDetail(int buttonIndex);
    std::optional<LoadedDesign> loadConditionFileOverDialog();

    QString m_programFolder;
    AppState m_app;
    SettingsFile m_settingsFile;
    DetailExchange m_detailExchange; // carries the last choices from one opening to the next
    RunControl m_runControl; // the database work in progress, for the windows that stop it
    std::unique_ptr<ProgressWindow> m_progress;
    std::unique_ptr<StatementDialog> m_statementView;
    std::unique_ptr<QtEventPump> m_events;
    std::unique_ptr<DBusScreenSaver> m_screenSaver;
    std::unique_ptr<RunSeams> m_seams;
    std::unique_ptr<DesignerWindow> m_designer;
    std::optional<LoadedDesign> m_startDesign; // loaded in the data source dialog at start-up
};

#pragma once

#include "condfile/folder_dialog_model.h"
#include "core/query_design.h"
#include "core/session_connect.h"
#include "core/settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct AppState;

// What a load hands the opener to apply: the design read from the file, and
// whether the file's CSV name was refused and left out (the designer then
// says so). The file's carried settings are already the program's.
struct LoadedDesign {
    QueryDesign design;
    bool csvNameRefused = false;
};

// The condition file window frmRead without its widgets: the state the
// controls show, and one method per user action. The window mirrors the
// public fields and calls the methods; every question and every box goes
// through the Prompts of the AppState.
class ConditionFileDialogModel : public FolderLists {
public:
    // One listed condition file: the name as it is on disk, and its comment.
    struct ListedFile {
        QString name;
        QString comment;
    };

    // What the opener wants of the window. For a save the opener has first
    // captured the designer into app.design.
    enum class Purpose { Load, Save };
    // How the window ended: a load that connected, a save that wrote the
    // file, or the close button.
    enum class Outcome { Open, Loaded, Saved, Closed };

    // The window's load: the folder comes from app.settings.workFolder. The
    // connect of a load waits on the server through `wait` (ServerWait); a
    // wait the user gave up (the close box) counts as the close button.
    ConditionFileDialogModel(AppState &app, Purpose purpose, ServerWait wait = {});

    const Purpose purpose;
    QString caption;
    QString cmdGoCaption;
    QList<ListedFile> listed;  // in list order, parallel to lstDetail
    QStringList lstDetail;     // name in 16 columns, two blanks, comment
    int lstDetailIndex = -1;
    QString lblFile;           // full path of the chosen file
    QString txtFile;           // the window writes what the user types here
    QString txtDetail;
    bool txtFileEnabled = false;
    bool txtDetailEnabled = false;
    QString lblMsg;
    QString focusRequest;      // a control the window should focus; the window clears it
    bool closed = false;       // the window should close now

    Outcome outcome() const { return m_outcome; }
    // The design a load brought, once the window closed after it.
    const std::optional<LoadedDesign> &loaded() const { return m_loaded; }

    void chooseDrive(int index);
    // False when the folder cannot be shown; nothing changes then.
    bool openFolder(const QString &path);
    void pickFile(int index); // -1: nothing selected
    void enterFileName();
    void confirm();
    void close();
    void deleteFile();
    void copyFile();
    // showFolderDialog runs the folder creation dialog modally (FolderDialogModel).
    void makeFolder(const std::function<void()> &showFolderDialog);

    // Refills the list from the folder shown.
    void listFiles();

private:
    void folderChanged();
    void restoreOpeningState();

    AppState &m_app;
    ServerWait m_wait;
    // A load that failed at the connect leaves the file's settings and no
    // connection; closing then brings back what the window was opened with.
    const Settings m_openingSettings;
    const QueryDesign m_openingDesign;
    const bool m_openedConnected;
    bool m_connectFailed = false;
    Outcome m_outcome = Outcome::Open;
    std::optional<LoadedDesign> m_loaded;
};

#pragma once

#include <QString>
#include <QStringList>

struct AppState;

// The drive list drvDrive and the folder list dirDir, which the condition file
// window and the folder creation dialog both carry. A drive is a mounted
// volume, named by its root folder.
class FolderLists {
public:
    QStringList drvDrive; // "/" first, then the other volumes by name
    int drvDriveIndex = -1;
    QString dirDir; // absolute, without a trailing "/" except for "/" itself

    // dirDir ending in "/", ready for a name to be appended.
    QString folder() const;

protected:
    FolderLists();

    // False, with both lists unchanged, when the path is no folder.
    bool showFolder(const QString &path);
    // A volume that cannot be listed (no medium) leaves both lists as they were.
    bool showDrive(int index);
    // A work folder that has gone since it was stored opens at the nearest
    // folder above it that still exists.
    void showFolderOrAncestor(const QString &path);
};

// The folder creation dialog frmDir, opened from the condition file window.
// It leaves its outcome in app.settings.workFolder.
class FolderDialogModel : public FolderLists {
public:
    explicit FolderDialogModel(AppState &app);

    QString txtDir; // the window writes what the user types here
    QString lblMsg;
    bool closed = false; // the dialog should close now

    void chooseDrive(int index);
    bool openFolder(const QString &path);
    void confirm();
    void close();

private:
    AppState &m_app;
};

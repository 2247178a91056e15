#pragma once

#include <QObject>

#include <functional>

class FolderLists;
class QComboBox;
class QFileSystemModel;
class QTreeView;
class QWidget;

namespace ui {

// The drive list drvDrive (the mounted volumes) and the folder list dirDir (a
// tree of folders only) that the condition file window and the folder
// creation dialog share. They show a FolderLists model and report the user's
// choices; choices made by show() itself are not reported.
class FolderListControls : public QObject {
public:
    explicit FolderListControls(QWidget *owner);

    QComboBox *drvDrive;
    QTreeView *dirDir;

    std::function<void(int)> driveChosen;
    // The callback answers whether the folder could be shown; when it could
    // not, the tree goes back to the folder that the model still shows.
    std::function<bool(const QString &)> folderChosen;

    void show(const FolderLists &lists);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFileSystemModel *m_folders;
    QString m_shownFolder;
    bool m_showing = false;
    bool m_keepInSight = false;
};

} // namespace ui

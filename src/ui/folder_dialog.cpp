/*
 * A modal dialog for creating a folder, whose drive list, folder tree, name box and status line
 * mirror the state held in m_model. The list controls report choices through callbacks and the
 * buttons call the model; after each one, mirror() copies the model's lists, name and message back
 * into the widgets and ends the dialog once the model is closed. Escape and the close box are
 * routed to Close, so the model alone decides when the dialog ends.
 */
#include "ui/folder_dialog.h"

#include "core/app_state.h"
#include "ui/folder_list_controls.h"
#include "ui/window_frame.h"
#include "ui/window_helpers.h"
#include "ui/texts.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace {


} // namespace

FolderDialog::FolderDialog(AppState &app, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_model(app),
      m_folders(new ui::FolderListControls(this)),
      m_txtDir(new QLineEdit(this)),
      m_lblMsg(new QLabel(this))
{
    setObjectName(QStringLiteral("frmDir"));
    setWindowTitle(texts::createFolderCaption());
    setModal(true);
    ui::setBackground(this, ui::kWindowGreen);

    auto *label1 = new QLabel(texts::folderPrompt(), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto *label2 = new QLabel(texts::folderNameLabel(), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_txtDir->setObjectName(QStringLiteral("txtDir"));
    m_lblMsg->setObjectName(QStringLiteral("lblMsg"));
    // Plain text keeps a message from being read as rich-text markup.
    m_lblMsg->setTextFormat(Qt::PlainText);
    ui::styleStatusLine(m_lblMsg);
    auto *cmdGo = new QPushButton(texts::runButton(), this);
    cmdGo->setObjectName(QStringLiteral("cmdGo"));
    ui::styleButton(cmdGo, ui::kButtonGreen);
    auto *cmdEnd = new QPushButton(texts::closeButton(), this);
    cmdEnd->setObjectName(QStringLiteral("cmdEnd"));
    ui::styleButton(cmdEnd, ui::kCloseOrange);

    auto *layout = new QGridLayout(this);
    layout->addWidget(label1, 0, 0, 1, 2);
    layout->addWidget(m_folders->drvDrive, 1, 0, 1, 2);
    layout->addWidget(m_folders->dirDir, 2, 0, 1, 2);
    layout->addWidget(label2, 3, 0);
    layout->addWidget(m_txtDir, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdGo);
    buttons->addWidget(cmdEnd);
    layout->addLayout(buttons, 4, 0, 1, 2);
    layout->addWidget(m_lblMsg, 5, 0, 1, 2);
    // A minimum height of one line keeps the layout from shifting when a message appears or
    // clears.
    m_lblMsg->setMinimumHeight(m_lblMsg->fontMetrics().height() + 8);

    ui::useFocusHighlight(m_txtDir);
    // The casts give the initializer list a single element type.
    for (QWidget *control : {static_cast<QWidget *>(m_txtDir), static_cast<QWidget *>(m_folders->drvDrive),
                             static_cast<QWidget *>(m_folders->dirDir)})
        ui::onEnterKey(control, {});
    connect(cmdGo, &QPushButton::clicked, this, &FolderDialog::confirm);
    connect(cmdEnd, &QPushButton::clicked, this, [this] {
        m_model.close();
        mirror();
    });
    ui::useFrameWithoutControlBox(this, cmdEnd);
    m_folders->driveChosen = [this](int index) {
        m_model.chooseDrive(index);
        mirror();
    };
    m_folders->folderChosen = [this](const QString &path) {
        // The model's answer, whether the folder could be shown, is passed back to the list
        // control.
        const bool shown = m_model.openFolder(path);
        mirror();
        return shown;
    };

    // While the dialog is open, relative paths resolve in the work folder, as
    // they do in the condition file window that opened it.
    QDir::setCurrent(app.settings.workFolder);
    mirror();
    // The dialog keeps a fixed 420 by 420 size.
    setFixedSize(420, 420);
    ui::CenterForm(this);
    m_txtDir->setFocus();
}

void FolderDialog::mirror()
{
    m_folders->show(m_model);
    // The text is set only when it differs, so a mirror with an unchanged name leaves the user's
    // cursor and undo history intact.
    if (m_txtDir->text() != m_model.txtDir)
        m_txtDir->setText(m_model.txtDir);
    m_lblMsg->setText(m_model.lblMsg);
    // In the constructor the dialog is not yet visible, so a model that is already closed does not
    // end it there.
    if (m_model.closed && isVisible())
        done(QDialog::Accepted);
}

void FolderDialog::confirm()
{
    // The model sees the typed name only here, on confirm, not on each keystroke.
    m_model.txtDir = m_txtDir->text();
    m_model.confirm();
    mirror();
}

// Left empty so that QDialog's default Escape handling cannot close the dialog.
void FolderDialog::reject()
{
    // Escape and the close box go through the frame to Close; nothing
    // else closes the dialog.
}

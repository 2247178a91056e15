#include "ui/statement_dialog.h"

#include "core/app_state.h"
#include "ui/window_frame.h"
#include "ui/window_helpers.h"
#include "ui/texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {


} // namespace

StatementDialog::StatementDialog(AppState &app, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_app(app),
      m_lblSql(new QLabel(this))
{
    setObjectName(QStringLiteral("frmSQLEdit"));
    setWindowTitle(texts::statementCaption());
    setModal(true);
    ui::setBackground(this, ui::kWindowGreen);

    m_lblSql->setObjectName(QStringLiteral("lblSql"));
    // A statement holds "<" and ">" often enough to be taken for markup.
    m_lblSql->setTextFormat(Qt::PlainText);
    m_lblSql->setWordWrap(true);
    m_lblSql->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblSql->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lblSql->setMargin(4);
    ui::setBackground(m_lblSql, Qt::white);
    // A long statement scrolls rather than being cut off.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_lblSql);

    auto *cmdOk = new QPushButton(texts::copyToClipboardButton(), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    ui::styleButton(cmdOk, ui::kButtonGreen);
    auto *cmdCan = new QPushButton(texts::continueButton(), this);
    cmdCan->setObjectName(QStringLiteral("cmdCan"));
    ui::styleButton(cmdCan, ui::kButtonGreen);
    auto *cmdCancel = new QPushButton(texts::halfWidthCancelButton(), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    ui::styleButton(cmdCancel, ui::kCloseOrange);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCan);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    connect(cmdOk, &QPushButton::clicked, this, &StatementDialog::copyAndRun);
    connect(cmdCan, &QPushButton::clicked, this, &StatementDialog::run);
    connect(cmdCancel, &QPushButton::clicked, this, &StatementDialog::cancel);
    ui::useFrameWithoutControlBox(this, cmdCancel);

    setFixedSize(600, 360);
}

void StatementDialog::showModal()
{
    ui::CenterForm(this);
    m_lblSql->setText(m_app.statementText);
    // The run shows the hourglass; over this window the user reads and clicks.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    exec();
    QGuiApplication::restoreOverrideCursor();
}

void StatementDialog::copyAndRun()
{
    QGuiApplication::clipboard()->setText(m_app.statementText);
    accept();
}

void StatementDialog::run()
{
    m_app.statementText.clear();
    accept();
}

void StatementDialog::cancel()
{
    m_app.statementText.clear();
    m_app.cancelRequested = 1;
    QDialog::reject();
}

void StatementDialog::reject()
{
    // Escape and the close box go through the frame to Cancel; nothing
    // else closes the view: the run waits for one of the three buttons.
}

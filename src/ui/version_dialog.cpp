/*
 * Builds and runs the about window: the calling window's icon, the product title and version, two
 * buttons that hand the home page or mail address to the desktop, a close button and a status
 * line. run creates the dialog on the stack and blocks in exec until cmdEnd accepts it. reject
 * does nothing, so Escape and the close box act only through the frame filter, which presses
 * cmdEnd. The status line shows the address of whichever address button the pointer is over. It is
 * fed both by the buttons' Enter events and by the dialog's own mouse moves.
 */
#include "ui/version_dialog.h"

#include "common/version.h"
#include "core/app_state.h"
#include "ui/window_frame.h"
#include "ui/window_helpers.h"
#include "ui/texts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

namespace {


// Plain text, so a product title or version containing '<' or '&' shows as written and is not
// taken as rich text.
QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(name);
    result->setTextFormat(Qt::PlainText);
    return result;
}

// The desktop's document starter; whether it worked is not shown.
void openAddress(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address));
}

} // namespace

// Each address serves both as the target handed to the desktop and as the text of the status line,
// so the mail hint reads with its mailto: prefix.
const QString VersionDialog::kHomePage = QStringLiteral("https://torvel-odbc.example.org/");
const QString VersionDialog::kMailAddress = QStringLiteral("mailto:support@torvel-odbc.example.org");

// Tool with CustomizeWindowHint and only WindowTitleHint asks for a title and no close, minimise
// or maximise button flags.
VersionDialog::VersionDialog(AppState &app, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_cmdURL(new QPushButton(QStringLiteral("Home Page"), this)),
      m_cmdMail(new QPushButton(QStringLiteral("E-mail"), this)),
      m_lblMsg(label(QStringLiteral("lblMsg"), QString(), this))
{
    setObjectName(QStringLiteral("frmVer"));
    setWindowTitle(texts::versionCaption());
    setModal(true);
    ui::setBackground(this, ui::kWindowGreen);

    auto *imgApp = label(QStringLiteral("imgApp"), QString(), this);
    imgApp->setFixedSize(48, 48);
    imgApp->setScaledContents(true);
    // parent->window() climbs to the top-level window, so a dialog opened from a child control
    // still takes the main window's icon; with no parent, the application icon is used.
    const QIcon icon = parent ? parent->window()->windowIcon() : QApplication::windowIcon();
    imgApp->setPixmap(icon.pixmap(48, 48));
    auto *lblName = label(QStringLiteral("lblName"), app.productTitle, this);
    auto *lblVer = label(QStringLiteral("lblVer"), version::fullVersion(), this);
    QFont bold = lblName->font();
    bold.setBold(true);
    lblName->setFont(bold);

    m_cmdURL->setObjectName(QStringLiteral("cmdURL"));
    m_cmdMail->setObjectName(QStringLiteral("cmdMail"));
    auto *cmdEnd = new QPushButton(texts::closeButton(), this);
    cmdEnd->setObjectName(QStringLiteral("cmdEnd"));
    ui::styleButton(m_cmdURL, ui::kButtonGreen);
    ui::styleButton(m_cmdMail, ui::kButtonGreen);
    ui::styleButton(cmdEnd, ui::kCloseOrange);
    // Enter closes the window even after a click on one of the address buttons.
    m_cmdURL->setAutoDefault(false);
    m_cmdMail->setAutoDefault(false);
    cmdEnd->setDefault(true);
    ui::styleStatusLine(m_lblMsg);
    // A fixed height of one text line plus 8 pixels keeps the status line the same size when it is
    // cleared, so the layout does not shift as hints come and go.
    m_lblMsg->setFixedHeight(m_lblMsg->fontMetrics().height() + 8);

    auto *layout = new QGridLayout(this);
    layout->addWidget(imgApp, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(label(QStringLiteral("Label1"), QStringLiteral("Package:"), this), 0, 1);
    layout->addWidget(lblName, 0, 2);
    layout->addWidget(label(QStringLiteral("Label2"), QStringLiteral("Version:"), this), 1, 1);
    layout->addWidget(lblVer, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdURL);
    buttons->addWidget(m_cmdMail);
    buttons->addStretch();
    buttons->addWidget(cmdEnd);
    layout->addLayout(buttons, 2, 0, 1, 3);
    layout->addWidget(m_lblMsg, 3, 0, 1, 3);
    // Only the value column stretches, so the labels stay at their natural width within the fixed
    // 400-pixel window.
    layout->setColumnStretch(2, 1);

    // The hints follow the pointer: over a button its address, elsewhere nothing.
    setMouseTracking(true);
    m_cmdURL->installEventFilter(this);
    m_cmdMail->installEventFilter(this);
    // The lambdas capture nothing; the addresses are static members.
    connect(m_cmdURL, &QPushButton::clicked, this, [] { openAddress(kHomePage); });
    connect(m_cmdMail, &QPushButton::clicked, this, [] { openAddress(kMailAddress); });
    connect(cmdEnd, &QPushButton::clicked, this, &QDialog::accept);
    ui::useFrameWithoutControlBox(this, cmdEnd);

    // The size is fixed before CenterForm runs, because centring uses the frame's size; for a
    // 1920×1080 screen the 400×190 window lands at (760, 445).
    setFixedSize(400, 190);
    ui::CenterForm(this);
    cmdEnd->setFocus();
}

void VersionDialog::run(AppState &app, QWidget *parent)
{
    // The window lives on the stack and is destroyed when exec returns, so nothing of it outlives
    // the call.
    VersionDialog window(app, parent);
    window.exec();
}

void VersionDialog::showHintFor(const QObject *control)
{
    // Any other control, or nullptr from childAt over empty space, clears the line.
    if (control == m_cmdURL)
        m_lblMsg->setText(kHomePage);
    else if (control == m_cmdMail)
        m_lblMsg->setText(kMailAddress);
    else
        m_lblMsg->clear();
}

void VersionDialog::reject()
{
    // Escape and the close box go through the frame to Close; nothing
    // else closes the window.
}

bool VersionDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only Enter is handled: leaving a button is seen as a move over the dialog, which clears the
    // hint through mouseMoveEvent.
    if (event->type() == QEvent::Enter)
        showHintFor(watched);
    return QDialog::eventFilter(watched, event);
}

void VersionDialog::mouseMoveEvent(QMouseEvent *event)
{
    // Moves over the labels and the buttons, which do not take them, end up here too.
    showHintFor(childAt(event->position().toPoint()));
    // The base handler still runs, so the move is otherwise treated as usual.
    QDialog::mouseMoveEvent(event);
}

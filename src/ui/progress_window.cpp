#include "ui/progress_window.h"

#include "core/app_state.h"
#include "background/background_work.h"
#include "ui/coarse_clock.h"
#include "ui/window_frame.h"
#include "ui/window_helpers.h"
#include "ui/texts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {


// A label's text is laid out again on every change; more often than this
// nobody can read it anyway.
constexpr qint64 kCountIntervalMs = 10;

} // namespace

ProgressWindow::ProgressWindow(AppState &app, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_app(app),
      m_lblCount(new QLabel(QStringLiteral("0"), this)),
      m_cmdCancel(new QPushButton(texts::cancelButton(), this))
{
    setObjectName(QStringLiteral("frmStatus"));
    setWindowTitle(texts::progressCaption());
    ui::setBackground(this, ui::kWindowGreen);

    m_lblCount->setObjectName(QStringLiteral("lblCount"));
    m_lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont large = m_lblCount->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    m_lblCount->setFont(large);
    auto *label1 = new QLabel(texts::rowsInProgress(), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    ui::styleButton(m_cmdCancel, ui::kCloseOrange);

    auto *layout = new QVBoxLayout(this);
    auto *count = new QHBoxLayout;
    count->addWidget(m_lblCount, 1);
    count->addWidget(label1);
    layout->addLayout(count);
    layout->addWidget(m_cmdCancel, 0, Qt::AlignHCenter);

    // The hourglass over the window, but the arrow over the one thing to click.
    setCursor(Qt::WaitCursor);
    m_cmdCancel->setCursor(Qt::ArrowCursor);
    m_cmdCancel->installEventFilter(this);
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] {
        m_app.cancelRequested = 1;
        if (m_control)
            m_control->cancel();
    });

    setFixedSize(320, 110);
    ui::SetTopMost(this);
    ui::useFrameWithoutControlBox(this, m_cmdCancel);
}

ProgressWindow::~ProgressWindow()
{
    restoreArrow();
}

void ProgressWindow::show()
{
    if (!m_loaded) {
        m_loaded = true;
        m_count = 0;
        m_lblCount->setText(QStringLiteral("0"));
        m_lastShownMs = -1;
        ui::CenterForm(this);
    }
    QWidget::show();
}

void ProgressWindow::hide()
{
    restoreArrow();
    QWidget::hide();
}

void ProgressWindow::setCount(qint32 rows)
{
    m_count = rows;
    if (m_lastShownMs < 0 || coarseMilliseconds() - m_lastShownMs >= kCountIntervalMs)
        showCount();
}

void ProgressWindow::showCount()
{
    m_lblCount->setText(QString::number(m_count));
    m_lastShownMs = coarseMilliseconds();
}

void ProgressWindow::unload()
{
    // The last count may have been held back; it is shown before the window goes.
    showCount();
    if (isVisible())
        m_lblCount->repaint();
    // The event pump yields at most every few milliseconds; a cancel pressed
    // just before the last row still counts, as it would have with a yield
    // after every row.
    QCoreApplication::processEvents();
    hide();
    m_loaded = false;
}

bool ProgressWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The opener shows the hourglass for the whole application while the export
    // runs; over the cancel button the arrow has to win over it.
    if (watched == m_cmdCancel) {
        if (event->type() == QEvent::Enter && !m_arrowPushed) {
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
            m_arrowPushed = true;
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            restoreArrow();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProgressWindow::restoreArrow()
{
    if (m_arrowPushed) {
        QGuiApplication::restoreOverrideCursor();
        m_arrowPushed = false;
    }
}

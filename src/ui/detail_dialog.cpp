/*
 * A modal dialog that lets the user either pick one of a column's values or build a date parameter
 * from a count, a unit and a literal style, acting as a thin view over DetailDialogModel. Each
 * user action is forwarded to a model method and then followed by refresh(), which copies the
 * model's whole state back into the widgets, so the model stays the one source of truth. The
 * values are read once, on the first show: with a RunControl they are read off the window's thread
 * under a stoppable wait, and without one they are read directly. The dialog closes only through
 * closeIfDone(), and only once the model reports itself closed.
 */
#include "ui/detail_dialog.h"

#include "core/app_state.h"
#include "core/session_connect.h"
#include "background/background_work.h"
#include "ui/background_wait.h"
#include "ui/window_frame.h"
#include "ui/digit_box.h"
#include "ui/window_helpers.h"
#include "ui/texts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Four digits keep every count within the date parameter's 16-bit number.
constexpr int kTxtNumLength = 4;

// Sets the object name and hands the same widget back, so creating, naming and storing a control
// fit in one expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

void setChecked(QRadioButton *button, bool checked)
{
    // All of the button's signals are blocked while it is set, so mirroring the model's state
    // emits no toggled signal that could feed back into it.
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

} // namespace

// m_catalog is declared before m_model, so it is constructed first and is ready when the model is
// given it.
DetailDialog::DetailDialog(AppState &app, DetailExchange &exchange, QWidget *parent, RunControl *control)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_app(app), m_control(control),
      m_catalog(app.odbc), m_model(m_catalog, app.prompts, exchange)
{
    setObjectName(QStringLiteral("frmDetail"));
    setWindowTitle(texts::valueListCaption());
    setModal(true);
    ui::setBackground(this, ui::kWindowGreen);
    buildControls();
    connectControls();
    ui::useFrameWithoutControlBox(this, m_cmdCan);
    // The model is loaded before the first refresh(), so the controls open showing its state; the
    // column's values come later, in showEvent().
    m_model.load();
    refresh();
    // Activating the layout first makes sizeHint() account for every control, so the fixed size
    // fits the content and the window cannot be resized.
    layout()->activate();
    setFixedSize(sizeHint());
    ui::CenterForm(this);
}

void DetailDialog::buildControls()
{
    auto *layout = new QVBoxLayout(this);

    m_optSel[0] = named(new QRadioButton(texts::pickFromDatabase(), this), "optSel0");
    m_lstData = named(new QListWidget(this), "lstData");
    m_lstData->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstData->setUniformItemSizes(true);
    m_lstData->setMinimumSize(420, 180);
    m_optSel[1] = named(new QRadioButton(texts::useDateParameter(), this), "optSel1");
    // The group makes the two mode buttons exclusive; their ids 0 and 1 are the same indexes that
    // chooseKind() receives and optSel() reports.
    auto *modes = new QButtonGroup(this);
    modes->addButton(m_optSel[0], 0);
    modes->addButton(m_optSel[1], 1);

    m_frame1 = named(new QGroupBox(texts::dateOptionsFrame(), this), "Frame1");
    auto *frame1Layout = new QVBoxLayout(m_frame1);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(texts::fromToday(), m_frame1));
    m_txtNum = named(new QLineEdit(m_frame1), "txtNum");
    m_txtNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_txtNum->setFixedWidth(70);
    m_cmbTani = named(new QComboBox(m_frame1), "cmbTani");
    numberRow->addWidget(m_txtNum);
    numberRow->addWidget(m_cmbTani);
    numberRow->addStretch();
    m_lblKekka = named(new QLabel(m_frame1), "lblKekka");
    m_lblKekka->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ui::setBackground(m_lblKekka, Qt::white);
    frame1Layout->addLayout(numberRow);
    frame1Layout->addWidget(m_lblKekka);

    m_frameDate = named(new QGroupBox(texts::dateNotationFrame(), this), "frameDate");
    auto *dateLayout = new QHBoxLayout(m_frameDate);
    m_optAccess = named(new QRadioButton(texts::accessNotation(), m_frameDate), "optAccess");
    m_optODBC = named(new QRadioButton(texts::odbcNotation(), m_frameDate), "optODBC");
    dateLayout->addWidget(m_optAccess);
    dateLayout->addWidget(m_optODBC);
    dateLayout->addStretch();

    m_frameDetail = named(new QGroupBox(texts::dateTakeFrame(), this), "frameDetail");
    auto *detailLayout = new QHBoxLayout(m_frameDetail);
    m_optDate = named(new QRadioButton(texts::takeDate(), m_frameDetail), "optDate");
    m_optDateTime = named(new QRadioButton(texts::takeDateTime(), m_frameDetail), "optDateTime");
    m_optTime = named(new QRadioButton(texts::takeTime(), m_frameDetail), "optTime");
    detailLayout->addWidget(m_optDate);
    detailLayout->addWidget(m_optDateTime);
    detailLayout->addWidget(m_optTime);
    detailLayout->addStretch();

    m_cmdOk = named(new QPushButton(texts::okButton(), this), "cmdOk");
    m_cmdCan = named(new QPushButton(texts::closeButton(), this), "cmdCan");
    ui::styleButton(m_cmdOk, ui::kButtonGreen);
    ui::styleButton(m_cmdCan, ui::kCloseOrange);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCan);

    auto *modeRow0 = new QHBoxLayout;
    modeRow0->addWidget(m_optSel[0]);
    modeRow0->addStretch();
    auto *modeRow1 = new QHBoxLayout;
    modeRow1->addWidget(m_optSel[1]);
    modeRow1->addStretch();
    layout->addLayout(modeRow0);
    layout->addWidget(m_lstData);
    layout->addLayout(modeRow1);
    layout->addWidget(m_frame1);
    layout->addWidget(m_frameDate);
    layout->addWidget(m_frameDetail);
    layout->addLayout(buttons);

    // The units come from the model, so a combo index means the same unit to chooseDateUnit() and
    // cmbTani().
    m_cmbTani->addItems(m_model.dateUnits());
    ui::useFocusHighlight(m_txtNum);
    // A count of days, months or years: a full-width seven counts as 7, and text
    // that is no count cannot be typed, so it never quietly stands for today.
    ui::acceptDigitsOnly(m_txtNum, kTxtNumLength);
    // Enter in the inputs is discarded; it reaches no button.
    for (QWidget *input : std::initializer_list<QWidget *>{m_lstData, m_txtNum, m_cmbTani})
        ui::onEnterKey(input, {});
    for (QPushButton *button : {m_cmdOk, m_cmdCan})
        ui::pressOnEnter(button);
}

void DetailDialog::connectControls()
{
    // Button 0 chooses a pick from the list, and button 1 chooses the date parameter.
    for (int i = 0; i < 2; ++i) {
        connect(m_optSel[i], &QRadioButton::clicked, this, [this, i] {
            m_model.chooseKind(i);
            refresh();
        });
    }
    connect(m_lstData, &QListWidget::itemSelectionChanged, this, [this] {
        // refresh() rebuilds and reselects the list, which emits itemSelectionChanged; this guard
        // keeps that from being reported to the model as the user's pick.
        if (m_refreshing)
            return;
        const QList<QListWidgetItem *> picked = m_lstData->selectedItems();
        // An empty selection is passed as -1.
        m_model.pickValue(picked.isEmpty() ? -1 : m_lstData->row(picked.first()));
        refresh();
    });
    connect(m_lstData, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        m_model.pickValueAndConfirm(m_lstData->row(item));
        refresh();
        // A double-click picks and confirms in one step; the dialog closes only if the model then
        // reports itself closed.
        closeIfDone(Accepted);
    });
    // textEdited fires only for the user's edits, not for the setText() inside showDigits(), so
    // refresh() does not loop back here.
    connect(m_txtNum, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_model.editDayCount(text);
        refresh();
    });
    // activated fires only for the user's choice, not for setCurrentIndex() in refresh().
    connect(m_cmbTani, &QComboBox::activated, this, [this](int index) {
        m_model.chooseDateUnit(index);
        refresh();
    });
    // Each remaining radio button is paired with the model method it calls, so one loop connects
    // them all.
    const std::pair<QRadioButton *, void (DetailDialogModel::*)()> options[] = {
        {m_optAccess, &DetailDialogModel::chooseAccessStyle}, {m_optODBC, &DetailDialogModel::chooseOdbcStyle},
        {m_optDate, &DetailDialogModel::chooseDate},     {m_optDateTime, &DetailDialogModel::chooseDateTime},
        {m_optTime, &DetailDialogModel::chooseTime},
    };
    for (const auto &[button, action] : options) {
        // The binding is copied into a named capture, because a structured binding cannot be
        // captured directly before C++20.
        connect(button, &QRadioButton::clicked, this, [this, action = action] {
            (m_model.*action)();
            refresh();
        });
    }
    connect(m_cmdOk, &QPushButton::clicked, this, [this] {
        m_model.confirm();
        closeIfDone(Accepted);
    });
    connect(m_cmdCan, &QPushButton::clicked, this, [this] {
        // The close box presses it during the wait as well: the reading
        // stops, and the dialog closes once the wait is over.
        if (m_waiting) {
            m_closeAsked = true;
            m_control->cancel();
            return;
        }
        // Outside the wait, Close informs the model and returns Rejected once the model agrees.
        m_model.cancel();
        closeIfDone(Rejected);
    });
}

void DetailDialog::refresh()
{
    // The flag stays set until the end, so selection signals raised while the widgets are updated
    // are ignored.
    m_refreshing = true;
    setChecked(m_optSel[0], m_model.optSel() == 0);
    setChecked(m_optSel[1], m_model.optSel() == 1);

    const QStringList &values = m_model.lstData();
    // The list is rebuilt only when its length differs from the model's, so a refresh after an
    // ordinary action keeps the existing items.
    if (m_lstData->count() != values.size()) {
        m_lstData->clear();
        for (int i = 0; i < values.size(); ++i) {
            auto *item = new QListWidgetItem(m_model.lstDataShown(i), m_lstData);
            if (m_model.lstDataIsMark(i)) {
                // A mark, not a value that reads the same.
                QFont font = item->font();
                font.setItalic(true);
                item->setFont(font);
                item->setForeground(Qt::gray);
            }
        }
    }
    const int picked = m_model.lstDataIndex();
    // A negative index means no pick; item() also returns null for a row past the end, and the
    // selection is then cleared.
    QListWidgetItem *current = picked >= 0 ? m_lstData->item(picked) : nullptr;
    // The current item is set only when it is not already selected, which spares a needless
    // selection change.
    if (current && !current->isSelected())
        m_lstData->setCurrentItem(current);
    else if (!current)
        m_lstData->clearSelection();
    m_lstData->setEnabled(m_model.lstDataEnabled());

    // showDigits() updates the validator's reference text before setting it, so a value the
    // program sets shows whole.
    ui::showDigits(m_txtNum, m_model.txtNum());
    m_txtNum->setEnabled(m_model.txtNumEnabled());
    m_cmbTani->setCurrentIndex(m_model.cmbTani());
    m_cmbTani->setEnabled(m_model.dateUnitEnabled());
    m_lblKekka->setText(m_model.lblKekka());

    m_frameDate->setEnabled(m_model.frameDateEnabled());
    m_frameDetail->setEnabled(m_model.frameDetailEnabled());
    setChecked(m_optAccess, m_model.optAccess());
    setChecked(m_optODBC, m_model.optODBC());
    setChecked(m_optDate, m_model.optDate());
    setChecked(m_optDateTime, m_model.optDateTime());
    setChecked(m_optTime, m_model.optTime());
    m_refreshing = false;
}

void DetailDialog::updatePreview()
{
    // The model recomputes the preview, and refresh() shows it in lblKekka.
    m_model.updatePreview();
    refresh();
}

void DetailDialog::closeIfDone(int result)
{
    // A confirm or cancel that the model refuses leaves the dialog open.
    if (m_model.isClosed())
        done(result);
}

void DetailDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent() runs each time the window is shown; the flag limits reading the values to the
    // first show.
    if (m_activated)
        return;
    m_activated = true;
    if (m_control) {
        // Once the window is up, so that it paints while it waits.
        QMetaObject::invokeMethod(this, &DetailDialog::readValuesInBackground, Qt::QueuedConnection);
        return;
    }
    // The values are in before the user can act: the query runs while the window appears.
    m_model.activate();
    refresh();
}

void DetailDialog::readValuesInBackground()
{
    DetailDialogModel::ValueRead read;
    // While this is set, Close and reject() only ask the reading to stop.
    m_waiting = true;
    // The lambda fills read, which is used below once the wait has returned; the stop flag it
    // receives is not consulted here.
    const ui::StoppedWait wait = ui::waitForStoppable(this, m_app.odbc, *m_control, [this, &read](const std::atomic<bool> &) {
        read = m_model.readValues();
    }, m_cmdCan);
    if (wait.connectionDiscarded) {
        // The designer goes on with the data source: it gets a connection again.
        ui::waitFor(this, m_app.odbc, m_control, [this] {
            Odbc_Restore(m_app.odbc, m_app.prompts, m_app.settings.connectionString, m_app.settings.connectionString);
        });
    }
    // Cleared before the outcome is handled, so any later Close takes the normal path.
    m_waiting = false;
    if (m_closeAsked || wait.cancelled) {
        // Stopped by the user: nothing read counts, nothing failed.
        m_model.cancel();
        closeIfDone(Rejected);
        return;
    }
    // Only an uncancelled read is handed to the model for display.
    m_model.showValues(read);
    refresh();
}

void DetailDialog::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter are both given to the model as 13; if the key is 0 after
    // DetailDialogModel::keyPress(), the event is swallowed and never reaches QDialog.
    int key = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ? 13 : event->key();
    DetailDialogModel::keyPress(key);
    if (key == 0)
        return;
    QDialog::keyPressEvent(event);
}

void DetailDialog::reject()
{
    // Escape and the window's close box arrive here; during the wait they behave as Close does
    // then.
    if (m_waiting) {
        m_closeAsked = true;
        m_control->cancel();
        return;
    }
    // A close from the window manager counts as Close.
    if (!m_model.isClosed())
        m_model.cancel();
    // When the model is already closed, this is the plain QDialog close.
    QDialog::reject();
}

bool DetailDialog::run(AppState &app, DetailExchange &exchange, QWidget *parent, RunControl *control)
{
    // The dialog lives on the stack, and exec() blocks until done() or reject() ends it.
    DetailDialog dialog(app, exchange, parent, control);
    dialog.exec();
    // Success is read from the exchange: a nonempty resultText means a value or parameter was
    // chosen.
    return !exchange.resultText.isEmpty();
}

bool DetailDialog::run(AppState &app, DetailExchange &exchange, const DetailSource &source, QString &valueBox,
                       QWidget *parent, RunControl *control)
{
    // When prepareDetail() refuses the source, no dialog is shown.
    if (!prepareDetail(exchange, source, app.prompts))
        return false;
    if (!run(app, exchange, parent, control))
        return false;
    const QString text = detailValueBoxText(exchange, valueBox);
    // Text equal to what valueBox already holds counts as no change, so true means a real edit.
    if (text == valueBox)
        return false;
    valueBox = text;
    return true;
}

/*
 * Shows DesignerModel in a fixed main window and forwards the user's edits, picks and button
 * presses to it. Most reactions call the model and then render(), which rewrites combos, lists,
 * boxes and radio buttons from the model's fields; m_rendering marks that pass so that signals
 * raised by render's own changes are ignored. Typed text and check boxes write straight into model
 * fields without rendering. fitToScreen sizes the window to its content within the screen's free
 * area and runs again when the window manager's real frame differs from the one it assumed. Enter
 * moves focus to the control the model names, and Delete clears a condition or sort column.
 */
#include "ui/designer_window.h"

#include "core/app_state.h"
#include "ui/digit_box.h"
#include "ui/window_frame.h"
#include "ui/window_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

QStringList textsOf(const EntryList &entries)
{
    QStringList texts;
    for (const ListEntry &e : entries)
        texts << e.text;
    return texts;
}

// Items are replaced only when their texts differ, so an unchanged combo keeps its items; the
// current index and enabled state are set every time, and an index of -1 leaves no item shown.
void showCombo(QComboBox *box, const ComboState &state)
{
    const QStringList texts = textsOf(state.entries);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    if (shown != texts) {
        box->clear();
        box->addItems(texts);
    }
    box->setCurrentIndex(state.currentIndex);
    box->setEnabled(state.enabled);
}

// The list is rebuilt only when its texts differ; each item's selection is then set from its
// entry, and a current row, when given and in range, is set without touching the selection.
void showList(QListWidget *list, const EntryList &entries, int current = -1)
{
    const QStringList texts = textsOf(entries);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    if (shown != texts) {
        list->clear();
        list->addItems(texts);
    }
    for (int i = 0; i < entries.size(); ++i)
        list->item(i)->setSelected(entries[i].selected);
    if (current >= 0 && current < list->count())
        list->setCurrentRow(current, QItemSelectionModel::NoUpdate);
}

// Text is written only when it differs, keeping the cursor of an unchanged box.
void showText(QLineEdit *edit, const QString &text, bool enabled = true)
{
    if (edit->text() != text)
        edit->setText(text);
    edit->setEnabled(enabled);
}

// A value box after the user's edit: the value takes the edit, and a pasted
// line break shows as a mark like the others.
void editValue(QLineEdit *box, QString &value, const QString &shown)
{
    // setText puts the cursor at the end, so its place before the rewrite is restored afterwards.
    value = ui::valueAfterEdit(value, shown);
    const QString marked = ui::lineBreaksMarked(value);
    if (box->text() != marked) {
        const int cursor = box->cursorPosition();
        box->setText(marked);
        box->setCursorPosition(cursor);
    }
}

} // namespace

// m_model is handed m_catalog, so this relies on m_catalog being declared before m_model in the
// class.
DesignerWindow::DesignerWindow(AppState &app, const SettingsFile &settingsFile, RunSeams &seams, DesignerWindows windows, QWidget *parent)
    : QWidget(parent), m_app(app), m_settingsFile(settingsFile), m_seams(seams), m_windows(std::move(windows)), m_catalog(app.odbc), m_model(app, m_catalog)
{
    buildWidgets();
    setWindowTitle(app.productTitle);
    // A fixed window: it can be minimised but neither maximised nor resized.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    ui::useFrameWithoutMaximize(this);
    connectEvents();
    connectKeys();
    render();
    // Fitting comes after the first render, so the size hints reflect the model's content.
    fitToScreen();
}

void DesignerWindow::fitToScreen()
{
    // A window not yet on a screen falls back to the primary screen; with neither, the designed
    // size is used as is.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Width of the widest of the three parts, height of all three stacked.
    const QSize designed(
        std::max({m_content->sizeHint().width(), m_actionRow->sizeHint().width(), m_statusRow->sizeHint().width()}),
        m_content->sizeHint().height() + m_actionRow->sizeHint().height() + m_statusRow->sizeHint().height());
    // The frame is known once the window manager has framed the window;
    // before that a title bar and thin borders are assumed.
    QSize frame = frameGeometry().size() - size();
    // Before the window is shown its frame size is zero, so the frame is estimated from the
    // style's border and title bar metrics.
    if (frame.isEmpty() && !isVisible()) {
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        frame = QSize(2 * border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border);
    }
    // Remembered so moveEvent can tell when the real frame differs from the one used here.
    m_fittedFrame = frame;
    if (!screen) {
        setFixedSize(designed);
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize room = area.size() - frame;
    // Content larger than the free area less the frame is cut to that area.
    QSize fitted = designed.boundedTo(room);
    // A scroll bar takes its room from the other side, where there is any.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A cut height brings a vertical scroll bar, so the width grows by the bar up to the room:
    // designed 900 x 1000, room 1280 x 760 and a 16 pixel bar give 916 x 760.
    if (fitted.height() < designed.height())
        fitted.setWidth(std::min(designed.width() + bar, room.width()));
    // A cut width brings a horizontal bar in turn; with a room width of 880 the example gives 880
    // x 760, the height already being at its limit.
    if (fitted.width() < designed.width())
        fitted.setHeight(std::min(fitted.height() + bar, room.height()));
    setFixedSize(fitted);
    ui::CenterForm(this);
    // Centred on the whole screen, a window as tall as the free area would
    // reach under a panel: it is moved into the free area.
    const QRect placed(pos(), fitted + frame);
    int x = placed.x(), y = placed.y();
    if (placed.right() > area.right())
        x = area.right() + 1 - placed.width();
    if (placed.bottom() > area.bottom())
        y = area.bottom() + 1 - placed.height();
    move(std::max(x, area.left()), std::max(y, area.top()));
}

void DesignerWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The window manager's frame turned out other than the fit assumed.
    if (isVisible() && frameGeometry().size() - size() != m_fittedFrame)
        QTimer::singleShot(0, this, [this] {
            if (frameGeometry().size() - size() != m_fittedFrame)
                fitToScreen();
        });
}

void DesignerWindow::render()
{
    // Set for the whole pass, so the widget signals that follow are not taken as the user's.
    m_rendering = true;
    const DesignerModel &m = m_model;
    showText(txtName, m.txtName);
    QStringList tables;
    for (const TableEntry &t : m.tables)
        tables << t.name;
    QStringList shownTables;
    for (int i = 0; i < cmbTable->count(); ++i)
        shownTables << cmbTable->itemText(i);
    // The table combo is refilled only when the table names change, then set to the model's index.
    if (shownTables != tables) {
        cmbTable->clear();
        cmbTable->addItems(tables);
    }
    cmbTable->setCurrentIndex(m.cmbTableIndex);
    lblOwner->setText(m.lblOwner);
    showList(lstSel, m.lstSel);
    showList(lstSelected, m.lstSelected, m.lstSelectedCurrent);
    for (int i = 0; i < DesignerModel::kConditionRows; ++i) {
        const ConditionRowState &s = m.conditions[i];
        ConditionRow &row = m_conditions[i];
        showCombo(row.cmbSitem, s.cmbSitem);
        showCombo(row.cmbPtn, s.cmbPtn);
        row.lblType->setText(s.lblType);
        showText(row.txtKey1, ui::lineBreaksMarked(s.txtKey1), s.txtKey1Enabled);
        showText(row.txtKey2, ui::lineBreaksMarked(s.txtKey2), s.txtKey2Enabled);
        row.cmdDetail1->setEnabled(s.detail1Enabled);
        row.cmdDetail2->setEnabled(s.detail2Enabled);
        // Rows without a join frame have no AND/OR buttons; on the others both buttons are set
        // explicitly.
        if (row.frame) {
            row.frame->setEnabled(s.frameEnabled);
            row.optAnd->setChecked(s.optAnd);
            row.optOr->setChecked(!s.optAnd);
        }
    }
    for (int i = 0; i < DesignerModel::kSortRows; ++i) {
        showCombo(m_sorts[i].cmbKitem, m.sorts[i].cmbKitem);
        showCombo(m_sorts[i].cmbKptn, m.sorts[i].cmbKptn);
    }
    optMax0->setChecked(m.optMaxDo);
    optMax1->setChecked(!m.optMaxDo);
    // A larger stored limit shows whole; the digit filter still stops typing at five.
    ui::showDigits(txtMax, m.txtMax);
    txtMax->setEnabled(m.txtMaxEnabled);
    lblMax1->setEnabled(m.txtMaxEnabled);
    lblMax2->setEnabled(m.txtMaxEnabled);
    chkHeader->setChecked(m.chkHeader);
    chkSql->setChecked(m.chkSql);
    cmdCnv->setVisible(m.cmdCnvVisible);
    // The run buttons are disabled while a run is in progress.
    showRunButtons(!m.runInProgress);
    lblMsg->setText(m.lblMsg);
    m_rendering = false;
}

void DesignerWindow::showRunButtons(bool enabled)
{
    // The three buttons are found by object name; cmdCnv may also be hidden, by render.
    for (const char *name : {"cmdSql", "cmdExe", "cmdCnv"})
        findChild<QPushButton *>(QString::fromLatin1(name))->setEnabled(enabled);
}

void DesignerWindow::connectEvents()
{
    // Every reaction goes through the model and comes back by render(); the
    // guard keeps render()'s own widget changes from counting as the user's.
    auto act = [this](auto action) {
        return [this, action] {
            if (m_rendering)
                return;
            action();
            render();
        };
    };
    // Like act, for signals that carry an index such as a combo's activated row.
    auto actIndex = [this](auto action) {
        return [this, action](int index) {
            if (m_rendering)
                return;
            action(index);
            render();
        };
    };
    auto clicked = [this](const char *name) { return findChild<QPushButton *>(QString::fromLatin1(name)); };

    connect(txtName, &QLineEdit::textEdited, this, [this](const QString &t) { m_model.typeName(t); });
    // A table pick goes through waitForDatabase before the model takes it.
    connect(cmbTable, QOverload<int>::of(&QComboBox::activated), this, actIndex([this](int i) { waitForDatabase([this, i] { m_model.pickTable(i); }); }));
    // Copies each item's selection into the model without rendering, over the shorter of the two
    // lengths.
    auto syncSelection = [this](QListWidget *list, EntryList &entries) {
        for (int i = 0; i < list->count() && i < entries.size(); ++i)
            entries[i].selected = list->item(i)->isSelected();
    };
    // showList's own setSelected calls raise this signal, so it is ignored while rendering.
    connect(lstSel, &QListWidget::itemSelectionChanged, this, [=] {
        if (!m_rendering)
            syncSelection(lstSel, m_model.lstSel);
    });
    connect(lstSelected, &QListWidget::itemSelectionChanged, this, [=] {
        if (!m_rendering)
            syncSelection(lstSelected, m_model.lstSelected);
    });
    connect(clicked("cmdSelAll"), &QPushButton::clicked, this, act([this] { m_model.moveAll(); }));
    connect(clicked("cmdSel"), &QPushButton::clicked, this, act([this] { m_model.moveSelected(); }));
    connect(clicked("cmdCanAll"), &QPushButton::clicked, this, act([this] { m_model.returnAll(); }));
    connect(clicked("cmdCan"), &QPushButton::clicked, this, act([this] { m_model.returnSelected(); }));
    connect(clicked("cmdUp"), &QPushButton::clicked, this, act([this] { m_model.moveUp(); }));
    connect(clicked("cmdDOwn"), &QPushButton::clicked, this, act([this] { m_model.moveDown(); }));

    for (int i = 0; i < DesignerModel::kConditionRows; ++i) {
        ConditionRow &row = m_conditions[i];
        connect(row.cmbSitem, QOverload<int>::of(&QComboBox::activated), this, actIndex([this, i](int index) { m_model.selectConditionColumn(i, index); }));
        connect(row.cmbPtn, QOverload<int>::of(&QComboBox::activated), this, actIndex([this, i](int index) { m_model.selectOperator(i, index); }));
        // The boxes show line breaks as marks; the values keep them.
        connect(row.txtKey1, &QLineEdit::textEdited, this, [this, i](const QString &t) { editValue(m_conditions[i].txtKey1, m_model.conditions[i].txtKey1, t); });
        connect(row.txtKey2, &QLineEdit::textEdited, this, [this, i](const QString &t) { editValue(m_conditions[i].txtKey2, m_model.conditions[i].txtKey2, t); });
        // Each condition row has two detail windows, numbered 2 * i and 2 * i + 1: row 0 opens 0
        // and 1, row 2 opens 4 and 5.
        connect(row.cmdDetail1, &QPushButton::clicked, this, act([this, i] { if (m_windows.detail) m_windows.detail(2 * i); }));
        connect(row.cmdDetail2, &QPushButton::clicked, this, act([this, i] { if (m_windows.detail) m_windows.detail(2 * i + 1); }));
        if (row.optAnd) {
            connect(row.optAnd, &QRadioButton::clicked, this, act([this, i] { m_model.selectJoin(i, true); }));
            connect(row.optOr, &QRadioButton::clicked, this, act([this, i] { m_model.selectJoin(i, false); }));
        }
    }
    for (int i = 0; i < DesignerModel::kSortRows; ++i) {
        connect(m_sorts[i].cmbKitem, QOverload<int>::of(&QComboBox::activated), this, actIndex([this, i](int index) { m_model.selectSortColumn(i, index); }));
        connect(m_sorts[i].cmbKptn, QOverload<int>::of(&QComboBox::activated), this, actIndex([this, i](int index) { m_model.selectSortOrder(i, index); }));
    }
    connect(optMax0, &QRadioButton::clicked, this, act([this] { m_model.selectRowLimit(true); }));
    connect(optMax1, &QRadioButton::clicked, this, act([this] { m_model.selectRowLimit(false); }));
    // The limit and the two check boxes write into the model at once and do not render.
    connect(txtMax, &QLineEdit::textEdited, this, [this](const QString &t) { m_model.txtMax = t; });
    connect(chkHeader, &QCheckBox::clicked, this, [this](bool on) { m_model.chkHeader = on; });
    connect(chkSql, &QCheckBox::clicked, this, [this](bool on) { m_model.chkSql = on; });

    // The three run buttons share runCreateCsv and differ only in the number passed.
    connect(clicked("cmdSql"), &QPushButton::clicked, this, [this] { runCreateCsv(0); });
    connect(clicked("cmdExe"), &QPushButton::clicked, this, [this] { runCreateCsv(1); });
    connect(clicked("cmdCnv"), &QPushButton::clicked, this, [this] { runCreateCsv(2); });
    connect(clicked("cmdEnd"), &QPushButton::clicked, this, [this] { onClose(); });
    connect(clicked("cmdEnv"), &QPushButton::clicked, this, [this] { onEnv(); });
    connect(clicked("cmdRead"), &QPushButton::clicked, this, [this] { onRead(); });
    connect(clicked("cmdSave"), &QPushButton::clicked, this, [this] { onSave(); });
    connect(clicked("cmdExtend"), &QPushButton::clicked, this, act([this] { if (m_windows.extend) m_windows.extend(); }));
    connect(lblVer, &QPushButton::clicked, this, [this] { if (m_windows.about) m_windows.about(); });
}

void DesignerWindow::connectKeys()
{
    // Enter in these controls asks the model which control comes next, by the pressed control's
    // object name; of each sort row only the column combo takes part.
    QList<QWidget *> enterControls = {txtName, cmbTable, lstSel, lstSelected, txtMax};
    for (const ConditionRow &row : m_conditions)
        enterControls << row.cmbSitem << row.cmbPtn << row.txtKey1 << row.txtKey2;
    for (const SortRow &row : m_sorts)
        enterControls << row.cmbKitem;
    for (QWidget *control : enterControls)
        ui::onEnterKey(control, [this, control] { focusControl(m_model.enterTarget(control->objectName())); });
    for (int i = 0; i < DesignerModel::kConditionRows; ++i) {
        // Delete on a column combo clears that row's column by passing -1, then re-renders
        // directly, without the rendering guard.
        ui::onKey(m_conditions[i].cmbSitem, Qt::Key_Delete, [this, i] {
            m_model.selectConditionColumn(i, -1);
            render();
        });
    }
    for (int i = 0; i < DesignerModel::kSortRows; ++i) {
        ui::onKey(m_sorts[i].cmbKitem, Qt::Key_Delete, [this, i] {
            m_model.selectSortColumn(i, -1);
            render();
        });
    }
}

// An empty or unknown name finds no widget and moves no focus.
void DesignerWindow::focusControl(const QString &name)
{
    if (auto *widget = findChild<QWidget *>(name))
        widget->setFocus(Qt::OtherFocusReason);
}

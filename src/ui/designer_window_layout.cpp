/*
 * Builds the designer window's widgets and lays them out in three stacked parts: a scroll area
 * holding every option, list, condition and sort control, then a row of run buttons with Close,
 * then a row with the version button and the status line. The last two parts sit outside the
 * scroll area, so they stay visible however far the controls are scrolled. Every control gets an
 * object name, and code here finds widgets by those names; the tab order below uses them to reach
 * the run buttons.
 */
#include "ui/designer_window.h"

#include "ui/digit_box.h"
#include "ui/window_helpers.h"
#include "ui/texts.h"
#include "core/texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer, so one expression can create, name and store
// a widget.
template <typename T>
T *named(T *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

// Builds per-row names by appending the index, for example "cmbSitem" with 2 gives "cmbSitem2".
QString indexed(const char *name, int index)
{
    return QString::fromLatin1(name) + QString::number(index);
}

// Every button made here is named, coloured and set so that Enter presses it. Bold is used only
// for the run and close buttons below.
QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QColor &color, bool bold = false)
{
    auto *b = named(new QPushButton(caption, parent), QString::fromLatin1(name));
    ui::styleButton(b, color, bold);
    ui::pressOnEnter(b);
    return b;
}

} // namespace

void DesignerWindow::buildWidgets()
{
    setObjectName(QStringLiteral("frmExcel"));
    ui::setBackground(this, ui::kWindowGreen);
    // The controls scroll when the screen is too small for them; the status
    // line, where every message appears, sits below them, always in view.
    m_content = named(new QWidget, QStringLiteral("content"));
    // The root layout belongs to m_content rather than to the window, because m_content is later
    // placed inside the scroll area.
    auto *root = new QVBoxLayout(m_content);

    // Top line: the options and the data source button.
    auto *top = new QHBoxLayout;
    chkHeader = named(new QCheckBox(texts::writeHeaderCheck(), this), QStringLiteral("chkHeader"));
    chkSql = named(new QCheckBox(texts::showStatementCheck(), this), QStringLiteral("chkSql"));
    top->addWidget(chkHeader);
    top->addWidget(chkSql);
    top->addStretch();
    top->addWidget(button(this, "cmdEnv", texts::environmentButton(), ui::kButtonGreen));
    root->addLayout(top);

    // File, table and owner, with the condition file buttons.
    auto *head = new QGridLayout;
    head->addWidget(new QLabel(texts::csvFileNameCaption(), this), 0, 0);
    txtName = named(new QLineEdit(this), QStringLiteral("txtName"));
    head->addWidget(txtName, 0, 1, 1, 3);
    head->addWidget(new QLabel(texts::tableNameCaption(), this), 1, 0);
    cmbTable = named(new QComboBox(this), QStringLiteral("cmbTable"));
    cmbTable->setMinimumWidth(260);
    head->addWidget(cmbTable, 1, 1);
    lblOwner = named(new QLabel(this), QStringLiteral("lblOwner"));
    head->addWidget(lblOwner, 1, 2);
    auto *fileButtons = new QHBoxLayout;
    fileButtons->addWidget(button(this, "cmdRead", texts::loadDesignButton(), ui::kNoteYellow));
    fileButtons->addWidget(button(this, "cmdSave", texts::saveDesignButton(), ui::kNoteYellow));
    fileButtons->addWidget(button(this, "cmdExtend", texts::aggregateButton(), ui::kButtonGreen));
    head->addLayout(fileButtons, 1, 3);
    root->addLayout(head);

    // The two column lists with the moves between them and the reorder beside.
    auto *lists = new QHBoxLayout;
    lists->addWidget(new QLabel(texts::selectedItemsCaption(), this), 0, Qt::AlignTop);
    lstSel = named(new QListWidget(this), QStringLiteral("lstSel"));
    lstSelected = named(new QListWidget(this), QStringLiteral("lstSelected"));
    // Both lists allow several columns to be picked at once. Their fixed height keeps them from
    // growing into the condition rows.
    for (QListWidget *list : {lstSel, lstSelected}) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        list->setFixedHeight(120);
    }
    lists->addWidget(lstSel, 1);
    auto *moves = new QVBoxLayout;
    moves->addWidget(button(this, "cmdSelAll", QStringLiteral(">>"), ui::kButtonGreen));
    moves->addWidget(button(this, "cmdSel", QStringLiteral(">"), ui::kButtonGreen));
    moves->addWidget(button(this, "cmdCanAll", QStringLiteral("<<"), ui::kButtonGreen));
    moves->addWidget(button(this, "cmdCan", QStringLiteral("<"), ui::kButtonGreen));
    lists->addLayout(moves);
    lists->addWidget(lstSelected, 1);
    auto *reorder = new QVBoxLayout;
    reorder->addWidget(button(this, "cmdUp", QStringLiteral("△"), ui::kButtonGreen));
    reorder->addWidget(button(this, "cmdDOwn", QStringLiteral("▽"), ui::kButtonGreen));
    reorder->addStretch();
    lists->addLayout(reorder);
    root->addLayout(lists);

    // Five condition rows.
    root->addWidget(new QLabel(texts::conditionsCaption(), this));
    auto *conditions = new QGridLayout;
    // Condition row i gets two value-list buttons named cmdDetail(2i) and cmdDetail(2i+1), so row
    // 2 has cmdDetail4 and cmdDetail5. The names run without gaps across the rows.
    for (int i = 0; i < DesignerModel::kConditionRows; ++i) {
        ConditionRow &row = m_conditions[i];
        auto *columnBox = new QVBoxLayout;
        row.cmbSitem = named(new QComboBox(this), indexed("cmbSitem", i));
        row.cmbSitem->setMinimumWidth(180);
        row.lblType = named(new QLabel(this), indexed("lblType", i));
        columnBox->addWidget(row.cmbSitem);
        columnBox->addWidget(row.lblType);
        conditions->addLayout(columnBox, i, 0);
        row.cmbPtn = named(new QComboBox(this), indexed("cmbPtn", i));
        conditions->addWidget(row.cmbPtn, i, 1, Qt::AlignTop);
        auto *values = new QGridLayout;
        row.txtKey1 = named(new QLineEdit(this), indexed("txtKey1", i));
        row.txtKey2 = named(new QLineEdit(this), indexed("txtKey2", i));
        // The button is first made with an empty name and renamed on the next line, because its
        // name depends on the row.
        row.cmdDetail1 = button(this, "", texts::valueListButton(), ui::kButtonGreen);
        row.cmdDetail1->setObjectName(indexed("cmdDetail", 2 * i));
        row.cmdDetail2 = button(this, "", texts::valueListButton(), ui::kButtonGreen);
        row.cmdDetail2->setObjectName(indexed("cmdDetail", 2 * i + 1));
        values->addWidget(row.txtKey1, 0, 0);
        values->addWidget(row.cmdDetail1, 0, 1);
        values->addWidget(row.txtKey2, 1, 0);
        values->addWidget(row.cmdDetail2, 1, 1);
        conditions->addLayout(values, i, 2);
        // Only the rows that have a row after them get an And/Or frame. For the last row, frame,
        // optAnd and optOr keep their nullptr defaults, so any code walking the rows must check
        // for null.
        if (i < DesignerModel::kConditionRows - 1) {
            row.frame = named(new QGroupBox(this), indexed("Frame1", i));
            auto *join = new QHBoxLayout(row.frame);
            row.optAnd = named(new QRadioButton(QStringLiteral("And"), row.frame), indexed("optAnd", i));
            row.optOr = named(new QRadioButton(QStringLiteral("Or"), row.frame), indexed("optOr", i));
            join->addWidget(row.optAnd);
            join->addWidget(row.optOr);
            conditions->addWidget(row.frame, i, 3, Qt::AlignVCenter);
        }
    }
    // Only the value column stretches, so extra width goes to the two value boxes.
    conditions->setColumnStretch(2, 1);
    root->addLayout(conditions);

    // Eight sort rows in two columns, the row limit beside them.
    root->addWidget(new QLabel(texts::sortKeysCaption(), this));
    auto *sortArea = new QHBoxLayout;
    auto *sorts = new QGridLayout;
    for (int i = 0; i < DesignerModel::kSortRows; ++i) {
        SortRow &row = m_sorts[i];
        row.cmbKitem = named(new QComboBox(this), indexed("cmbKitem", i));
        row.cmbKitem->setMinimumWidth(180);
        row.cmbKptn = named(new QComboBox(this), indexed("cmbKptn", i));
        // The first four sort rows fill columns 0 and 1, and the rest fill columns 2 and 3. Each
        // row is placed at grid row i % 4, so i = 5 lands in row 1, columns 2 and 3.
        const int column = i < 4 ? 0 : 2;
        sorts->addWidget(row.cmbKitem, i % 4, column);
        sorts->addWidget(row.cmbKptn, i % 4, column + 1);
    }
    sortArea->addLayout(sorts, 1);
    auto *frame2 = named(new QGroupBox(texts::rowLimitFrame(), this), QStringLiteral("Frame2"));
    auto *limit = new QGridLayout(frame2);
    optMax0 = named(new QRadioButton(texts::rowLimitOn(), frame2), QStringLiteral("optMax0"));
    optMax1 = named(new QRadioButton(texts::rowLimitOff(), frame2), QStringLiteral("optMax1"));
    lblMax1 = named(new QLabel(texts::rowLimitBefore(), frame2), QStringLiteral("lblMax1"));
    txtMax = named(new QLineEdit(frame2), QStringLiteral("txtMax"));
    // The row limit is a number, so it is aligned right, and its fixed width suits the few digits
    // allowed.
    txtMax->setAlignment(Qt::AlignRight);
    txtMax->setFixedWidth(70);
    lblMax2 = named(new QLabel(texts::rowLimitAfter(), frame2), QStringLiteral("lblMax2"));
    limit->addWidget(optMax0, 0, 0);
    limit->addWidget(optMax1, 0, 1, 1, 2);
    limit->addWidget(lblMax1, 1, 0);
    limit->addWidget(txtMax, 1, 1);
    limit->addWidget(lblMax2, 1, 2);
    sortArea->addWidget(frame2);
    root->addLayout(sortArea);

    // The run buttons and close, below the scrolled controls like a dialog's
    // button box: in view however far the controls are scrolled.
    m_actionRow = named(new QWidget(this), QStringLiteral("actionRow"));
    auto *actions = new QHBoxLayout(m_actionRow);
    actions->addWidget(button(this, "cmdSql", texts::createButton(), ui::kButtonGreen, true));
    actions->addWidget(button(this, "cmdExe", texts::createAndOpenButton(), ui::kButtonGreen, true));
    cmdCnv = button(this, "cmdCnv", texts::convertButton(), ui::kButtonGreen, true);
    actions->addWidget(cmdCnv);
    actions->addStretch();
    actions->addWidget(button(this, "cmdEnd", texts::closeButton(), ui::kCloseOrange, true));

    // The version button and the status line at the very bottom.
    m_statusRow = named(new QWidget(this), QStringLiteral("statusRow"));
    auto *bottom = new QHBoxLayout(m_statusRow);
    // Where everything fits, the rows stand as they would in one layout:
    // the gap above the buttons and the one below them are the layout's spacing.
    const QMargins margins = root->contentsMargins();
    bottom->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
    actions->setContentsMargins(margins.left(), 0, margins.right(), root->spacing());
    root->setContentsMargins(margins.left(), margins.top(), margins.right(), root->spacing());
    // The version text sits on a flat push button so that it can be clicked, or pressed with
    // Enter, to open the version dialog.
    lblVer = named(new QPushButton(m_statusRow), QStringLiteral("lblVer"));
    lblVer->setFlat(true);
    ui::pressOnEnter(lblVer);
    bottom->addWidget(lblVer);
    // The status line takes all the width the version button leaves free.
    lblMsg = named(new QLabel(this), QStringLiteral("lblMsg"));
    ui::styleStatusLine(lblMsg);
    bottom->addWidget(lblMsg, 1);

    m_scroll = named(new QScrollArea(this), QStringLiteral("scrollArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget, the content follows the viewport's width, so a horizontal scroll
    // bar appears only when the controls' minimum width does not fit.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_content);
    // Both the viewport and the content get the window's green, so no other colour shows around or
    // behind the controls.
    ui::setBackground(m_scroll->viewport(), ui::kWindowGreen);
    ui::setBackground(m_content, ui::kWindowGreen);
    // The window layout has no margins and no spacing, so the three parts meet exactly as the
    // margins above arranged. The scroll area alone stretches and absorbs any change in the
    // window's height.
    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(m_scroll, 1);
    window->addWidget(m_actionRow);
    window->addWidget(m_statusRow);
    // The scrolled controls joined the window's focus chain last; Tab goes
    // from them to the buttons below, as it did when the buttons were among them.
    QWidget *last = m_content;
    // Walks the focus chain from m_content for as long as the next widget is still inside it, so
    // that last ends on the final scrolled control.
    for (QWidget *next = m_content->nextInFocusChain(); m_content->isAncestorOf(next); next = next->nextInFocusChain())
        last = next;
    // Then the four bottom buttons are chained after that control in order, which makes Tab move
    // from the scrolled controls to Create, Create and open, Convert and Close.
    for (const char *name : {"cmdSql", "cmdExe", "cmdCnv", "cmdEnd"}) {
        auto *b = findChild<QPushButton *>(QString::fromLatin1(name));
        setTabOrder(last, b);
        last = b;
    }
    // Keyboard focus moving to a hidden control scrolls the area so that the control comes into
    // view.
    ui::scrollIntoViewOnKeyboardFocus(m_scroll);

    // The focus highlight is given only to the controls the user types into or picks from,
    // including all four editable controls in every condition row and both boxes in every sort
    // row.
    for (QWidget *control : std::initializer_list<QWidget *>{txtName, cmbTable, lstSel, lstSelected, txtMax})
        ui::useFocusHighlight(control);
    for (const ConditionRow &row : m_conditions) {
        for (QWidget *control : std::initializer_list<QWidget *>{row.cmbSitem, row.cmbPtn, row.txtKey1, row.txtKey2})
            ui::useFocusHighlight(control);
    }
    for (const SortRow &row : m_sorts) {
        ui::useFocusHighlight(row.cmbKitem);
        ui::useFocusHighlight(row.cmbKptn);
    }
    // Typing stops at five digits; a longer stored limit still shows whole.
    ui::acceptDigitsOnly(txtMax, kTxtMaxLength);
    // A wheel turned over a closed list would pick another table (and empty
    // the design) or another column without the user meaning to.
    for (QComboBox *box : findChildren<QComboBox *>())
        ui::wheelOnlyWithFocus(box);
}

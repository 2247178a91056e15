/*
 * Builds the converter dialog, lays its boxes out around a small drawn sheet, and keeps the
 * widgets in step with ConverterDialogModel, which is handed the dialog itself as its
 * ConversionView. Each edit, click or button press goes to the model first; showModel then copies
 * the model's texts, check box state and status line back into the widgets, and afterAction also
 * closes the dialog when the model is closed and moves focus to the box the model names. While
 * converting, the model calls back into conversionStarting, yield and conversionEnded, which show
 * a wait cursor, let events through and restore the cursor. A long status message grows the
 * otherwise fixed window.
 */
#include "ui/converter_dialog.h"

#include "ui/window_frame.h"
#include "ui/digit_box.h"
#include "ui/window_helpers.h"
#include "ui/texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A small sheet: lines lead from the column box down to the first column and
// from the row box across to the first row, so the two boxes read as the
// first cell's column and row.
class SheetSketch : public QWidget {
public:
    using QWidget::QWidget;
    // A header strip plus five columns and four rows, with one pixel more so that the last grid
    // line falls inside: 14 + 5 * 36 + 1 = 195 wide and 14 + 4 * 16 + 1 = 79 high.
    QSize sizeHint() const override { return {kHead + 5 * kCellWidth + 1, kHead + 4 * kCellHeight + 1}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Grey header strips along the top and the left edge, under the column and row boxes.
        painter.fillRect(QRect(0, 0, width(), kHead), QColor(0xE0, 0xE0, 0xE0));
        painter.fillRect(QRect(0, 0, kHead, height()), QColor(0xE0, 0xE0, 0xE0));
        // The first cell, just below and right of the headers, is the one the two boxes name, so
        // it alone is filled.
        painter.fillRect(QRect(kHead, kHead, kCellWidth, kCellHeight), ui::kFocusYellow);
        painter.setPen(Qt::gray);
        // Lines start at the header edge and step one cell; with a width of 195 they fall at x =
        // 14, 50, 86, 122, 158 and 194, and the extra pixel in sizeHint is what lets 194 be drawn.
        for (int x = kHead; x < width(); x += kCellWidth)
            painter.drawLine(x, 0, x, height());
        for (int y = kHead; y < height(); y += kCellHeight)
            painter.drawLine(0, y, width(), y);
        painter.setPen(QPen(Qt::blue, 2));
        // From the top edge, under the column box, down to the first cell's centre at (14 + 18, 14
        // + 8) = (32, 22).
        painter.drawLine(kHead + kCellWidth / 2, 0, kHead + kCellWidth / 2, kHead + kCellHeight / 2);
        // From the left edge, beside the row box, across to the same centre point.
        painter.drawLine(0, kHead + kCellHeight / 2, kHead + kCellWidth / 2, kHead + kCellHeight / 2);
    }

private:
    static constexpr int kHead = 14;
    static constexpr int kCellWidth = 36;
    static constexpr int kCellHeight = 16;
};

// A right-aligned digits-only box sized for maxLength + 2 zeros plus 8 pixels of padding, so a
// maxLength of 5 gives the width of seven zeros plus 8; typing stops at maxLength digits.
QLineEdit *numberBox(QWidget *parent, const char *name, int maxLength, const QString &text)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setAlignment(Qt::AlignRight);
    // The box keeps this width whatever its text, so the layout does not shift as values change.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(maxLength + 2, u'0')) + 8);
    ui::acceptDigitsOnly(box, maxLength);
    // A stored value longer than the box takes by typing still shows whole.
    ui::showDigits(box, text);
    return box;
}

// One text line plus 8 pixels; the status line never gets lower than this, even when it is empty.
int statusLineHeight(const QLabel *label)
{
    return label->fontMetrics().height() + 8;
}

// Each button gets an object name, Enter handling and a background colour from the caller.
QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QColor &color)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    ui::pressOnEnter(b);
    ui::styleButton(b, color);
    return b;
}

} // namespace

// The model is built in the initialiser list, before any widget, so the number boxes below can
// take their first values from it.
ConverterDialog::ConverterDialog(AppState &app, const QString &csvFile, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_model(app, *this, csvFile)
{
    setObjectName(QStringLiteral("frmProp"));
    setWindowTitle(texts::converterCaption());
    setModal(true);
    ui::setBackground(this, ui::kWindowGreen);

    m_txtCsvFile = new QLineEdit(this);
    m_txtCsvFile->setObjectName(QStringLiteral("txtCsvFile"));
    m_txtCsvFile->setReadOnly(true);
    m_txtCsvFile->setMinimumWidth(360);
    m_txtExcelFile = new QLineEdit(this);
    m_txtExcelFile->setObjectName(QStringLiteral("txtExcelFile"));
    m_cmdExcel = button(this, "cmdExcel", texts::browseButton(), ui::kButtonGreen);
    m_txtSheet = new QLineEdit(this);
    m_txtSheet->setObjectName(QStringLiteral("txtSheet"));
    // Row limit, column and row boxes start from the model's stored values; five digits for the
    // limit, three for each cell coordinate.
    m_txtMax = numberBox(this, "txtMax", 5, m_model.txtMax());
    m_chkClear = new QCheckBox(texts::clearToMaxCheck(), this);
    m_chkClear->setObjectName(QStringLiteral("chkClear"));
    m_txtCol = numberBox(this, "txtCol", 3, m_model.txtCol());
    m_txtRow = numberBox(this, "txtRow", 3, m_model.txtRow());
    m_cmdGo = button(this, "cmdGo", texts::startConvertButton(), ui::kButtonGreen);
    m_cmdCan = button(this, "cmdCan", texts::closeButton(), ui::kCloseOrange);
    m_lblMsg = new QLabel(this);
    m_lblMsg->setObjectName(QStringLiteral("lblMsg"));
    ui::styleStatusLine(m_lblMsg);
    // One line, as the designer's status line; a failure that carries the
    // converter's message and paths wraps, and the window grows to show it.
    m_lblMsg->setWordWrap(true);
    m_lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lblMsg->setFixedHeight(statusLineHeight(m_lblMsg));

    // A four-column grid: labels in column 0, fields spanning columns 1 to 3, and the browse
    // button alone in column 3 beside the workbook box.
    auto *form = new QGridLayout;
    form->addWidget(new QLabel(texts::csvFileNameLabel(), this), 0, 0);
    form->addWidget(m_txtCsvFile, 0, 1, 1, 3);
    form->addWidget(new QLabel(texts::workbookFileLabel(), this), 1, 0);
    form->addWidget(m_txtExcelFile, 1, 1, 1, 2);
    form->addWidget(m_cmdExcel, 1, 3);
    form->addWidget(new QLabel(texts::sheetLabel(), this), 2, 0);
    form->addWidget(m_txtSheet, 2, 1);
    form->addWidget(new QLabel(texts::sheetHint(), this), 2, 2, 1, 2);
    auto *maxRow = new QHBoxLayout;
    maxRow->addWidget(m_txtMax);
    maxRow->addWidget(m_chkClear);
    maxRow->addStretch();
    form->addWidget(new QLabel(texts::maxRowsLabel(), this), 3, 0);
    form->addLayout(maxRow, 3, 1, 1, 3);

    // A zero-spacing grid puts the column box above the sketch and the row box to its left, so the
    // sketch's blue lines meet them.
    auto *cell = new QGridLayout;
    cell->setSpacing(0);
    cell->addWidget(m_txtCol, 0, 1, Qt::AlignLeft | Qt::AlignBottom);
    cell->addWidget(m_txtRow, 1, 0, Qt::AlignRight | Qt::AlignTop);
    cell->addWidget(new SheetSketch(this), 1, 1, Qt::AlignLeft | Qt::AlignTop);
    form->addWidget(new QLabel(texts::startCellLabel(), this), 4, 0, Qt::AlignTop);
    form->addLayout(cell, 4, 1, 1, 3, Qt::AlignLeft);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdGo);
    buttons->addWidget(m_cmdCan);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_lblMsg);

    // Every line edit, including the read-only CSV box, gets the focus highlight and is handed to
    // ui::onEnterKey with an empty action.
    for (QLineEdit *box : {m_txtCsvFile, m_txtExcelFile, m_txtSheet, m_txtMax, m_txtCol, m_txtRow}) {
        ui::useFocusHighlight(box);
        ui::onEnterKey(box, {});
    }

    // textEdited fires only on the user's edits, not on setText, so showModel writing the model's
    // text back does not echo into the model again.
    connect(m_txtExcelFile, &QLineEdit::textEdited, this, [this](const QString &t) { m_model.editWorkbook(t); });
    connect(m_txtSheet, &QLineEdit::textEdited, this, [this](const QString &t) { m_model.editSheet(t); });
    connect(m_txtCol, &QLineEdit::textEdited, this, [this](const QString &t) { m_model.editColumn(t); });
    connect(m_txtRow, &QLineEdit::textEdited, this, [this](const QString &t) { m_model.editRow(t); });
    // Unlike the three boxes above, the row limit and the clear box re-show the model after each
    // change, since they can change other state it shows, such as whether the clear box is
    // enabled.
    connect(m_txtMax, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_model.editRowLimit(t);
        showModel();
    });
    connect(m_chkClear, &QCheckBox::clicked, this, [this](bool checked) {
        m_model.chooseClear(checked);
        showModel();
    });
    connect(m_cmdExcel, &QPushButton::clicked, this, [this] {
        m_model.chooseWorkbook();
        afterAction();
    });
    connect(m_cmdGo, &QPushButton::clicked, this, [this] {
        m_model.confirm();
        afterAction();
    });
    connect(m_cmdCan, &QPushButton::clicked, this, [this] {
        m_model.close();
        afterAction();
    });

    // Escape and the close box are routed to cmdCan, which closes through the model like the
    // button does.
    ui::useFrameWithoutControlBox(this, m_cmdCan);
    showModel();
    m_txtExcelFile->setFocus();
    // The size is fixed only after showModel has filled the boxes and status line, so the first
    // texts are measured.
    setFixedSize(sizeHint());
    ui::CenterForm(this);
}

// The dialog lives on the stack and exec() blocks until afterAction calls done.
void ConverterDialog::run(AppState &app, const QString &csvFile, QWidget *parent)
{
    ConverterDialog dialog(app, csvFile, parent);
    dialog.exec();
}

void ConverterDialog::showModel()
{
    // Only a changed text is written, so a box the user is typing in keeps its cursor and
    // selection.
    const auto mirror = [](QLineEdit *box, const QString &text) {
        if (box->text() != text)
            box->setText(text);
    };
    mirror(m_txtCsvFile, m_model.txtCsvFile());
    mirror(m_txtExcelFile, m_model.txtExcelFile());
    mirror(m_txtSheet, m_model.txtSheet());
    // Digit boxes go through ui::showDigits, which shows a stored value longer than typing allows.
    ui::showDigits(m_txtMax, m_model.txtMax());
    ui::showDigits(m_txtCol, m_model.txtCol());
    ui::showDigits(m_txtRow, m_model.txtRow());
    m_chkClear->setChecked(m_model.chkClear());
    m_chkClear->setEnabled(m_model.chkClearEnabled());
    // The status line is refitted only when its text changed, so repeated calls do not resize the
    // window.
    if (m_lblMsg->text() != m_model.lblMsg()) {
        m_lblMsg->setText(m_model.lblMsg());
        fitStatusLine();
    }
}

// Grows or shrinks the status line to the height its wrapped text needs at the dialog's current
// inner width, then resets the window's fixed height; the width stays as it is.
void ConverterDialog::fitStatusLine()
{
    const QMargins margins = layout()->contentsMargins();
    const int width = this->width() - margins.left() - margins.right();
    // At least one line; otherwise the wrapped height plus 4, so a message needing 60 pixels at
    // this width gets a label 64 high.
    const int height = std::max(statusLineHeight(m_lblMsg), m_lblMsg->heightForWidth(width) + 4);
    if (height == m_lblMsg->height())
        return;
    m_lblMsg->setFixedHeight(height);
    // The label's fixed height has just changed, so the window's fixed height is taken again from
    // the layout's size hint.
    setFixedHeight(sizeHint().height());
}

// The common tail of every button: show the model, close when the model says so, else move focus
// where it asks.
void ConverterDialog::afterAction()
{
    showModel();
    if (m_model.isClosed()) {
        // reject() does nothing, so this is the only way the dialog closes.
        done(QDialog::Accepted);
        return;
    }
    if (!m_model.focus().isEmpty()) {
        // Focus requests are looked up by object name among QLineEdit children only; an unknown
        // name changes nothing.
        if (auto *box = findChild<QLineEdit *>(m_model.focus()))
            box->setFocus();
    }
}

void ConverterDialog::conversionStarting()
{
    // The status text is painted at once, since the conversion then runs on this thread and events
    // wait until yield.
    showModel();
    m_lblMsg->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The flag lets conversionEnded restore the cursor only if this call set it, so the two stay
    // balanced.
    m_waitCursor = true;
}

void ConverterDialog::conversionEnded()
{
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
    m_waitCursor = false;
    showModel();
}

void ConverterDialog::yield()
{
    // Lets the window repaint and handle input while the model is converting.
    QCoreApplication::processEvents();
}

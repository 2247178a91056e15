#pragma once

#include "export/converter_dialog_model.h"

#include <QDialog>

struct AppState;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The converter dialog: shows ConverterDialogModel and forwards the user's
// actions to it. Modal and fixed; closes through its own buttons only.
//
// Controls:
//   txtCsvFile   the CSV written               txtExcelFile / cmdExcel  workbook / pick one
//   txtSheet     sheet name                    txtRow, txtCol           first cell of the block
//   txtMax       row limit                     chkClear                 clear down to the limit
//   cmdGo        start the conversion          cmdCan                   close   lblMsg  status line
class ConverterDialog : public QDialog, private ConversionView {
    Q_OBJECT
public:
    ConverterDialog(AppState &app, const QString &csvFile, QWidget *parent = nullptr);

    // What the designer's convert button (cmdCnv) does once the CSV file is written:
    // the dialog on that file, modally; the workbook is offered for opening
    // from within.
    static void run(AppState &app, const QString &csvFile, QWidget *parent);

    const ConverterDialogModel &model() const { return m_model; }

public Q_SLOTS:
    // Escape and the close box go through the frame to Close; nothing
    // else closes the dialog.
    void reject() override {}

private:
    void conversionStarting() override;
    void conversionEnded() override;
    void yield() override;

    void showModel();
    void fitStatusLine();
    void afterAction();

    ConverterDialogModel m_model;
    QLineEdit *m_txtCsvFile;
    QLineEdit *m_txtExcelFile;
    QLineEdit *m_txtSheet;
    QLineEdit *m_txtMax;
    QLineEdit *m_txtCol;
    QLineEdit *m_txtRow;
    QCheckBox *m_chkClear;
    QPushButton *m_cmdExcel;
    QPushButton *m_cmdGo;
    QPushButton *m_cmdCan;
    QLabel *m_lblMsg;
    bool m_waitCursor = false;
};

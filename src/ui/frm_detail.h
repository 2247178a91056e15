#pragma once

#include "designer/detail_dialog_model.h"

#include <QDialog>

struct AppState;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// The value detail dialog: shows a DetailDialogModel and forwards every
// user action to it. The column's values are read when the window shows.
class FrmDetail : public QDialog {
    Q_OBJECT
public:
    FrmDetail(AppState &app, DetailExchange &exchange, QWidget *parent = nullptr);

    // Shows the dialog modally for an exchange that prepareDetail() filled.
    // True when a value or parameter was chosen (exchange.resultText).
    static bool run(AppState &app, DetailExchange &exchange, QWidget *parent = nullptr);

    // A "内容" button's whole opening: checks the source (messages through
    // app.prompts), shows the dialog and writes the choice into valueBox,
    // enclosed for the column's type. True when valueBox changed.
    static bool run(AppState &app, DetailExchange &exchange, const DetailSource &source, QString &valueBox,
                    QWidget *parent = nullptr);

    // Recomputes the preview in lblKekka from txtNum and cmbTani.
    void ReCalc();

    const DetailDialogModel &model() const { return m_model; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void connectControls();
    void refresh();
    void closeIfDone(int result);

    DetailDialogModel m_model;
    bool m_activated = false;
    bool m_refreshing = false;

    QRadioButton *m_optSel[2] = {};
    QListWidget *m_lstData = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QLineEdit *m_txtNum = nullptr;
    QComboBox *m_cmbTani = nullptr;
    QLabel *m_lblKekka = nullptr;
    QGroupBox *m_frameDate = nullptr;
    QRadioButton *m_optAccess = nullptr;
    QRadioButton *m_optODBC = nullptr;
    QGroupBox *m_frameDetail = nullptr;
    QRadioButton *m_optDate = nullptr;
    QRadioButton *m_optDateTime = nullptr;
    QRadioButton *m_optTime = nullptr;
    QPushButton *m_cmdOk = nullptr;
    QPushButton *m_cmdCan = nullptr;
};

#pragma once

#include "db/odbc_catalog.h"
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
class RunControl;

// The value detail dialog: shows a DetailDialogModel and forwards every
// user action to it. The column's values are read when the window shows.
//
// Given a control, the dialog waits for the values off its own thread: it
// paints meanwhile, takes no input, and shows the busy pointer after 300 ms.
// Its close box then stops the reading and closes the dialog as Close
// does. Without a control the values are read while the window appears.
//
// Controls:
//   optSel0 / lstData       pick from the column's values
//   optSel1 / txtNum / cmbTani / lblKekka   a date parameter: count, unit, preview
//   optAccess / optODBC     date literal style    optDate / optDateTime / optTime  what of the date
//   cmdOk                   take the choice       cmdCan  close
class DetailDialog : public QDialog {
    Q_OBJECT
public:
    DetailDialog(AppState &app, DetailExchange &exchange, QWidget *parent = nullptr, RunControl *control = nullptr);

    // Shows the dialog modally for an exchange that prepareDetail() filled.
    // True when a value or parameter was chosen (exchange.resultText).
    static bool run(AppState &app, DetailExchange &exchange, QWidget *parent = nullptr, RunControl *control = nullptr);

    // A contents button's whole opening: checks the source (messages through
    // app.prompts), shows the dialog and writes the choice into valueBox,
    // enclosed for the column's type. True when valueBox changed.
    static bool run(AppState &app, DetailExchange &exchange, const DetailSource &source, QString &valueBox,
                    QWidget *parent = nullptr, RunControl *control = nullptr);

    // Recomputes the preview in lblKekka from txtNum and cmbTani.
    void updatePreview();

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
    void readValuesInBackground();

    AppState &m_app;
    RunControl *m_control;
    OdbcCatalog m_catalog;
    DetailDialogModel m_model;
    bool m_activated = false;
    bool m_waiting = false;     // the values are being read off the window's thread
    bool m_closeAsked = false;  // Close or the close box during that wait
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

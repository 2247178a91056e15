#pragma once

#include "export/run_seams.h"

#include <QDialog>

struct AppState;
class QLabel;

// The statement window: shows app.statementText before the run; the user
// copies it to the clipboard, continues, or cancels the run
// (app.cancelRequested = 1).
//
// Controls:
//   lblSql   the statement   cmdOk  copy it and run   cmdCan  run   cmdCancel  don't run
class StatementDialog : public QDialog, public StatementView {
    Q_OBJECT

public:
    explicit StatementDialog(AppState &app, QWidget *parent = nullptr);

    void showModal() override;
    void reject() override;

private:
    void copyAndRun();
    void run();
    void cancel();

    AppState &m_app;
    QLabel *m_lblSql;
};

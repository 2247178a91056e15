#pragma once

#include "export/run_seams.h"

#include <QWidget>

struct AppState;
class QLabel;
class RunControl;
class QPushButton;

// The progress window of an export: counts the rows written and offers
// cancel, which sets app.cancelRequested for the export to see at its next
// row, and stops an export in the background through its RunControl. It
// stays above other windows without taking the focus.
//
// Controls:
//   lblCount  rows written so far   cmdCancel  stop the export
class ProgressWindow : public QWidget, public ProgressView {
    Q_OBJECT

public:
    explicit ProgressWindow(AppState &app, QWidget *parent = nullptr);
    ~ProgressWindow() override;

    // The cancel button stops the work that runs under this control.
    void cancelThrough(RunControl *control) { m_control = control; }

    // ProgressView; these hide QWidget's show() and hide() on purpose.
    void show() override;
    void hide() override;
    void setCount(qint32 rows) override;
    void unload() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCount();
    void restoreArrow();

    AppState &m_app;
    RunControl *m_control = nullptr;
    QLabel *m_lblCount;
    QPushButton *m_cmdCancel;
    bool m_loaded = false;
    bool m_arrowPushed = false;
    qint32 m_count = 0;
    qint64 m_lastShownMs = -1;
};

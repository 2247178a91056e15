#pragma once

#include "common/prompts.h"
#include "export/run_seams.h"

#include <QString>

struct AppState;
struct ProcessOutcome;

// The window's side of a conversion: the starting text has to be on screen
// before the converter runs, and the pointer shows the wait meanwhile.
// Window events run through yield() while the converter works.
class ConversionView : public EventPump {
public:
    virtual void conversionStarting() = 0; // paint the status line now, hourglass pointer
    virtual void conversionEnded() = 0;    // normal pointer
};

// The converter dialog (frmProp) without a window: the boxes start from the
// settings, Start (cmdGo) checks them, stores them back into the settings, runs
// the converter and offers to open the workbook. Every user action is a
// method; the widgets mirror the getters.
class ConverterDialogModel {
public:
    // Loading: the file the export just wrote, every other box from the
    // settings, then the chkClear rule.
    ConverterDialogModel(AppState &app, ConversionView &view, const QString &csvFile);

    const QString &txtCsvFile() const { return m_txtCsvFile; } // read-only
    const QString &txtExcelFile() const { return m_txtExcelFile; }
    void editWorkbook(const QString &text) { m_txtExcelFile = text; }
    const QString &txtSheet() const { return m_txtSheet; }
    void editSheet(const QString &text) { m_txtSheet = text; }
    const QString &txtMax() const { return m_txtMax; }
    void editRowLimit(const QString &text);
    const QString &txtCol() const { return m_txtCol; }
    void editColumn(const QString &text) { m_txtCol = text; }
    const QString &txtRow() const { return m_txtRow; }
    void editRow(const QString &text) { m_txtRow = text; }

    bool chkClear() const { return m_chkClear; }
    bool chkClearEnabled() const { return m_chkClearEnabled; }
    void chooseClear(bool checked);

    const QString &lblMsg() const { return m_lblMsg; }
    // The box a refused start put the focus into (an object name), or empty.
    const QString &focus() const { return m_focus; }

    void chooseWorkbook(); // the workbook file's browse button
    void confirm();    // start the conversion
    void close();   // close
    bool isClosed() const { return m_closed; }
    // The converter is running: the buttons do nothing meanwhile.
    bool converterRunning() const { return m_running; }

    // The command line of the last conversion, as the classic text; empty
    // before one was started.
    const QString &commandLine() const { return m_commandLine; }

    // The workbook dialog: the format the converter writes, then any file.
    static FileDialogRequest excelFileRequest(const QString &initialPath);

    // The numeric value of a box: blanks at the start skipped, an optional
    // sign, then digits up to the first other character; 0 when no number
    // stands there.
    static qint64 boxValue(const QString &text);

private:
    void applyClearRule();
    bool refuse(const QString &message, const QString &focus);
    bool checkRanges();
    void storeValues();
    void convert();

    AppState &m_app;
    ConversionView &m_view;
    QString m_txtCsvFile;
    QString m_txtExcelFile;
    QString m_txtSheet;
    QString m_txtMax;
    QString m_txtCol;
    QString m_txtRow;
    bool m_chkClear = false;
    bool m_chkClearEnabled = false;
    QString m_lblMsg;
    QString m_focus;
    QString m_commandLine;
    bool m_running = false;
    bool m_closed = false;
};

// The converter's own word on why it failed (its last line on stderr), or one
// of the texts above when it said nothing.
QString converterFailure(const ProcessOutcome &outcome, const QString &program);

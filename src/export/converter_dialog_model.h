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
// settings, "変換開始" checks them, stores them back into the settings, runs
// the converter and offers to open the workbook. Every user action is a
// method; the widgets mirror the getters.
class ConverterDialogModel {
public:
    // Loading: the file the export just wrote, every other box from the
    // settings, then the chkClear rule.
    ConverterDialogModel(AppState &app, ConversionView &view, const QString &csvFile);

    const QString &txtCsvFile() const { return m_txtCsvFile; } // read-only
    const QString &txtExcelFile() const { return m_txtExcelFile; }
    void changeTxtExcelFile(const QString &text) { m_txtExcelFile = text; }
    const QString &txtSheet() const { return m_txtSheet; }
    void changeTxtSheet(const QString &text) { m_txtSheet = text; }
    const QString &txtMax() const { return m_txtMax; }
    void changeTxtMax(const QString &text);
    const QString &txtCol() const { return m_txtCol; }
    void changeTxtCol(const QString &text) { m_txtCol = text; }
    const QString &txtRow() const { return m_txtRow; }
    void changeTxtRow(const QString &text) { m_txtRow = text; }

    bool chkClear() const { return m_chkClear; }
    bool chkClearEnabled() const { return m_chkClearEnabled; }
    void clickChkClear(bool checked);

    const QString &lblMsg() const { return m_lblMsg; }
    // The box a refused "変換開始" put the focus into (an object name), or empty.
    const QString &focus() const { return m_focus; }

    void clickCmdExcel(); // "．．．"
    void clickCmdGo();    // "変換開始"
    void clickCmdCan();   // "閉じる"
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

// The texts of the dialog's status line and question.
namespace converter_texts {
inline const QString kExcelFileTitle = QStringLiteral("Ｅｘｃｅｌ　Ｆｉｌｅの指定");
inline const QString kColumnTooLarge = QStringLiteral("列番号は255以下を入力してください");
inline const QString kRowTooLarge = QStringLiteral("行番号は9999以下を入力してください");
inline const QString kMaxTooLarge = QStringLiteral("最大レコード数は65536以下を入力してください");
inline const QString kMaxPlusRowTooLarge = QStringLiteral("最大レコード数と先頭行番号の合計が65536を超えています");
inline const QString kColumnBelowOne = QStringLiteral("列は１以上を指定してください");
inline const QString kRowBelowOne = QStringLiteral("行は１以上を指定してください");
inline const QString kStarting = QStringLiteral("変換処理起動中...");
inline const QString kFinished = QStringLiteral("変換処理が完了しました");
inline const QString kOpenWorkbook = QStringLiteral("変換処理が完了しました。Excelを起動しますか？");
// A failed conversion: this text, then the converter's own message or one of
// the three below.
inline const QString kFailed = QStringLiteral("Excelへの変換に失敗しました：");
inline const QString kNotStarted = QStringLiteral("変換プログラムを起動できません（%1）");
inline const QString kCrashed = QStringLiteral("変換プログラムが異常終了しました");
inline const QString kExitCode = QStringLiteral("変換プログラムが終了コード%1で終了しました");
} // namespace converter_texts

// The converter's own word on why it failed (its last line on stderr), or one
// of the texts above when it said nothing.
QString converterFailure(const ProcessOutcome &outcome, const QString &program);

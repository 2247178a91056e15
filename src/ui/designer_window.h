#pragma once

#include "condfile/condition_file_dialog_model.h"
#include "designer/data_source_dialog_model.h"
#include "db/odbc_catalog.h"
#include "designer/designer_model.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
struct AppState;
struct RunSeams;
class SettingsFile;

// The other windows the designer opens. main() wires the real ones; tests
// may wire their own.
struct DesignerWindows {
    std::function<DataSourceDialogModel::Result()> dataSourceDialog; // frmDBsel, modal, opened by the designer
    std::function<std::optional<LoadedDesign>()> loadConditionFile; // frmRead, modal: what it loaded
    std::function<void()> saveConditionFile;      // frmRead, modal, on the captured design
    std::function<void(int detailIndex)> detail;  // frmDetail for cmdDetail(k)
    std::function<void()> extend;                 // frmExtend on the designer's two lists
    std::function<void()> about;                  // frmVer
    std::function<void(const QString &csv)> openCsv; // after the create-and-open button (cmdExe)
    std::function<void(const QString &csvFile)> convert; // frmProp after the convert button (cmdCnv), on the file written
};

// The designer window. Everything it shows lives in its DesignerModel; the
// widgets mirror that state and hand the user's actions back to it.
//
// Controls:
//   txtName                 CSV file name            cmbTable    table to read from
//   lstSel / lstSelected    columns / output columns cmdSelAll, cmdSel, cmdCanAll, cmdCan   move between them
//   cmdUp / cmdDOwn         reorder output columns   lblOwner    the table's owner
//   cmbSitem(k) cmbPtn(k)   condition column / operator, lblType(k) its type
//   txtKey1(k) txtKey2(k)   condition values, cmdDetail(n) their value list
//   optAnd(k) / optOr(k)    how condition rows join  cmbKitem(k) cmbKptn(k)  sort column / order
//   optMax0/optMax1 txtMax  row limit on/off, count  chkHeader   header line  chkSql  show statement
//   cmdEnv                  data source dialog       cmdRead / cmdSave   load / save a condition file
//   cmdExtend               aggregate dialog         cmdSql      export  cmdExe  export then open
//   cmdCnv                  export then convert      cmdEnd      quit    lblMsg  status line
//   lblVer                  version dialog
class DesignerWindow : public QWidget {
public:
    DesignerWindow(AppState &app, const SettingsFile &settingsFile, RunSeams &seams, DesignerWindows windows,
                   QWidget *parent = nullptr);

    DesignerModel &model() { return m_model; }

    // A design that a condition file loaded at start-up, which the first
    // activation applies once the tables are listed.
    void applyAtFirstActivation(std::optional<LoadedDesign> loaded) { m_startDesign = std::move(loaded); }

    // The work of the first activation: version text, table list, options,
    // a design loaded at start-up. Runs once.
    void firstActivation();

    // Shows the model's state in the widgets.
    void render();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    struct ConditionRow {
        QComboBox *cmbSitem;
        QLabel *lblType;
        QComboBox *cmbPtn;
        QLineEdit *txtKey1;
        QLineEdit *txtKey2;
        QPushButton *cmdDetail1;
        QPushButton *cmdDetail2;
        QGroupBox *frame = nullptr;
        QRadioButton *optAnd = nullptr;
        QRadioButton *optOr = nullptr;
    };
    struct SortRow {
        QComboBox *cmbKitem;
        QComboBox *cmbKptn;
    };

    void buildWidgets();
    // The window keeps its designed size where the screen has room for it
    // with its frame; on a smaller screen it takes the screen's available
    // area, its controls scroll and the status line stays in view.
    void fitToScreen();
    void connectEvents();
    void showRunButtons(bool enabled);
    void connectKeys();
    void focusControl(const QString &name);
    void runCreateCsv(int button);
    void onClose();
    void onEnv();
    void onRead();
    // After a new connection: the table list again, no values of the old
    // design, and the loaded design when a condition file brought one. False
    // when the close box left the wait, and the window closes.
    bool applyAfterConnect(const LoadedDesign *loaded);
    void onSave();
    void unload();
    // Runs catalog work off the window's thread (ui::waitFor); false when the
    // close box left it, and the window closes.
    bool waitForDatabase(const std::function<void()> &work);

    AppState &m_app;
    const SettingsFile &m_settingsFile;
    RunSeams &m_seams;
    DesignerWindows m_windows;
    OdbcCatalog m_catalog; // the session's, for the model
    DesignerModel m_model;
    bool m_firstShow = true;
    std::optional<LoadedDesign> m_startDesign;
    bool m_rendering = false;
    bool m_unloaded = false;
    bool m_closeAfterRun = false; // the close box was pressed while a run went on
    static constexpr int kTxtMaxLength = 5; // digits the user can type into txtMax

    QLineEdit *txtName = nullptr;
    QComboBox *cmbTable = nullptr;
    QLabel *lblOwner = nullptr;
    QListWidget *lstSel = nullptr;
    QListWidget *lstSelected = nullptr;
    std::array<ConditionRow, DesignerModel::kConditionRows> m_conditions{};
    std::array<SortRow, DesignerModel::kSortRows> m_sorts{};
    QRadioButton *optMax0 = nullptr;
    QRadioButton *optMax1 = nullptr;
    QLabel *lblMax1 = nullptr;
    QLineEdit *txtMax = nullptr;
    QLabel *lblMax2 = nullptr;
    QCheckBox *chkHeader = nullptr;
    QCheckBox *chkSql = nullptr;
    QPushButton *cmdCnv = nullptr;
    QPushButton *lblVer = nullptr;
    QLabel *lblMsg = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;   // everything but the command buttons and the status row, scrolled
    QWidget *m_actionRow = nullptr; // the run buttons and close, always in view
    QWidget *m_statusRow = nullptr; // the version button and lblMsg, always in view
    QSize m_fittedFrame;            // the frame's extra size the last fit assumed
};

/*
 * Builds the data source window, wires its buttons and CSV name box to DataSourceDialogModel, and
 * shows the model again after each action. Every handler calls one model method and then render(),
 * which copies the model's public texts into the widgets, applies and clears a focus request, and
 * closes the dialog once the model is closed. Server calls made by the model run through
 * ui::DialogServerWait, reached through a callable the model receives at construction. Keys typed
 * into the CSV name box go to the model's filterCsvNameKey before the box sees them, and Enter
 * goes there as a carriage return.
 */
#include "ui/data_source_dialog.h"

#include "core/app_state.h"
#include "ui/background_wait.h"
#include "ui/window_frame.h"
#include "ui/window_helpers.h"
#include "ui/texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Typed characters (not Enter, which ui::onEnterKey takes first, and not the
// focus keys) go to the model before the box sees them.
class TypedKeyFilter : public QObject {
public:
    TypedKeyFilter(QObject *parent, std::function<void(int &)> keyPress)
        : QObject(parent), m_keyPress(std::move(keyPress)) {}
    // The model gets the key's character code by reference; setting it to 0 stops the event, and
    // otherwise the box receives the key as typed.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys without text, such as arrows and function keys, and Tab and Backtab pass untouched,
        // so moving the cursor and the focus still works.
        if (key->text().isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return false;
        // Only the first character of the key's text is passed on.
        int code = key->text().at(0).unicode();
        m_keyPress(code);
        return code == 0;
    }

private:
    std::function<void(int &)> m_keyPress;
};

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

// The server-wait hook dereferences m_serverWait, which is created in the body after m_model is
// built, so the model must not make a server call while it is being constructed.
DataSourceDialog::DataSourceDialog(AppState &app, Opener opener, DataSourceDialogModel::LoadConditionFile loadConditionFile,
                   QWidget *parent)
    : QDialog(parent),
      m_app(app),
      m_model(app, opener, [this](const std::function<void()> &call) { return (*m_serverWait)(call); }),
      m_loadConditionFile(std::move(loadConditionFile))
{
    setObjectName(QStringLiteral("frmDBsel"));
    setWindowTitle(texts::dataSourceCaption());
    // No control box, no minimise or maximise box, no task-bar entry.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    ui::setBackground(this, ui::kWindowGreen);
    buildWidgets();
    // At start-up Close ends the program: Escape must not reach it there.
    ui::useFrameWithoutControlBox(this, m_cmdEnd,
                                  opener == Opener::StartUp ? ui::Escape::DoesNothing : ui::Escape::PressesCloseButton);
    // Installed after the frame's, so that it sees the close box first.
    m_serverWait = new ui::DialogServerWait(this, m_app.odbc);
    connectEvents();
    // The first render runs after the frame, the server wait and every signal are in place.
    render();
    // Enter at once connects with what the dialog shows, whatever was saved.
    m_cmdGo->setFocus(Qt::OtherFocusReason);
    // The size is fixed after render has put the model's texts into the widgets.
    setFixedSize(sizeHint());
    ui::CenterForm(this);
}

void DataSourceDialog::buildWidgets()
{
    m_cmdRead = button(this, "cmdRead", texts::loadDesignButton());
    auto *label1 = label(this, "Label1", texts::connectionStringLabel());
    m_lblODBCname = label(this, "lblODBCname", QString());
    m_cmdDbname = button(this, "cmdDbname", QStringLiteral("..."));
    m_txtDbname = new QLineEdit(this);
    m_txtDbname->setObjectName(QStringLiteral("txtDbname"));
    // It may hold a password that the driver completed into the string.
    m_txtDbname->setEchoMode(QLineEdit::Password);
    // The name box stays hidden; it is kept as a named child and holds the model's txtDbname.
    m_txtDbname->hide();
    auto *label2 = label(this, "Label2", texts::csvFileNameLabel());
    m_txtCsvname = new QLineEdit(this);
    m_txtCsvname->setObjectName(QStringLiteral("txtCsvname"));
    m_cmdCsvName = button(this, "cmdCsvName", QStringLiteral("..."));
    m_cmdGo = button(this, "cmdGo", texts::connectButton());
    m_cmdEnd = button(this, "cmdEnd", texts::closeButton());
    m_lblMsg = label(this, "lblMsg", QString());

    m_lblODBCname->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_lblODBCname->setMinimumWidth(320);
    ui::setBackground(m_lblODBCname, ui::kNameCyan);
    m_txtCsvname->setMinimumWidth(320);
    for (QPushButton *browse : {m_cmdDbname, m_cmdCsvName}) {
        browse->setFixedWidth(32);
        ui::styleButton(browse, ui::kButtonGreen);
    }
    ui::styleButton(m_cmdRead, ui::kNoteYellow);
    ui::styleButton(m_cmdGo, ui::kButtonGreen, true);
    ui::styleButton(m_cmdEnd, ui::kCloseOrange, true);
    ui::styleStatusLine(m_lblMsg);
    // The status line is at least one text line plus 8 pixels high, even when empty.
    m_lblMsg->setMinimumHeight(m_lblMsg->fontMetrics().height() + 8);

    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(m_cmdRead);
    auto *fields = new QGridLayout;
    fields->addWidget(label1, 0, 0);
    fields->addWidget(m_lblODBCname, 0, 1);
    fields->addWidget(m_cmdDbname, 0, 2);
    fields->addWidget(label2, 1, 0);
    fields->addWidget(m_txtCsvname, 1, 1);
    fields->addWidget(m_cmdCsvName, 1, 2);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(m_cmdGo);
    actions->addWidget(m_cmdEnd);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(fields);
    layout->addLayout(actions);
    layout->addWidget(m_lblMsg);

    // The tab order leaves out the hidden name box and the read-only connection string label.
    setTabOrder(m_cmdRead, m_cmdDbname);
    setTabOrder(m_cmdDbname, m_txtCsvname);
    setTabOrder(m_txtCsvname, m_cmdCsvName);
    setTabOrder(m_cmdCsvName, m_cmdGo);
    setTabOrder(m_cmdGo, m_cmdEnd);
}

void DataSourceDialog::connectEvents()
{
    connect(m_cmdRead, &QPushButton::clicked, this, [this] {
        // The model is given a loader; without a condition file callback the loader returns
        // nothing, as it does when the user closes that window without loading.
        m_model.loadDesign([this]() -> std::optional<LoadedDesign> {
            if (!m_loadConditionFile)
                return std::nullopt;
            return m_loadConditionFile();
        });
        render();
    });
    connect(m_cmdDbname, &QPushButton::clicked, this, [this] {
        m_model.chooseDataSource();
        render();
    });
    connect(m_cmdCsvName, &QPushButton::clicked, this, [this] {
        m_model.chooseCsvFile();
        render();
    });
    connect(m_cmdGo, &QPushButton::clicked, this, [this] {
        m_model.confirm();
        render();
    });
    connect(m_cmdEnd, &QPushButton::clicked, this, [this] {
        m_model.close();
        render();
    });
    // A plain assignment with no render, so the box is not written back while the user types.
    connect(m_txtCsvname, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.txtCsvname = text; });

    ui::useFocusHighlight(m_txtCsvname);
    // Installed before onEnterKey, so that Enter is taken there first.
    m_txtCsvname->installEventFilter(new TypedKeyFilter(m_txtCsvname, [this](int &key) {
        m_model.filterCsvNameKey(key);
        render();
    }));
    ui::onEnterKey(m_txtCsvname, [this] {
        // Enter is passed through the same filter as a carriage return, so the model handles it
        // like a typed key.
        int key = '\r';
        m_model.filterCsvNameKey(key);
        render();
    });
}

void DataSourceDialog::render()
{
    m_lblODBCname->setText(m_model.lblODBCname);
    m_txtDbname->setText(m_model.txtDbname);
    // Written only when different, so the cursor in the CSV box stays where the user left it.
    if (m_txtCsvname->text() != m_model.txtCsvname)
        m_txtCsvname->setText(m_model.txtCsvname);
    m_lblMsg->setText(m_model.lblMsg);
    if (!m_model.focusRequest.isEmpty()) {
        if (auto *widget = findChild<QWidget *>(m_model.focusRequest))
            widget->setFocus(Qt::OtherFocusReason);
        // The request is cleared once used, so a later render does not pull the focus back.
        m_model.focusRequest.clear();
    }
    // Closing here ends exec() in run; as render follows every action, a model that closes itself
    // ends the dialog on that same action.
    if (m_model.isClosed())
        done(QDialog::Accepted);
}

DataSourceDialogModel::Result DataSourceDialog::run(AppState &app, Opener opener,
                                            DataSourceDialogModel::LoadConditionFile loadConditionFile, QWidget *parent)
{
    DataSourceDialog dialog(app, opener, std::move(loadConditionFile), parent);
    dialog.exec();
    // The result is read from the model after exec() has returned.
    return dialog.result();
}

void DataSourceDialog::reject()
{
    // Escape and the close box go through the frame to Close; a reject
    // from anywhere else closes only a dialog that is done.
    if (m_model.isClosed())
        QDialog::reject();
}

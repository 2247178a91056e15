#pragma once

#include "db/catalog.h"
#include "designer/detail_exchange.h"

#include <QString>
#include <QStringList>

class Prompts;

// How the value list shows what a line cannot show.
namespace detail_texts {
inline const QString kLineBreakMark = QStringLiteral("↵");
} // namespace detail_texts

// "SELECT col FROM table GROUP BY col", each name written the way the
// connected driver wants it: regular identifiers bare, others quoted.
QString detailValueStatement(const IdentifierRules &rules, const QString &owner, const QString &tableName,
                             const QString &column);

// The value detail dialog (frmDetail) without a window: the user picks one of
// the column's values or builds a date parameter; the choice goes back
// through the exchange. Every user action is a method; the widgets mirror
// the getters.
class DetailDialogModel {
public:
    DetailDialogModel(Catalog &catalog, Prompts &prompts, DetailExchange &exchange);

    // Loading, before the window shows: the date options from the exchange,
    // the units, the first preview.
    void load();
    // The window shows: the column's values are read (once per opening).
    void activate();

    // activate() in its two halves, for a window that waits for the data
    // source off its own thread: the reading, which asks the catalog and
    // nothing else, and the showing, which tells the user of failures and
    // fills the list.
    struct ValueRead {
        QString statement;
        bool oneStatement = false; // false: nothing was run
        DistinctValueListing listing;
    };
    ValueRead readValues() const;
    void showValues(const ValueRead &read);

    // optSel(0) picks from the list, optSel(1) builds a date parameter.
    int optSel() const { return m_optSel; }
    void chooseKind(int index);

    // The values as OK hands them back (NULL as an empty text).
    const QStringList &lstData() const { return m_lstData; }
    // The values as the list shows them: each on one line, a line break as
    // "↵"; NULL and the empty text as marks (isMark), since blank space
    // would not tell them apart from each other or from a blank value.
    QString lstDataShown(int index) const;
    bool lstDataIsMark(int index) const;
    int lstDataIndex() const { return m_lstDataIndex; } // -1: none selected
    bool lstDataEnabled() const { return m_lstDataEnabled; }
    void pickValue(int index);
    void pickValueAndConfirm(int index); // picks the entry and confirms

    const QString &txtNum() const { return m_txtNum; }
    bool txtNumEnabled() const { return m_txtNumEnabled; }
    void editDayCount(const QString &text);

    const QStringList &dateUnits() const;
    int cmbTani() const { return m_cmbTani; }
    bool dateUnitEnabled() const { return m_dateUnitEnabled; }
    void chooseDateUnit(int index);

    const QString &lblKekka() const { return m_lblKekka; }
    // The preview from txtNum and cmbTani.
    void updatePreview();

    // frameDate and frameDetail, with their option buttons, serve date columns only.
    bool frameDateEnabled() const { return m_dateFramesEnabled; }
    bool frameDetailEnabled() const { return m_dateFramesEnabled; }
    bool optAccess() const { return m_optAccess; }
    bool optODBC() const { return !m_optAccess; }
    void chooseAccessStyle();
    void chooseOdbcStyle();
    bool optDate() const { return m_extraction == 0; }
    bool optDateTime() const { return m_extraction == 1; }
    bool optTime() const { return m_extraction == 2; }
    void chooseDate();
    void chooseDateTime();
    void chooseTime();

    // Enter has no meaning anywhere in the dialog: the key is discarded (set to 0).
    static void keyPress(int &keyCode);

    void confirm();
    void cancel();
    // After OK or Close: the window goes away.
    bool isClosed() const { return m_closed; }

    // The statement that read the values; empty before activate().
    const QString &statement() const { return m_statement; }

private:
    void applyMode();
    void chooseExtraction(int extraction);

    Catalog &m_catalog;
    Prompts &m_prompts;
    DetailExchange &m_exchange;

    int m_optSel = 0;
    QStringList m_lstData;
    QList<bool> m_lstDataNull;
    int m_lstDataIndex = -1;
    // As the form is designed: everything enabled until the mode is applied.
    bool m_lstDataEnabled = true;
    bool m_txtNumEnabled = true;
    bool m_dateUnitEnabled = true;
    QString m_txtNum;
    int m_cmbTani = -1;
    QString m_lblKekka;
    bool m_dateFramesEnabled = true;
    bool m_optAccess = false; // the form's design selection: optODBC
    int m_extraction = 0;     // 0 optDate (the form's design selection), 1 optDateTime, 2 optTime
    bool m_activated = false;
    bool m_closed = false;
    QString m_statement;
};

#pragma once

#include "db/db_error.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

class OdbcSession;

// How the connected driver wants names written in a statement. Names that are
// not regular identifiers for it (a character other than a letter, digit or
// "_", a leading digit, a letter of the case the driver folds away, or a
// reserved word) are enclosed in its identifier quote, spelled exactly as
// given; regular names stay bare.
class IdentifierRules {
public:
    enum class Folding { None, ToUpper, ToLower };

    IdentifierRules() = default;
    // driverKeywords: what the driver reserves besides the ODBC reserved words, in any case.
    IdentifierRules(QString quote, Folding folding, const QStringList &driverKeywords = {});

    // Asks the driver (SQL_IDENTIFIER_QUOTE_CHAR, SQL_IDENTIFIER_CASE, SQL_KEYWORDS).
    // A quote or a case that cannot be read leaves rules that refuse
    // (failed()); a driver without a case or keywords of its own goes on
    // without them.
    static IdentifierRules of(OdbcSession &session);

    // The driver's identifier quote could not be read: no statement may be
    // written with these rules.
    bool failed() const { return m_failure.returnCode != 0; }
    const DbError &failure() const { return m_failure; }

    bool isRegular(const QString &name) const;
    // An ODBC reserved word or one of the driver's, in any case.
    bool isKeyword(const QString &name) const;
    QString quoted(const QString &name) const;
    // The driver's identifier quote; empty when it has none.
    QString quoteText() const { return m_quote; }

    // "owner.name" with each part quoted where needed.
    QString tableReference(const QString &owner, const QString &name) const;

private:
    void addDriverKeywords(const QStringList &driverKeywords);

    DbError m_failure;
    QString m_quote;             // empty: the driver cannot quote
    Folding m_folding = Folding::None;
    QSet<QByteArray> m_driverKeywords; // upper case
};

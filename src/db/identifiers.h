#pragma once

#include <QString>

class OdbcSession;

// How the connected driver wants names written in a statement. Names that are
// not regular identifiers for it (a character other than a letter, digit or
// "_", a leading digit, or a letter of the case the driver folds away) are
// enclosed in its identifier quote; regular names stay bare.
class IdentifierRules {
public:
    enum class Folding { None, ToUpper, ToLower };

    IdentifierRules() = default;
    IdentifierRules(QString quote, Folding folding) : m_quote(std::move(quote)), m_folding(folding) {}

    // Asks the driver (SQL_IDENTIFIER_QUOTE_CHAR, SQL_IDENTIFIER_CASE).
    static IdentifierRules of(OdbcSession &session);

    bool isRegular(const QString &name) const;
    QString quoted(const QString &name) const;

    // "owner.name" with each part quoted where needed.
    QString tableReference(const QString &owner, const QString &name) const;

private:
    QString m_quote;             // empty: the driver cannot quote
    Folding m_folding = Folding::None;
};

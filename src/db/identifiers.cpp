#include "db/identifiers.h"

#include "common/codec.h"
#include "db/odbc_session.h"

#include <sql.h>
#include <sqlext.h>

IdentifierRules IdentifierRules::of(OdbcSession &session)
{
    char quote[16] = {};
    SQLSMALLINT length = 0;
    QString quoteText;
    if (SQL_SUCCEEDED(SQLGetInfo(session.connHandle.get(), SQL_IDENTIFIER_QUOTE_CHAR, quote, SQLSMALLINT(sizeof quote), &length)))
        quoteText = codec::fromOdbc(quote).trimmed(); // " " means the driver has none
    SQLUSMALLINT identifierCase = 0;
    Folding folding = Folding::None;
    if (SQL_SUCCEEDED(SQLGetInfo(session.connHandle.get(), SQL_IDENTIFIER_CASE, &identifierCase, sizeof identifierCase, nullptr))) {
        if (identifierCase == SQL_IC_UPPER)
            folding = Folding::ToUpper;
        else if (identifierCase == SQL_IC_LOWER)
            folding = Folding::ToLower;
    }
    return IdentifierRules(quoteText, folding);
}

bool IdentifierRules::isRegular(const QString &name) const
{
    if (name.isEmpty() || name.front().isDigit())
        return false;
    for (const QChar c : name) {
        if (c != u'_' && !c.isLetterOrNumber())
            return false;
        if (m_folding == Folding::ToLower && c.isUpper())
            return false;
        if (m_folding == Folding::ToUpper && c.isLower())
            return false;
    }
    return true;
}

QString IdentifierRules::quoted(const QString &name) const
{
    if (m_quote.isEmpty() || isRegular(name))
        return name;
    QString inner = name;
    inner.replace(m_quote, m_quote + m_quote);
    return m_quote + inner + m_quote;
}

QString IdentifierRules::tableReference(const QString &owner, const QString &name) const
{
    const QString table = quoted(name.trimmed());
    return owner.isEmpty() ? table : quoted(owner) + u'.' + table;
}

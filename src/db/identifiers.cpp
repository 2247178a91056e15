#include "db/identifiers.h"

#include "common/codec.h"
#include "db/odbc_keywords.h"
#include "db/odbc_session.h"

#include <sql.h>
#include <sqlext.h>

#include <optional>

namespace {

// Keywords are ASCII words: anything else is no keyword, whatever its upper case.
std::optional<QByteArray> asciiUpper(const QString &word)
{
    QByteArray upper;
    upper.reserve(word.size());
    for (const QChar c : word) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
        upper += c.toUpper().toLatin1();
    }
    return upper;
}

} // namespace

IdentifierRules::IdentifierRules(QString quote, Folding folding, const QStringList &driverKeywords)
    : m_quote(std::move(quote)), m_folding(folding)
{
    addDriverKeywords(driverKeywords);
}

void IdentifierRules::addDriverKeywords(const QStringList &driverKeywords)
{
    for (const QString &keyword : driverKeywords) {
        if (const std::optional<QByteArray> upper = asciiUpper(keyword.trimmed()); upper && !upper->isEmpty())
            m_driverKeywords.insert(*upper);
    }
}

IdentifierRules IdentifierRules::of(OdbcSession &session)
{
    IdentifierRules rules;
    // Before any connection there is no driver to ask and no statement that
    // could run: the rules of an unknown database serve the checks.
    if (!session.connectionHandle())
        return rules;
    const DbResult<QByteArray> quote = session.infoText(SQL_IDENTIFIER_QUOTE_CHAR);
    if (!quote.ok()) {
        // Names would go unquoted: the connection's statements are refused.
        rules.m_failure = quote.error();
        return rules;
    }
    rules.m_quote = codec::fromOdbc(quote.value()).trimmed(); // " " means the driver has none
    // A driver that does not say how it folds bare names (MDB Tools) is
    // taken to keep them: a wrong guess names no table, and fails aloud.
    const DbResult<quint32> identifierCase = session.infoNumber(SQL_IDENTIFIER_CASE, true);
    if (!identifierCase.ok() && !notSupported(identifierCase.error())) {
        rules.m_failure = identifierCase.error();
        return rules;
    }
    if (identifierCase.ok() && identifierCase.value() == SQL_IC_UPPER)
        rules.m_folding = Folding::ToUpper;
    else if (identifierCase.ok() && identifierCase.value() == SQL_IC_LOWER)
        rules.m_folding = Folding::ToLower;
    // A driver without a keyword list of its own (MDB Tools) reserves the
    // ODBC words alone, which are quoted anyway: going on without is safe.
    if (const DbResult<QByteArray> keywords = session.infoText(SQL_KEYWORDS); keywords.ok())
        rules.addDriverKeywords(codec::fromOdbc(keywords.value()).split(u',', Qt::SkipEmptyParts));
    return rules;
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
    return !isKeyword(name);
}

bool IdentifierRules::isKeyword(const QString &name) const
{
    const std::optional<QByteArray> upper = asciiUpper(name);
    if (!upper)
        return false;
    return odbc_keywords::contains(std::string_view(upper->constData(), size_t(upper->size())))
        || m_driverKeywords.contains(*upper);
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

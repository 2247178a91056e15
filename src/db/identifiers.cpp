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

// SQL_KEYWORDS is a comma-separated list of any length: MariaDB reports the
// whole length when the buffer is too small, while SQLite cuts the list to the
// buffer and reports SQL_SUCCESS with the cut length. So a filled buffer is
// read again in a larger one, up to what an SQLSMALLINT buffer length allows.
QStringList driverKeywords(void *connection)
{
    constexpr int kLargest = 32767;
    QByteArray buffer(4096, '\0');
    for (;;) {
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_KEYWORDS, buffer.data(), SQLSMALLINT(buffer.size()), &length)))
            return {};
        if (length < buffer.size() - 1 || buffer.size() == kLargest)
            break;
        buffer = QByteArray(qMin(kLargest, qMax(int(length) + 1, int(buffer.size()) * 2)), '\0');
    }
    return codec::fromOdbc(buffer.constData()).split(u',', Qt::SkipEmptyParts);
}

} // namespace

IdentifierRules::IdentifierRules(QString quote, Folding folding, const QStringList &driverKeywords)
    : m_quote(std::move(quote)), m_folding(folding)
{
    for (const QString &keyword : driverKeywords) {
        if (const std::optional<QByteArray> upper = asciiUpper(keyword.trimmed()); upper && !upper->isEmpty())
            m_driverKeywords.insert(*upper);
    }
}

IdentifierRules IdentifierRules::of(OdbcSession &session)
{
    void *connection = session.connectionHandle();
    char quote[16] = {};
    SQLSMALLINT length = 0;
    QString quoteText;
    if (SQL_SUCCEEDED(SQLGetInfo(connection, SQL_IDENTIFIER_QUOTE_CHAR, quote, SQLSMALLINT(sizeof quote), &length)))
        quoteText = codec::fromOdbc(quote).trimmed(); // " " means the driver has none
    SQLUSMALLINT identifierCase = 0;
    Folding folding = Folding::None;
    if (SQL_SUCCEEDED(SQLGetInfo(connection, SQL_IDENTIFIER_CASE, &identifierCase, sizeof identifierCase, nullptr))) {
        if (identifierCase == SQL_IC_UPPER)
            folding = Folding::ToUpper;
        else if (identifierCase == SQL_IC_LOWER)
            folding = Folding::ToLower;
    }
    return IdentifierRules(quoteText, folding, driverKeywords(connection));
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

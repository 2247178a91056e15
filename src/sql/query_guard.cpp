#include "sql/query_guard.h"

#include "db/catalog.h"

namespace {

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"' || c == u'`' || c == u'[';
}

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// PostgreSQL's dollar quoting: "$$" or "$tag$" opens a string. A "$" before a
// digit or at the end of a name ("price$") opens nothing.
bool opensDollarQuote(QStringView sql, qsizetype at)
{
    if (sql[at] != u'$' || at + 1 >= sql.size())
        return false;
    const QChar next = sql[at + 1];
    return next == u'$' || next == u'_' || next.isLetter();
}

// The index of the quote that closes the one at `open`, where a doubled quote
// stands for itself; -1 when the text ends first or a backslash comes that
// `backslashRefused` refuses.
template <class BackslashRefused>
qsizetype closingQuote(QStringView sql, qsizetype open, BackslashRefused backslashRefused)
{
    const QChar quote = sql[open];
    const qsizetype size = sql.size();
    for (qsizetype k = open + 1; k < size; ++k) {
        if (sql[k] == u'\\' && backslashRefused(k))
            return -1;
        if (sql[k] == quote) {
            if (k + 1 < size && sql[k + 1] == quote) {
                ++k;
                continue;
            }
            return k;
        }
    }
    return -1;
}

} // namespace

SqlDialect sqlDialectOf(Catalog &catalog)
{
    SqlDialect dialect;
    const QString quote = catalog.identifierRules().quoteText();
    // Only the quotes whose names hold no escapes are read as names.
    if (quote == QLatin1String("\"") || quote == QLatin1String("`"))
        dialect.identifierQuote = quote.front();
    dialect.backslashEscapes = !catalog.stringsKeepBackslashes();
    return dialect;
}

bool isSingleStatement(QStringView sql, const SqlDialect &dialect)
{
    const qsizetype size = sql.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = sql[i];
        const QChar next = i + 1 < size ? sql[i + 1] : QChar();
        if (c == u';' || c == u'\\' || opensDollarQuote(sql, i))
            return false;
        if ((c == u'/' && next == u'*') || (c == u'*' && next == u'/'))
            return false; // nested in PostgreSQL, executable in MariaDB ("/*!")
        if ((c == u'-' && next == u'-') || c == u'#') {
            // A line comment in some databases and plain text in others (MariaDB
            // wants a blank after "--", and only it takes "#"): either way it
            // must not decide where a quote begins, up to the end of its line.
            qsizetype end = i;
            while (end < size && !isLineEnd(sql[end]))
                ++end;
            if (end < size) {
                for (qsizetype k = i; k < end; ++k) {
                    if (isQuote(sql[k]))
                        return false;
                }
            }
            // Without a line end the comment, where it is one, runs to the end:
            // nothing after it runs, and its text is still read as text here.
            continue;
        }
        if ((dialect.identifierQuote == u'"' || dialect.identifierQuote == u'`') && c == dialect.identifierQuote) {
            // The driver's own quote for names: nothing inside it escapes
            // anything, and a doubled quote stands for itself.
            const qsizetype k = closingQuote(sql, i, [](qsizetype) { return false; });
            if (k < 0)
                return false;
            i = k;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            // String literals and quoted names in every database; a doubled
            // quote stands for itself. MariaDB also reads backslash escapes;
            // where the database keeps a backslash, one that is not right
            // before a quote reads the same both ways.
            const bool backslashKept = c == u'\'' && !dialect.backslashEscapes;
            const qsizetype k = closingQuote(sql, i, [&](qsizetype at) {
                return !backslashKept || (at + 1 < size && sql[at + 1] == c);
            });
            if (k < 0)
                return false;
            i = k;
            continue;
        }
        if (c == u'`' || c == u'[') {
            // Quoted names in MariaDB and SQLite, plain text in PostgreSQL: the
            // name must read the same both ways.
            const QChar close = c == u'`' ? u'`' : u']';
            qsizetype k = i + 1;
            for (;; ++k) {
                if (k >= size)
                    return false;
                const QChar inner = sql[k];
                if (inner == close) {
                    if (close == u'`' && k + 1 < size && sql[k + 1] == close) {
                        ++k;
                        continue;
                    }
                    break;
                }
                if (inner == u';' || inner == u'\\' || opensDollarQuote(sql, k) || isQuote(inner)
                    || (inner == u'-' && k + 1 < size && sql[k + 1] == u'-')
                    || (inner == u'/' && k + 1 < size && sql[k + 1] == u'*'))
                    return false;
            }
            i = k;
            continue;
        }
    }
    return true;
}

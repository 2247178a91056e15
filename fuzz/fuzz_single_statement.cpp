#include "sql/query_guard.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

// Nothing a text holds may leave a ";" that follows it looking quoted:
// whatever the text, the text followed by ";" and a statement is refused, in
// the strict reading and in the reading of each database's own quotes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const SqlDialect dialects[] = {
        {},                  // unknown driver
        {QChar(u'"'), false}, // SQLite, PostgreSQL
        {QChar(u'`'), true},  // MariaDB
        {QChar(u'"'), true},
    };
    for (const SqlDialect &dialect : dialects) {
        (void)isSingleStatement(text, dialect);
        if (isSingleStatement(text + QStringLiteral("; DELETE FROM t"), dialect))
            std::abort();
        if (isSingleStatement(text + QStringLiteral("\n; DELETE FROM t"), dialect))
            std::abort();
    }
    return 0;
}

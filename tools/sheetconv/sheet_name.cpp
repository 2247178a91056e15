/*
 * Checks and compares sheet names through QString, so length and case work on characters rather
 * than bytes. badCharacters() refuses text that does not round-trip as UTF-8, control characters,
 * non-characters, and seven characters a name may not hold. problem() adds checks for length,
 * quotes at either end and the reserved History name. same() compares case-insensitively, and
 * forPosition() uses it to find the first free SheetN.
 */
#include "sheet_name.h"
#include "texts.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>

namespace sheet_name {
namespace {

QString q(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace

std::string badCharacters(const std::string &name)
{
    const QString n = q(name);
    // Text that is not UTF-8 does not come back the same.
    if (n.toUtf8() != QByteArray::fromStdString(name))
        return texts::sheetNameNotUtf8();
    for (const char32_t c : n.toUcs4()) {
        if (QChar::category(c) == QChar::Other_Control || QChar::isNonCharacter(c)) {
            // The character itself would reach the terminal: its code is shown instead.
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            return texts::sheetNameControlCharacter(code);
        }
        if (c == U':' || c == U'\\' || c == U'/' || c == U'?' || c == U'*' || c == U'[' || c == U']')
            return texts::sheetNameForbiddenCharacter(name);
    }
    return {};
}

std::string problem(const std::string &name)
{
    if (std::string why = badCharacters(name); !why.empty())
        return why;
    const QString n = q(name);
    // size() counts UTF-16 units, so a character outside the Basic Multilingual Plane counts twice
    // toward 31.
    if (n.isEmpty() || n.size() > 31)
        return texts::sheetNameLength(name);
    if (n.startsWith(u'\'') || n.endsWith(u'\''))
        return texts::sheetNameQuoteAtEnds(name);
    if (n.compare(QStringLiteral("History"), Qt::CaseInsensitive) == 0)
        return texts::sheetNameHistory();
    return {};
}

bool same(const std::string &a, const std::string &b)
{
    return q(a).compare(q(b), Qt::CaseInsensitive) == 0;
}

std::string forPosition(int n, const std::vector<std::string> &taken)
{
    // Example: n of 2 with sheet2 taken gives Sheet3, because the comparison ignores case.
    for (int k = n;; ++k) {
        const std::string candidate = "Sheet" + std::to_string(k);
        bool used = false;
        for (const std::string &t : taken)
            used = used || same(t, candidate);
        if (!used)
            return candidate;
    }
}

} // namespace sheet_name

#include "sql/condition_value.h"

#include "db/type_codes.h"
#include "sql/texts.h"

#include <QRegularExpression>
#include <QString>

namespace condition_value {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isNumber(QStringView text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}

bool isDateParameter(QStringView text)
{
    static const QRegularExpression parameter(QStringLiteral("^%%TODAY([+-][0-9]+[DMY])?%%$"));
    return parameter.match(text).hasMatch();
}

// The inside of #…#, {d '…'} and {ts '…'}.
bool isDateBody(QStringView text)
{
    if (isDateParameter(text))
        return true;
    // "--" would start a comment in PostgreSQL's reading of #…#.
    if (text.contains(u"--"))
        return false;
    bool digit = false;
    for (const QChar c : text) {
        if (isAsciiDigit(c))
            digit = true;
        else if (c != u'/' && c != u'-' && c != u':' && c != u'.' && c != u' ')
            return false;
    }
    return digit;
}

// '…' from start to end, a quote inside doubled.
Problem quotedString(QStringView text, const SqlDialect &dialect)
{
    if (text.size() < 2 || text.front() != u'\'' || text.back() != u'\'')
        return Problem::NotOneLiteral;
    const qsizetype end = text.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = text[i];
        if (c == u'\'') {
            if (i + 1 >= end || text[i + 1] != u'\'')
                return Problem::NotOneLiteral;
            ++i;
        } else if (c == u'\\') {
            if (dialect.backslashEscapes)
                return Problem::Backslash;
            if (text[i + 1] == u'\'')
                return Problem::BackslashBeforeQuote;
        }
    }
    return Problem::None;
}

// {d '…'} or {ts '…'}, blanks allowed where ODBC allows them. A date column's
// own check refuses them before this grammar is asked, but a column of no type
// class (BIGINT, BIT, binary) has no check but this one, and there they are
// still a literal the user may mean: kept for those columns.
bool isEscapedDate(QStringView text)
{
    static const QRegularExpression escaped(QStringLiteral("^\\{ *(?:[dD]|[tT][sS]) +'([^']*)' *\\}$"));
    const QRegularExpressionMatch match = escaped.match(text);
    return match.hasMatch() && isDateBody(match.capturedView(1));
}

} // namespace

Problem check(QStringView value, Form form, const SqlDialect &dialect)
{
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control)
            return Problem::ControlCharacter;
    }
    const QStringView text = value.trimmed();
    if (text.startsWith(u'\''))
        return quotedString(text, dialect);
    if (form == Form::Pattern)
        return Problem::NotOneLiteral;
    if (form == Form::Value && text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return Problem::None;
    // A bare date parameter and the escaped dates reach here only from a
    // column of no type class (see isEscapedDate).
    if (isNumber(text) || isDateParameter(text) || isEscapedDate(text))
        return Problem::None;
    if (text.size() >= 2 && text.front() == u'#' && text.back() == u'#' && isDateBody(text.mid(1, text.size() - 2)))
        return Problem::None;
    return Problem::NotOneLiteral;
}

namespace {

bool isFullWidthQuote(QChar c)
{
    return c == u'\u2018' || c == u'\u2019' || c == u'\uFF07';
}

} // namespace

QString asMeant(const QString &value, qint16 typeCode)
{
    const type_codes::TypeClass typeClass = type_codes::typeClass(typeCode);
    if (typeClass == type_codes::TypeClass::Numeric) {
        QString ascii = value;
        for (QChar &c : ascii) {
            if (c >= u'\uFF10' && c <= u'\uFF19')
                c = QChar(u'0' + (c.unicode() - 0xFF10));
            else if (c == u'\uFF0B')
                c = u'+';
            else if (c == u'\uFF0D' || c == u'\u2212')
                c = u'-';
            else if (c == u'\uFF0E')
                c = u'.';
        }
        return ascii != value && isNumber(QStringView(ascii).trimmed()) ? ascii : value;
    }
    if (typeClass == type_codes::TypeClass::Text) {
        const QStringView text = QStringView(value).trimmed();
        if (text.size() < 2 || !isFullWidthQuote(text.front()) || !isFullWidthQuote(text.back()))
            return value;
        const qsizetype start = text.data() - value.data();
        QString meant = value;
        meant[start] = u'\'';
        meant[start + text.size() - 1] = u'\'';
        return meant;
    }
    return value;
}

namespace {

// A full-width form of an ASCII character, the ideographic space, or a
// typographic quote or minus, as the input method types them.
bool isFullWidthForm(char16_t u)
{
    return (u >= 0xFF01 && u <= 0xFF5E) || u == 0x3000 || u == 0x2018 || u == 0x2019 || u == 0x201C || u == 0x201D
        || u == 0x2212;
}

// Any character the input method gives that a number or a date never holds:
// the full-width forms, kana and kanji.
bool isWide(char16_t u)
{
    return isFullWidthForm(u) || (u >= 0x3000 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7A3)
        || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

// What asMeant reads as ASCII in a number.
bool readsAsNumberCharacter(char16_t u)
{
    return (u >= 0xFF10 && u <= 0xFF19) || u == 0xFF0B || u == 0xFF0D || u == 0x2212 || u == 0xFF0E;
}

} // namespace

QChar fullWidthCharacter(QStringView value, qint16 typeCode)
{
    const type_codes::TypeClass typeClass = type_codes::typeClass(typeCode);
    const bool numberOrDate =
        typeClass == type_codes::TypeClass::Numeric || typeClass == type_codes::TypeClass::DateTime;
    // The quotes that enclose a text value as a whole are read as '…'.
    qsizetype open = -1, close = -1;
    if (typeClass == type_codes::TypeClass::Text) {
        const QStringView text = value.trimmed();
        if (text.size() >= 2 && isFullWidthQuote(text.front()) && isFullWidthQuote(text.back())) {
            open = text.data() - value.data();
            close = open + text.size() - 1;
        }
    }
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t u = value.at(i).unicode();
        if (!(numberOrDate ? isWide(u) : isFullWidthForm(u)))
            continue;
        if ((typeClass == type_codes::TypeClass::Numeric && readsAsNumberCharacter(u)) || i == open || i == close)
            continue;
        return value.at(i);
    }
    return {};
}

QString reason(Problem problem)
{
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::NotOneLiteral:
        return texts::valueNotOneLiteral();
    case Problem::ControlCharacter:
        return texts::valueControlCharacter();
    case Problem::Backslash:
        return texts::valueBackslash();
    case Problem::BackslashBeforeQuote:
        return texts::valueBackslashBeforeQuote();
    }
    return {};
}

} // namespace condition_value

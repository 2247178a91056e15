#pragma once

#include "sql/query_guard.h"

#include <QString>
#include <QStringView>

// What a condition value may be: one literal and nothing else, so that a
// design, typed or shared, only ever compares a column with a value.
//
// - a number: [+-] digits [. digits] [e [+-] digits], ASCII digits;
// - a quoted string '…', a quote inside doubled; a backslash only where the
//   database keeps it, and never right before a quote;
// - a date: '…', #…# holding only digits, "/ - : ." and blanks or one date
//   parameter, {d '…'} or {ts '…'} holding the same;
// - a date parameter on its own (%%TODAY%%, %%TODAY-7D%%);
// - the null word, where the form allows it.
// Blanks around the literal are allowed; a control character nowhere.

namespace condition_value {

enum class Form {
    Value,       // the first value of a comparison or a range
    SecondValue, // the second value of a range: no null word
    Pattern,     // a pattern match: a quoted string only
};

enum class Problem {
    None,
    NotOneLiteral,
    ControlCharacter,
    Backslash,            // the database reads it as an escape
    BackslashBeforeQuote, // the reading would depend on the database
};

Problem check(QStringView value, Form form, const SqlDialect &dialect);

// A value as the user meant it when an input method typed it: for a number
// column, full-width digits, signs and decimal point read as ASCII when the
// result is a number; for a text column, a value enclosed in ’…’, ‘…’ or
// the full-width apostrophe (U+FF07) reads as enclosed in '…'. What lies inside stays as typed; any
// other value is returned unchanged.
QString asMeant(const QString &value, qint16 typeCode);

// The first character of the value that the input method most likely typed
// and that a value of the column's type does not take: in a number column
// any full-width character, kana or kanji but the digits, signs and point
// that asMeant reads; in a date column any of them; in a text column a
// full-width form of an ASCII character (U+FF07, ’, the ideographic space,
// …) other than the quotes that enclose the whole value. Null when there is none.
QChar fullWidthCharacter(QStringView value, qint16 typeCode);

// The end of a refusal that names the row: what the value may be, or what it holds.
QString reason(Problem problem);

} // namespace condition_value

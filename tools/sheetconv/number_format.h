#pragma once

#include <string_view>

// What a cell's number format means for a value written into it, read from
// the format's code rather than its id: LibreOffice, for one, stores
// "General" and "@" as formats of its own (ids 164 and up), where Excel
// uses the built-in ids 0 and 49.
namespace number_format {

enum class Kind {
    General,  // no format: a date needs one added
    Text,     // "@": whatever is written stays text
    Date,     // shows a date or a time
    Number,   // any other format: a date shows as its serial number
};

// A format code such as "yyyy/mm/dd", "#,##0" or "@". Only the first
// section counts (the one for positive numbers). Quoted literals, [...]
// parts (colours, conditions, locales), \-escaped characters and the
// characters after _ and * are skipped; the letters y m d h s that remain,
// in any case, or an elapsed time such as [h], make a date. "@" without a
// digit placeholder makes text; "General" general; anything else a number.
Kind classify(std::string_view code);

// A built-in format, known by its id alone (ids below 164 without a
// <numFmt> of their own): 0 General, 49 text, Excel's date and time ids
// (the Japanese ones among them) dates, the rest numbers.
Kind builtIn(unsigned id);

} // namespace number_format

#pragma once

#include "number_format.h"

#include <pugixml.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The styles a date takes in an existing workbook, and which cells are
// formatted as text. A date is a number that a date format shows as one: in
// a cell whose style has a number format of its own, that format stays; in
// one without (General), the date gets a copy of the cell's style with a
// date format, added to styles.xml once per style. Formats are known by
// what their codes mean (number_format), not by their ids.
class DateStyles {
public:
    // The number formats a date without and with a time gets.
    static constexpr const char *kDateFormat = "yyyy/mm/dd";
    static constexpr const char *kDateTimeFormat = "yyyy/mm/dd hh:mm:ss";

    // False when the text is no stylesheet or it has no cell style; dates then stay text.
    bool load(std::string_view stylesXml);

    // The workbook counts days from 1904 (its workbookPr says date1904).
    bool date1904 = false;

    // The style (an index into cellXfs, as the s attribute holds it) for a
    // date in a cell whose style is `base` (empty: none). Nothing when the
    // cell is formatted as text: the date then stays text.
    std::optional<std::string> styleFor(std::string_view base, bool withTime);

    // The cell's style formats it as text ("@"): any value written there stays text.
    bool textFormat(std::string_view base) const;

    bool changed() const { return m_changed; }
    std::string xml() const;

private:
    unsigned dateFormatId(bool withTime);
    // The cellXfs index that `base` names; 0 (the default style) when it names none.
    std::size_t index(std::string_view base) const;

    pugi::xml_document m_doc;
    pugi::xml_node m_cellXfs;
    std::vector<pugi::xml_node> m_xfs; // cellXfs' styles, in index order
    std::vector<number_format::Kind> m_kinds; // what each style's number format means
    std::string m_prefix;
    std::map<std::pair<unsigned, bool>, std::string> m_added;
    bool m_changed = false;
};

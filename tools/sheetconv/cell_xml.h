#pragma once

#include <string>
#include <string_view>
#include <vector>

class DateStyles;

// The XML of the block's cells, in the sheet's own namespace prefix.
// Numbers become <v>, dates too (with a style that shows them as dates),
// except in a cell formatted as text, where both stay text;
// text an inline string (no shared-string table to rewrite), a blank only a
// styled empty cell.
class CellXml {
public:
    CellXml(std::string_view prefix, int firstColumn, int width, DateStyles *dates);

    // Column k of the block in the row given as digits. A blank value
    // keeps only the cell's own style; a value takes `style`.
    void value(std::string &out, int k, const std::string &row, std::string_view style, std::string_view ownStyle,
               std::string_view text, bool quoted);
    void blank(std::string &out, int k, const std::string &row, std::string_view style) const;

private:
    std::vector<std::string> letters_;
    std::string open_, valueOpen_, valueClose_, inlineOpen_, inlinePreserveOpen_, inlineClose_;
    std::string number_;
    DateStyles *dates_;
    std::string dateStyle_;
};

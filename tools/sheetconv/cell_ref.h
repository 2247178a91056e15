#pragma once

#include <string>
#include <string_view>

// A1-style cell addresses, 1-based rows and columns.
namespace cell_ref {

constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

std::string columnLetters(int column);
void appendColumnLetters(std::string &out, int column);

// 0 when the text is not a column name within the sheet.
int columnNumber(std::string_view letters);

// "B12", "$B$12": false when the text is no cell address within the sheet.
bool parseCell(std::string_view text, int &row, int &column);

struct Range {
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool intersects(const Range &o) const
    {
        return firstRow <= o.lastRow && o.firstRow <= lastRow && firstColumn <= o.lastColumn && o.firstColumn <= lastColumn;
    }
    bool inside(const Range &o) const
    {
        return firstRow >= o.firstRow && lastRow <= o.lastRow && firstColumn >= o.firstColumn && lastColumn <= o.lastColumn;
    }
};

// "A1:C10" or "A1".
bool parseRange(std::string_view text, Range &range);
std::string rangeText(const Range &range);

} // namespace cell_ref

/*
 * Decides how a range that covers the written block changes. grown() takes a range that overlaps
 * the block's columns and starts on, just above, or just below its first row, and moves its last
 * row to the block's last written row. That move is bounded by clearing and by the sheet's last
 * row. grownArea() keeps single cells and header-only ranges as they are, and picks the header
 * rows through headerRowsOf(). referenceRange() reads a plain one-area reference on a named sheet,
 * and withRange() writes a new range back into that same text.
 */
#include "growing_ranges.h"

#include "sheet_name.h"

#include <algorithm>

namespace growing_ranges {
namespace {

// The sheet part of a reference as written: 'It''s' or Sheet1, unquoted.
bool sheetOf(std::string_view reference, std::string &sheet, std::size_t &bang)
{
    sheet.clear();
    // A quoted name ends at the first single quote that is not doubled, and `!` must follow it.
    // Example: for `'It''s'!A1`, sheet is It's and bang is 7.
    if (!reference.empty() && reference[0] == '\'') {
        std::size_t i = 1;
        for (;; ++i) {
            // Text that ends before the closing quote is no sheet reference.
            if (i >= reference.size())
                return false;
            if (reference[i] == '\'') {
                if (i + 1 < reference.size() && reference[i + 1] == '\'') {
                    sheet += '\'';
                    ++i;
                    continue;
                }
                break;
            }
            sheet += reference[i];
        }
        bang = i + 1;
        return bang < reference.size() && reference[bang] == '!';
    }
    bang = reference.find('!');
    if (bang == std::string_view::npos)
        return false;
    sheet = std::string(reference.substr(0, bang));
    // An unquoted sheet name is a plain word; anything else is a formula.
    for (const char c : sheet) {
        if (c == ' ' || c == '(' || c == ')' || c == ',' || c == '\'' || c == '"' || c == '!' || c == ':')
            return false;
    }
    // A reference such as `!A1` has an empty name and is refused.
    return !sheet.empty();
}

// One cell address, A1 or $A$1, nothing more.
bool plainCell(std::string_view text)
{
    // Accepts one to three upper-case letters and one to seven digits, each optionally after `$`.
    // Example: `$AB$12` passes, while `a1`, `A` and `A1:B2` fail.
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$')
        ++i;
    const std::size_t letters = i;
    while (i < text.size() && text[i] >= 'A' && text[i] <= 'Z')
        ++i;
    if (i == letters || i - letters > 3)
        return false;
    if (i < text.size() && text[i] == '$')
        ++i;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    return i > digits && i - digits <= 7 && i == text.size();
}

} // namespace

std::optional<cell_ref::Range> grown(const cell_ref::Range &range, const SheetBlock &block, int headerRows)
{
    // A block of no columns has nothing for a range to follow.
    if (block.width == 0)
        return std::nullopt;
    // Both column spans are inclusive, so touching on one column is enough.
    const bool sharesColumn = range.firstColumn <= block.lastColumn() && block.firstColumn <= range.lastColumn;
    const bool holdsFirstRow = range.firstRow <= block.firstRow && block.firstRow <= range.lastRow;
    const bool headerAbove = range.firstRow == block.firstRow - 1;
    const bool fromFirstDataRow = block.headerWritten && range.firstRow == block.firstRow + 1;
    if (!sharesColumn || !(holdsFirstRow || headerAbove || fromFirstDataRow))
        return std::nullopt;
    const int written = block.lastWrittenRow();
    // Example: range A1:C5 and a block from row 2 with 10 records; written is 11, giving A1:C11.
    // With -Max:20 and -Clear, clearToRow is 21. A range A1:C21 and 3 records then gives max(4,
    // 1+1, 1), which is A1:C4.
    int last = std::max(range.lastRow, written);
    // Cleared rows leave the range, unless rows below them, not cleared, still belong to it.
    if (block.clearToRow > 0 && range.lastRow <= block.clearToRow)
        last = std::max({written, range.firstRow + headerRows, range.firstRow});
    last = std::min(last, cell_ref::kMaxRow);
    // An unchanged range gives nothing, so callers rewrite only ranges that moved.
    if (last == range.lastRow)
        return std::nullopt;
    cell_ref::Range out = range;
    out.lastRow = last;
    return out;
}

int headerRowsOf(const cell_ref::Range &range, const SheetBlock &block)
{
    // A range starting above the first data row begins on a header, either the row above the block
    // or the written header line.
    return range.firstRow < block.firstDataRow() ? 1 : 0;
}

std::optional<cell_ref::Range> grownArea(const cell_ref::Range &range, const SheetBlock &block)
{
    // The header alone holds none of the data.
    if ((range.firstRow == range.lastRow && range.firstColumn == range.lastColumn) || range.lastRow < block.firstDataRow())
        return std::nullopt;
    return grown(range, block, headerRowsOf(range, block));
}

std::optional<cell_ref::Range> referenceRange(std::string_view reference, const std::string &sheet)
{
    std::string named;
    std::size_t bang = 0;
    // The sheet names are compared case-insensitively through sheet_name::same.
    if (!sheetOf(reference, named, bang) || !sheet_name::same(named, sheet))
        return std::nullopt;
    const std::string_view area = reference.substr(bang + 1);
    const std::size_t colon = area.find(':');
    // When there is no colon, the whole area is checked as one cell. Several areas, whole columns
    // and functions fail here.
    if (!plainCell(area.substr(0, colon)) || (colon != std::string_view::npos && !plainCell(area.substr(colon + 1))))
        return std::nullopt;
    cell_ref::Range range;
    if (!cell_ref::parseRange(area, range))
        return std::nullopt;
    return range;
}

std::string withRange(std::string_view reference, const cell_ref::Range &newRange)
{
    // rfind finds the `!` after the sheet, even when a quoted name holds one itself.
    const std::size_t bang = reference.rfind('!');
    const std::string_view area = reference.substr(bang + 1);
    const std::size_t colon = area.find(':');
    const std::string_view first = area.substr(0, colon);
    // A single cell comes back as a range with the same `$` marks on both ends. Example:
    // Sheet1!$A$1 over A1:A9 becomes Sheet1!$A$1:$A$9.
    const std::string_view second = colon == std::string_view::npos ? first : area.substr(colon + 1);
    auto cell = [](std::string_view like, int row, int column) {
        const bool fixedColumn = like.front() == '$';
        // A `$` after the first character fixes the row. Example: A$1 has a fixed row and a free
        // column.
        const bool fixedRow = like.find('$', 1) != std::string_view::npos;
        return (fixedColumn ? "$" : "") + cell_ref::columnLetters(column) + (fixedRow ? "$" : "")
             + std::to_string(row);
    };
    return std::string(reference.substr(0, bang + 1)) + cell(first, newRange.firstRow, newRange.firstColumn) + ':'
         + cell(second, newRange.lastRow, newRange.lastColumn);
}

} // namespace growing_ranges

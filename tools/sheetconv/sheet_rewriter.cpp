/*
 * Rewrites a worksheet's XML with a block of CSV records written into it, in a single forward
 * scan. Rewriter::run copies everything up to sheetData, reading col styles and widening the
 * dimension on the way. rows() then walks sheetData's children: rows inside the block go to
 * mergeRow, other rows are copied whole or passed cell by cell through keepCell when a formula may
 * need changing, and emitNewRows fills in block rows the sheet lacks, before each existing row and
 * at sheetData's end. The first failure given to fail() is the one kept and stops the pass; output
 * is built in result.xml, and what follows sheetData is appended as it is.
 */
#include "sheet_rewriter.h"

#include "block_formulas.h"
#include "cell_xml.h"
#include "texts.h"
#include "xml_scan.h"

#include <optional>
#include <vector>

using namespace xml_scan;

namespace {

// A col element's inclusive column range and its style index; a bound that parseNumber cannot read
// is 0.
struct ColumnStyle {
    int min, max;
    std::string style;
};

// A cell element in the input: begin is its '<', tagEnd the end of its start tag, end the end of
// the whole element; column comes from its r, or is one past the previous cell's.
struct CellPiece {
    int column;
    std::size_t begin, tagEnd, end;
};

// Decimal digits as a positive number, or 0 when the text is empty, holds a non-digit, has more
// than seven digits (which also keeps n from overflowing int) or exceeds kMaxRow. row() rejects 0,
// since 0 is never above previousRow_.
int parseNumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > 7)
        return 0;
    int n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n <= cell_ref::kMaxRow ? n : 0;
}

class Rewriter {
public:
    Rewriter(std::string_view in, const SheetBlock &block, SheetRewrite &result)
        : in_(in), b_(block), out_(result.xml), result_(result), nextNewRow_(block.firstRow)
    {
    }

    Outcome run()
    {
        out_.clear();
        // Room for the input plus about 48 bytes per block cell: 1000 records of 5 columns reserve
        // 240,256 bytes beyond the input.
        out_.reserve(in_.size() + std::size_t(b_.records) * std::size_t(b_.width) * 48 + 256);
        std::size_t pos = 0, copied = 0;
        int depth = 0;  // elements open around the markup
        for (;;) {
            const std::size_t lt = in_.find('<', pos);
            const std::size_t end = lt == npos ? npos : markupEnd(in_, lt);
            // A sheet whose markup runs out before any sheetData ends here as malformed, since
            // markupEnd then gives npos.
            if (end == npos)
                return malformed();
            const Tag t = readTag(in_.substr(lt, end - lt));
            pos = end;
            if (t.kind == Kind::End)
                --depth;
            if (t.kind != Kind::Start && t.kind != Kind::Empty)
                continue;
            const std::string_view name = localName(t.name);
            // Only col elements met before sheetData are read, since the scan breaks there.
            if (name == "col") {
                readColumnStyle(t.raw);
            } else if (name == "dimension") {
                out_.append(in_.substr(copied, lt - copied));
                appendDimension(t);
                copied = end;
            } else if (name == "sheetData") {
                start(prefixOf(t.name));
                out_.append(in_.substr(copied, lt - copied));
                // A self-closed sheetData is written open so the block's rows can go inside it.
                if (t.kind == Kind::Empty) {
                    out_ += '<' + prefix_ + "sheetData>";
                    emitNewRows(cell_ref::kMaxRow);
                    out_ += "</" + prefix_ + "sheetData>";
                    copied = end;
                } else {
                    out_.append(t.raw);
                    // rows() returns the position just after sheetData's end tag.
                    copied = rows(end);
                }
                // depth counts the elements still open around sheetData; each must close in the
                // text copied after it.
                if (!failure_ && !closes(copied, depth))
                    fail(workbookFailure(texts::workbookMalformed(texts::worksheetXmlCut())));
                break;
            }
            if (t.kind == Kind::Start)
                ++depth;
        }
        if (failure_)
            return failure_;
        // Recorded before the tail is appended, so growSheetRules can begin its scan where
        // sheetData ends.
        result_.afterSheetData = out_.size();
        out_.append(in_.substr(copied));
        result_.formulasRemoved = formulas_->anyRemoved();
        return std::nullopt;
    }

private:
    std::string_view in_;
    const SheetBlock &b_;
    std::string &out_;
    SheetRewrite &result_;
    int nextNewRow_;
    int previousRow_ = 0;
    std::string prefix_, rowName_, cellName_, rowClose_, sheetDataName_;
    std::vector<ColumnStyle> columnStyles_;
    std::vector<std::string> inheritedStyle_;  // per block column: the style a new cell takes
    std::optional<CellXml> cells_;
    std::optional<BlockFormulas> formulas_;
    Outcome failure_;

    static Failure malformed() { return workbookFailure(texts::workbookMalformed(texts::worksheetXmlBroken())); }
    static Failure unclosed()
    {
        return workbookFailure(texts::workbookMalformed(texts::sheetDataUnclosed()));
    }

    // Whether the `depth` elements open at `pos` all close: what follows
    // sheetData is copied as it is, and a cut there would be copied too.
    bool closes(std::size_t pos, int depth) const
    {
        while (depth > 0) {
            const std::size_t lt = in_.find('<', pos);
            const std::size_t end = lt == npos ? npos : markupEnd(in_, lt);
            if (end == npos)
                return false;
            const Kind kind = readTag(in_.substr(lt, end - lt)).kind;
            // Empty elements and markup of Kind::Other leave depth as it is.
            depth += kind == Kind::Start ? 1 : kind == Kind::End ? -1 : 0;
            pos = end;
        }
        return true;
    }

    // Keeps only the first failure; an empty Outcome is ignored, so results of retire and check
    // can be passed straight in.
    void fail(Outcome f)
    {
        if (f && !failure_)
            failure_ = std::move(f);
    }

    // Runs once sheetData is found, as only then is the namespace prefix known that row, c and the
    // cell writers must use. Each block column takes the style of the last col element covering
    // it, so a later col overrides an earlier one.
    void start(std::string_view prefix)
    {
        prefix_ = std::string(prefix);
        rowName_ = prefix_ + "row";
        cellName_ = prefix_ + "c";
        rowClose_ = "</" + rowName_ + '>';
        sheetDataName_ = prefix_ + "sheetData";
        cells_.emplace(prefix, b_.firstColumn, b_.width, b_.dates);
        formulas_.emplace(in_, prefix, b_.area(), !b_.empty());
        for (int k = 0; k < b_.width; ++k) {
            std::string style;
            for (const ColumnStyle &c : columnStyles_) {
                if (b_.firstColumn + k >= c.min && b_.firstColumn + k <= c.max)
                    style = c.style;
            }
            inheritedStyle_.push_back(style);
        }
    }

    void readColumnStyle(std::string_view raw)
    {
        const auto style = attribute(raw, "style");
        const auto min = attribute(raw, "min");
        const auto max = attribute(raw, "max");
        if (style && *style != "0" && min && max)
            columnStyles_.push_back({parseNumber(*min), parseNumber(*max), std::string(*style)});
    }

    // Widens the dimension's ref to take in the block; an empty block, or a missing or unreadable
    // ref, keeps the tag as written. With ref A1:C10, a block from B5, lastWrittenRow() 20 and
    // lastColumn() 5, it becomes A1:E20. Only the ref attribute is written in the new tag.
    void appendDimension(const Tag &t)
    {
        cell_ref::Range range;
        const auto ref = attribute(t.raw, "ref");
        if (b_.records == 0 || b_.width == 0 || !ref || !cell_ref::parseRange(*ref, range)) {
            out_.append(t.raw);
            return;
        }
        range.firstRow = std::min(range.firstRow, b_.firstRow);
        range.firstColumn = std::min(range.firstColumn, b_.firstColumn);
        range.lastRow = std::max(range.lastRow, b_.lastWrittenRow());
        range.lastColumn = std::max(range.lastColumn, b_.lastColumn());
        out_ += '<' + std::string(t.name) + " ref=\"" + cell_ref::rangeText(range) + "\"/>";
    }

    // The rows of sheetData; returns the position after its end tag.
    std::size_t rows(std::size_t pos)
    {
        for (;;) {
            const std::size_t lt = in_.find('<', pos);
            const std::size_t end = lt == npos ? npos : markupEnd(in_, lt);
            if (end == npos) {
                fail(unclosed());
                return in_.size();
            }
            out_.append(in_.substr(pos, lt - pos));
            const Tag t = readTag(in_.substr(lt, end - lt));
            if (t.kind == Kind::End) {
                // Another element's end tag: sheetData never closed.
                if (t.name != std::string_view(sheetDataName_)) {
                    fail(unclosed());
                    return in_.size();
                }
                emitNewRows(cell_ref::kMaxRow);
                out_.append(t.raw);
                return end;
            }
            // Markup of Kind::Other is taken alone; an element runs to its matching end tag.
            const std::size_t stop = t.kind == Kind::Other ? end : elementEnd(in_, lt, end);
            if (stop == npos) {
                fail(unclosed());
                return in_.size();
            }
            if (t.name == rowName_ && t.kind != Kind::Other)
                row(t, lt, end, stop);
            else
                out_.append(in_.substr(lt, stop - lt));
            if (failure_)
                return in_.size();
            pos = stop;
        }
    }

    // Rows must rise strictly; a row without r counts as one past the previous. Block rows missing
    // before this one are emitted first so rows stay in order.
    void row(const Tag &t, std::size_t begin, std::size_t tagEnd, std::size_t end)
    {
        const auto r = attribute(t.raw, "r");
        const int number = r ? parseNumber(*r) : previousRow_ + 1;
        if (number <= previousRow_ || number > cell_ref::kMaxRow)
            return fail(malformed());
        previousRow_ = number;
        emitNewRows(number - 1);
        if (!b_.empty() && number >= b_.firstRow && number <= b_.lastRow()) {
            mergeRow(t, tagEnd, end, number);
            // Moving nextNewRow_ past a row that got its record keeps emitNewRows from writing
            // that row again.
            if (number <= b_.lastWrittenRow())
                nextNewRow_ = number + 1;
            return;
        }
        // Most rows are copied as they are; only a row that may hold a cell
        // sharing a retired formula, or an array formula reaching down into
        // the block, is looked at cell by cell.
        const std::string_view raw = in_.substr(begin, end - begin);
        const bool look = (formulas_->anyShared() && raw.find("shared") != npos)
                       || (!b_.empty() && number < b_.firstRow
                           && (raw.find("array") != npos || raw.find("dataTable") != npos));
        // A row without r is rebuilt even when nothing in it is looked at, so its start tag
        // carries the number worked out here.
        if (!look && r) {
            out_.append(raw);
            return;
        }
        out_ += startTag(t.raw, t.name, number, false, false);
        // For a non-empty row, contentEnd is the '<' of the row's end tag.
        const std::size_t contentEnd = t.kind == Kind::Empty ? tagEnd : in_.rfind('<', end - 1);
        std::size_t pos = tagEnd;
        int column = 0;
        while (pos < contentEnd) {
            std::size_t lt = in_.find('<', pos);
            if (lt == npos || lt > contentEnd)
                lt = contentEnd;
            out_.append(in_.substr(pos, lt - pos));
            if (lt == contentEnd)
                break;
            const std::size_t stop = markupEnd(in_, lt);
            if (stop == npos)
                return fail(malformed());
            const Tag child = readTag(in_.substr(lt, stop - lt));
            const std::size_t childEnd = child.kind == Kind::Start ? elementEnd(in_, lt, stop) : stop;
            if (childEnd == npos)
                return fail(malformed());
            if (child.name == cellName_ && child.kind != Kind::End) {
                int unused = 0;
                ++column;
                // A cell without r is one past the previous, so two such cells at the start of a
                // row get columns 1 and 2.
                if (const auto ref = attribute(child.raw, "r"))
                    cell_ref::parseCell(*ref, unused, column);
                // The row's cells keep their places, so a cell without r may stay so.
                keepCell({column, lt, stop, childEnd}, number, false);
            } else {
                out_.append(in_.substr(lt, childEnd - lt));
            }
            pos = childEnd;
        }
        if (t.kind != Kind::Empty)
            out_.append(in_.substr(contentEnd, end - contentEnd));
    }

    // Rebuilds a block row: cells left of the block kept, one cell per block column from the
    // record or the old cell's style, cells right of it kept, then the other child elements. As
    // cells may be added, kept cells get an explicit r. Markup of Kind::Other and text between
    // children are not carried over.
    void mergeRow(const Tag &t, std::size_t tagEnd, std::size_t end, int number)
    {
        std::vector<CellPiece> cells;
        std::vector<std::string_view> others;
        const std::size_t contentEnd = t.kind == Kind::Empty ? tagEnd : in_.rfind('<', end - 1);
        if (!readCells(tagEnd, contentEnd, cells, others))
            return fail(malformed());

        // Excel gives a new cell the row's style when the row has one, else the column's.
        std::string rowStyle;
        const auto customFormat = attribute(t.raw, "customFormat");
        if (customFormat && (*customFormat == "1" || *customFormat == "true")) {
            if (const auto s = attribute(t.raw, "s"); s && *s != "0")
                rowStyle = std::string(*s);
        }
        const bool written = number <= b_.lastWrittenRow();
        // Index of the row's record in the CSV table, 0 for firstRow.
        const std::size_t record = std::size_t(number - b_.firstRow);
        const std::string digits = std::to_string(number);
        out_ += startTag(t.raw, t.name, number, true, true);
        std::size_t i = 0;
        while (i < cells.size() && cells[i].column < b_.firstColumn)
            keepCell(cells[i++], number, true);
        for (int k = 0; k < b_.width; ++k) {
            const int column = b_.firstColumn + k;
            const CellPiece *old = i < cells.size() && cells[i].column == column ? &cells[i++] : nullptr;
            std::string_view style;
            if (old) {
                // The old cell's formula is handed to BlockFormulas to be retired, and its nonzero
                // style is kept for the new value.
                fail(formulas_->retire(formulas_->find(old->tagEnd, old->end), number, column));
                const std::string_view tag = in_.substr(old->begin, old->tagEnd - old->begin);
                if (const auto s = attribute(tag, "s"); s && *s != "0")
                    style = *s;
            }
            if (written) {
                const CsvTable &table = *b_.table;
                // A record with fewer fields than the block's width gets empty values for the rest
                // of its columns.
                const bool has = std::size_t(k) < table.fieldCount(record);
                const CsvTable::Field empty{0, 0, false};
                const CsvTable::Field &f = has ? table.field(record, std::size_t(k)) : empty;
                const std::string_view inherited = rowStyle.empty() ? std::string_view(inheritedStyle_[std::size_t(k)]) : rowStyle;
                // An existing cell keeps its own style, none if it had none; only a new cell takes
                // the row's or column's style.
                cells_->value(out_, k, digits, old ? style : inherited, style, table.text(f), f.quoted);
            } else if (!style.empty()) {
                cells_->blank(out_, k, digits, style);
            }
        }
        while (i < cells.size())
            keepCell(cells[i++], number, true);
        for (const std::string_view other : others)
            out_.append(other);
        out_ += rowClose_;
    }

    // Splits a row's children into cells and other elements. Fails when a cell's r does not parse,
    // columns do not rise, an end tag appears without its start or markup is cut.
    bool readCells(std::size_t pos, std::size_t contentEnd, std::vector<CellPiece> &cells,
                   std::vector<std::string_view> &others) const
    {
        int previousColumn = 0;
        for (;;) {
            const std::size_t lt = in_.find('<', pos);
            if (lt == npos || lt >= contentEnd)
                return true;
            const std::size_t stop = markupEnd(in_, lt);
            if (stop == npos)
                return false;
            const Tag t = readTag(in_.substr(lt, stop - lt));
            if (t.kind == Kind::End)
                return false;
            const std::size_t end = t.kind == Kind::Start ? elementEnd(in_, lt, stop) : stop;
            if (end == npos)
                return false;
            if (t.name == cellName_) {
                int column = previousColumn + 1, unused = 0;
                if (const auto r = attribute(t.raw, "r"); r && !cell_ref::parseCell(*r, unused, column))
                    return false;
                if (column <= previousColumn)
                    return false;
                previousColumn = column;
                cells.push_back({column, lt, stop, end});
            } else if (t.kind != Kind::Other) {
                others.push_back(in_.substr(lt, end - lt));
            }
            pos = end;
        }
    }

    // Copies a cell as written unless BlockFormulas has a replacement formula or needRef asks for
    // an r it lacks. A cell <c s="3"> in row 7, column 2 becomes <c r="B7" s="3">, the ref going
    // right after the name.
    void keepCell(const CellPiece &c, int row, bool needRef)
    {
        const std::string_view tag = in_.substr(c.begin, c.tagEnd - c.begin);
        BlockFormulas::Formula f;
        // Formulas are looked up only when shared formulas exist or the row is at or above the
        // block's last row.
        if (formulas_->anyShared() || row <= b_.lastRow())
            f = formulas_->find(c.tagEnd, c.end);
        fail(formulas_->check(f));
        const std::string formula = formulas_->replacement(f, row, c.column);
        const bool addRef = needRef && !attribute(tag, "r");
        if (formula.empty() && !addRef) {
            out_.append(in_.substr(c.begin, c.end - c.begin));
            return;
        }
        if (addRef) {
            std::string s(tag);
            s.insert(1 + readTag(tag).name.size(),
                     " r=\"" + cell_ref::columnLetters(c.column) + std::to_string(row) + '"');
            out_ += s;
        } else {
            out_.append(tag);
        }
        if (formula.empty()) {
            out_.append(in_.substr(c.tagEnd, c.end - c.tagEnd));
            return;
        }
        // f.begin and f.end bound the formula inside the cell, which is all that is replaced.
        out_.append(in_.substr(c.tagEnd, f.begin - c.tagEnd));
        out_ += formula;
        out_.append(in_.substr(f.end, c.end - f.end));
    }

    // The row's start tag with its number; spans go where cells were added,
    // as they would no longer be true.
    static std::string startTag(std::string_view raw, std::string_view name, int row, bool dropSpans, bool open)
    {
        std::string s = dropSpans ? withoutAttribute(raw, "spans") : std::string(raw);
        if (!attribute(s, "r"))
            s.insert(1 + name.size(), " r=\"" + std::to_string(row) + '"');
        // With open set, a self-closed <row r="5"/> becomes <row r="5"> so cells and an end tag
        // can follow.
        if (open && s.size() >= 2 && s[s.size() - 2] == '/')
            s.erase(s.size() - 2, 1);
        return s;
    }

    // Rows of the block that the sheet does not have yet, up to `upTo`.
    void emitNewRows(int upTo)
    {
        if (b_.empty())
            return;
        const int last = std::min(upTo, b_.lastWrittenRow());
        const CsvTable &table = *b_.table;
        for (int row = nextNewRow_; row <= last; ++row) {
            const std::size_t mark = out_.size();
            const std::string digits = std::to_string(row);
            out_ += '<' + rowName_ + " r=\"" + digits + "\">";
            const std::size_t afterTag = out_.size();
            const std::size_t record = std::size_t(row - b_.firstRow);
            const std::size_t fields = std::min(table.fieldCount(record), std::size_t(b_.width));
            for (std::size_t k = 0; k < fields; ++k) {
                const CsvTable::Field &f = table.field(record, k);
                cells_->value(out_, int(k), digits, inheritedStyle_[k], {}, table.text(f), f.quoted);
            }
            if (out_.size() == afterTag)
                out_.resize(mark);  // an all-blank record needs no row element
            else
                out_ += rowClose_;
        }
        nextNewRow_ = std::max(nextNewRow_, last + 1);
    }
};

} // namespace

// On failure result.xml holds only what was written up to that point, and afterSheetData is not
// updated.
Outcome rewriteSheet(std::string_view sheetXml, const SheetBlock &block, SheetRewrite &result)
{
    result.formulasRemoved = false;
    return Rewriter(sheetXml, block, result).run();
}

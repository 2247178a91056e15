#include "sheet_rewriter.h"

#include "cell_value.h"
#include "formula_shift.h"
#include "xml_scan.h"

#include <unordered_map>
#include <vector>

using namespace xml_scan;

namespace {

struct ColumnStyle {
    int min, max;
    std::string style;
};

// A shared formula whose own cell was overwritten: the cells that shared it
// get its text, moved to their place.
struct DroppedShared {
    std::string formula;
    int row, column;
};

struct CellPiece {
    int column;
    std::size_t begin, tagEnd, end;
};

struct FormulaInfo {
    bool present = false;
    std::size_t begin = 0, end = 0;
    std::string_view type, ref, si, text;
    bool hasRef = false;
};

int parseRowNumber(std::string_view digits)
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
        : in_(in), b_(block), out_(result.xml), formulasRemoved_(result.formulasRemoved), area_(block.area()),
          nextNewRow_(block.firstRow)
    {
    }

    Outcome run()
    {
        out_.clear();
        out_.reserve(in_.size() + std::size_t(b_.records) * std::size_t(b_.width) * 48 + 256);
        std::size_t pos = 0, copied = 0;
        for (;;) {
            const std::size_t lt = in_.find('<', pos);
            const std::size_t end = lt == npos ? npos : markupEnd(in_, lt);
            if (end == npos)
                return malformed();
            const Tag t = readTag(in_.substr(lt, end - lt));
            pos = end;
            if (t.kind != Kind::Start && t.kind != Kind::Empty)
                continue;
            const std::string_view name = localName(t.name);
            if (name == "col") {
                readColumnStyle(t.raw);
            } else if (name == "dimension") {
                out_.append(in_.substr(copied, lt - copied));
                appendDimension(t);
                copied = end;
            } else if (name == "sheetData") {
                setNames(prefixOf(t.name));
                out_.append(in_.substr(copied, lt - copied));
                if (t.kind == Kind::Empty) {
                    out_ += '<' + prefix_ + "sheetData>";
                    emitNewRows(cell_ref::kMaxRow);
                    out_ += "</" + prefix_ + "sheetData>";
                    copied = end;
                } else {
                    out_.append(t.raw);
                    copied = rows(end);
                }
                break;
            }
        }
        if (failure_)
            return failure_;
        out_.append(in_.substr(copied));
        return std::nullopt;
    }

private:
    std::string_view in_;
    const SheetBlock &b_;
    std::string &out_;
    bool &formulasRemoved_;
    cell_ref::Range area_;
    int nextNewRow_;
    int previousRow_ = 0;
    std::string prefix_, rowName_, cellName_, formulaOpen_, rowClose_;
    std::string cellOpen_, valueOpen_, valueClose_, inlineOpen_, inlinePreserveOpen_, inlineClose_;
    std::vector<ColumnStyle> columnStyles_;
    std::vector<std::string> letters_, inheritedStyle_;
    std::unordered_map<std::string, DroppedShared> dropped_;
    std::string number_;
    Outcome failure_;

    Failure malformed() { return workbookFailure("ブックの形式が不正です: ワークシートのXMLが壊れています"); }

    void fail(Failure f)
    {
        if (!failure_)
            failure_ = std::move(f);
    }

    void setNames(std::string_view prefix)
    {
        prefix_ = std::string(prefix);
        rowName_ = prefix_ + "row";
        cellName_ = prefix_ + "c";
        formulaOpen_ = '<' + prefix_ + 'f';
        rowClose_ = "</" + rowName_ + '>';
        cellOpen_ = '<' + cellName_ + " r=\"";
        valueOpen_ = "><" + prefix_ + "v>";
        valueClose_ = "</" + prefix_ + "v></" + cellName_ + '>';
        inlineOpen_ = " t=\"inlineStr\"><" + prefix_ + "is><" + prefix_ + "t>";
        inlinePreserveOpen_ = " t=\"inlineStr\"><" + prefix_ + "is><" + prefix_ + "t xml:space=\"preserve\">";
        inlineClose_ = "</" + prefix_ + "t></" + prefix_ + "is></" + cellName_ + '>';
        for (int k = 0; k < b_.width; ++k) {
            const int column = b_.firstColumn + k;
            letters_.push_back(cell_ref::columnLetters(column));
            std::string style;
            for (const ColumnStyle &c : columnStyles_) {
                if (column >= c.min && column <= c.max)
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
            columnStyles_.push_back({parseRowNumber(*min), parseRowNumber(*max), std::string(*style)});
    }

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
                fail(malformed());
                return in_.size();
            }
            out_.append(in_.substr(pos, lt - pos));
            const Tag t = readTag(in_.substr(lt, end - lt));
            if (t.kind == Kind::End) {
                emitNewRows(cell_ref::kMaxRow);
                out_.append(t.raw);
                return end;
            }
            if (t.kind == Kind::Other) {
                out_.append(t.raw);
                pos = end;
                continue;
            }
            const std::size_t elementStop = elementEnd(in_, lt, end);
            if (elementStop == npos) {
                fail(malformed());
                return in_.size();
            }
            if (t.name == rowName_)
                row(t, lt, end, elementStop);
            else
                out_.append(in_.substr(lt, elementStop - lt));
            if (failure_)
                return in_.size();
            pos = elementStop;
        }
    }

    void row(const Tag &t, std::size_t begin, std::size_t tagEnd, std::size_t end)
    {
        const auto r = attribute(t.raw, "r");
        const int number = r ? parseRowNumber(*r) : previousRow_ + 1;
        if (number <= previousRow_ || number > cell_ref::kMaxRow)
            return fail(malformed());
        previousRow_ = number;
        emitNewRows(number - 1);
        const bool inArea = !b_.empty() && number >= b_.firstRow && number <= b_.lastRow();
        if (inArea) {
            mergeRow(t, begin, tagEnd, end, number);
            if (number <= b_.lastWrittenRow())
                nextNewRow_ = number + 1;
            return;
        }
        const std::string_view raw = in_.substr(begin, end - begin);
        const bool scan = (!dropped_.empty() && raw.find("shared") != npos)
                       || (!b_.empty() && number < b_.firstRow
                           && (raw.find("array") != npos || raw.find("dataTable") != npos));
        if (!scan && r) {
            out_.append(raw);
            return;
        }
        out_ += startTag(t.raw, t.name, number, false, false);
        std::size_t pos = tagEnd;
        const std::size_t contentEnd = t.kind == Kind::Empty ? tagEnd : in_.rfind('<', end - 1);
        int column = 0;
        while (pos < contentEnd) {
            std::size_t lt = in_.find('<', pos);
            if (lt == npos || lt >= contentEnd)
                lt = contentEnd;
            out_.append(in_.substr(pos, lt - pos));
            if (lt == contentEnd)
                break;
            const std::size_t stop = markupEnd(in_, lt);
            const Tag child = readTag(in_.substr(lt, stop - lt));
            const std::size_t childEnd = child.kind == Kind::Start ? elementEnd(in_, lt, stop) : stop;
            if (childEnd == npos)
                return fail(malformed());
            if (child.name == cellName_ && child.kind != Kind::End) {
                // Cells keep their implied positions here: the row's other cells stay as they are.
                int unused = 0;
                ++column;
                if (const auto ref = attribute(child.raw, "r"))
                    cell_ref::parseCell(*ref, unused, column);
                keepCell({column, lt, stop, childEnd}, number, false);
            } else {
                out_.append(in_.substr(lt, childEnd - lt));
            }
            pos = childEnd;
        }
        if (t.kind != Kind::Empty)
            out_.append(in_.substr(contentEnd, end - contentEnd));
    }

    void mergeRow(const Tag &t, std::size_t begin, std::size_t tagEnd, std::size_t end, int number)
    {
        (void)begin;
        std::vector<CellPiece> cells;
        std::vector<std::string_view> others;
        const std::size_t contentEnd = t.kind == Kind::Empty ? tagEnd : in_.rfind('<', end - 1);
        if (!readCells(tagEnd, contentEnd, cells, others))
            return fail(malformed());

        std::string rowStyle;
        const auto customFormat = attribute(t.raw, "customFormat");
        if (customFormat && (*customFormat == "1" || *customFormat == "true")) {
            if (const auto s = attribute(t.raw, "s"); s && *s != "0")
                rowStyle = std::string(*s);
        }
        const bool written = number <= b_.lastWrittenRow();
        const std::string digits = std::to_string(number);
        out_ += startTag(t.raw, t.name, number, true, true);
        std::size_t i = 0;
        while (i < cells.size() && cells[i].column < b_.firstColumn)
            keepCell(cells[i++], number, true);
        const int record = number - b_.firstRow;
        for (int k = 0; k < b_.width; ++k) {
            const int column = b_.firstColumn + k;
            const CellPiece *old = nullptr;
            if (i < cells.size() && cells[i].column == column)
                old = &cells[i++];
            std::string_view style;
            if (old) {
                retire(*old, number);
                if (const auto s = attribute(in_.substr(old->begin, old->tagEnd - old->begin), "s"); s && *s != "0")
                    style = *s;
            }
            if (written) {
                const CsvTable &table = *b_.table;
                const bool has = std::size_t(k) < table.fieldCount(std::size_t(record));
                const CsvTable::Field empty{0, 0, false};
                const CsvTable::Field &f = has ? table.field(std::size_t(record), std::size_t(k)) : empty;
                const std::string_view inherited = rowStyle.empty() ? std::string_view(inheritedStyle_[k]) : rowStyle;
                newCell(k, digits, old ? style : inherited, style, table.text(f), f.quoted);
            } else if (!style.empty()) {
                blankCell(k, digits, style);
            }
        }
        while (i < cells.size())
            keepCell(cells[i++], number, true);
        for (const std::string_view other : others)
            out_.append(other);
        out_ += rowClose_;
    }

    bool readCells(std::size_t pos, std::size_t contentEnd, std::vector<CellPiece> &cells,
                   std::vector<std::string_view> &others)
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

    FormulaInfo formulaOf(const CellPiece &c) const
    {
        FormulaInfo f;
        const std::string_view cell = in_.substr(0, c.end);
        std::size_t at = cell.find(formulaOpen_, c.tagEnd);
        while (at != npos) {
            const char next = cell[at + formulaOpen_.size()];
            if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\r' || next == '\n')
                break;
            at = cell.find(formulaOpen_, at + 1);
        }
        if (at == npos)
            return f;
        const std::size_t stop = markupEnd(in_, at);
        const std::size_t end = stop == npos ? npos : elementEnd(in_, at, stop);
        if (end == npos || end > c.end)
            return f;
        const std::string_view raw = in_.substr(at, stop - at);
        f.present = true;
        f.begin = at;
        f.end = end;
        f.type = attribute(raw, "t").value_or("");
        const auto ref = attribute(raw, "ref");
        f.hasRef = ref.has_value();
        f.ref = ref.value_or("");
        f.si = attribute(raw, "si").value_or("");
        if (end > stop)
            f.text = in_.substr(stop, in_.rfind('<', end - 1) - stop);
        return f;
    }

    // An array formula or data table that reaches into the block but does
    // not lie inside it cannot be cut, as in Excel.
    void checkRange(const FormulaInfo &f)
    {
        if (b_.empty() || (f.type != "array" && f.type != "dataTable") || !f.hasRef)
            return;
        cell_ref::Range range;
        if (!cell_ref::parseRange(f.ref, range))
            return;
        if (range.intersects(area_) && !range.inside(area_))
            fail(workbookFailure("配列数式の範囲の一部には書き込めません: " + std::string(f.ref)));
    }

    // A cell of the block gives up its value and formula.
    void retire(const CellPiece &c, int row)
    {
        const FormulaInfo f = formulaOf(c);
        if (!f.present)
            return;
        formulasRemoved_ = true;
        checkRange(f);
        if (f.type == "shared" && f.hasRef)
            dropped_[std::string(f.si)] = {unescape(f.text), row, c.column};
    }

    void keepCell(const CellPiece &c, int row, bool needRef)
    {
        const std::string_view tag = in_.substr(c.begin, c.tagEnd - c.begin);
        FormulaInfo f;
        if (!dropped_.empty() || row <= area_.lastRow)
            f = formulaOf(c);
        checkRange(f);
        const DroppedShared *master = nullptr;
        if (f.present && f.type == "shared" && !f.hasRef) {
            const auto it = dropped_.find(std::string(f.si));
            if (it != dropped_.end())
                master = &it->second;
        }
        const bool addRef = needRef && !attribute(tag, "r");
        if (!master && !addRef) {
            out_.append(in_.substr(c.begin, c.end - c.begin));
            return;
        }
        if (addRef) {
            std::string s(tag);
            const Tag t = readTag(tag);
            std::string ref = cell_ref::columnLetters(c.column) + std::to_string(row);
            s.insert(1 + t.name.size(), " r=\"" + ref + '"');
            out_ += s;
        } else {
            out_.append(tag);
        }
        if (!master) {
            out_.append(in_.substr(c.tagEnd, c.end - c.tagEnd));
            return;
        }
        out_.append(in_.substr(c.tagEnd, f.begin - c.tagEnd));
        out_ += '<' + prefix_ + "f>";
        appendEscaped(out_, shiftFormula(master->formula, row - master->row, c.column - master->column));
        out_ += "</" + prefix_ + "f>";
        out_.append(in_.substr(f.end, c.end - f.end));
    }

    std::string startTag(std::string_view raw, std::string_view name, int row, bool dropSpans, bool open) const
    {
        std::string s = dropSpans ? withoutAttribute(raw, "spans") : std::string(raw);
        if (!attribute(s, "r"))
            s.insert(1 + name.size(), " r=\"" + std::to_string(row) + '"');
        if (open && s.size() >= 2 && s[s.size() - 2] == '/')
            s.erase(s.size() - 2, 1);
        return s;
    }

    void blankCell(int k, const std::string &digits, std::string_view style)
    {
        out_ += cellOpen_;
        out_ += letters_[k];
        out_ += digits;
        out_ += "\" s=\"";
        out_.append(style);
        out_ += "\"/>";
    }

    // A blank value keeps only the cell's own style; a value takes `style`.
    void newCell(int k, const std::string &digits, std::string_view style, std::string_view ownStyle,
                 std::string_view value, bool quoted)
    {
        double unused;
        const cell_value::Kind kind = cell_value::classify(value, quoted, number_, unused);
        if (kind == cell_value::Kind::Blank) {
            if (!ownStyle.empty())
                blankCell(k, digits, ownStyle);
            return;
        }
        out_ += cellOpen_;
        out_ += letters_[k];
        out_ += digits;
        out_ += '"';
        if (!style.empty()) {
            out_ += " s=\"";
            out_.append(style);
            out_ += '"';
        }
        if (kind == cell_value::Kind::Number) {
            out_ += valueOpen_;
            out_ += number_;
            out_ += valueClose_;
        } else {
            out_ += cell_value::needsPreserve(value) ? inlinePreserveOpen_ : inlineOpen_;
            cell_value::appendCellXml(out_, value);
            out_ += inlineClose_;
        }
    }

    void emitNewRows(int upTo)
    {
        if (b_.empty())
            return;
        const int last = std::min(upTo, b_.lastWrittenRow());
        for (int row = nextNewRow_; row <= last; ++row) {
            const std::size_t mark = out_.size();
            const std::string digits = std::to_string(row);
            out_ += '<' + rowName_ + " r=\"" + digits + "\">";
            const std::size_t afterTag = out_.size();
            const std::size_t record = std::size_t(row - b_.firstRow);
            const CsvTable &table = *b_.table;
            const std::size_t fields = std::min(table.fieldCount(record), std::size_t(b_.width));
            for (std::size_t k = 0; k < fields; ++k) {
                const CsvTable::Field &f = table.field(record, k);
                newCell(int(k), digits, inheritedStyle_[k], {}, table.text(f), f.quoted);
            }
            if (out_.size() == afterTag)
                out_.resize(mark);  // nothing to write: no empty row element
            else
                out_ += rowClose_;
        }
        nextNewRow_ = std::max(nextNewRow_, last + 1);
    }
};

} // namespace

Outcome rewriteSheet(std::string_view sheetXml, const SheetBlock &block, SheetRewrite &result)
{
    result.formulasRemoved = false;
    return Rewriter(sheetXml, block, result).run();
}

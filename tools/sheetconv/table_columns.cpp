/*
 * Keeps a table's column names and the formulas that refer to them in line with the header row the
 * block writes. nameColumnsFromHeader renames the table's tableColumn elements in the pugixml tree
 * from the header texts and returns old and new name pairs. renameTableFormulas rewrites the
 * table's own calculated-column and totals formulas in that tree. renameSheetFormulas scans raw
 * worksheet XML text and splices in rewritten formula texts. All three match elements by local
 * name, so any namespace prefix is accepted.
 */
#include "table_columns.h"

#include "cell_value.h"
#include "texts.h"
#include "xml_scan.h"

#include <cstring>

namespace {

// Strips a namespace prefix: "x:tableColumn" gives "tableColumn", and a name without a colon is
// returned whole.
const char *localName(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// Compares with structured_refs::sameName rather than ==, so a candidate collides with any chosen
// name that sameName counts as equal.
bool taken(const std::vector<std::string> &names, const std::string &name)
{
    for (const std::string &n : names) {
        if (structured_refs::sameName(n, name))
            return true;
    }
    return false;
}

// The text the header cell shows for the field written into it.
std::string headerText(const SheetBlock &block, int column)
{
    const CsvTable &table = *block.table;
    // k is the field's index in the block's first record, since the block's first column holds
    // field 0. A column past that record's last field gets an empty text, which later becomes a
    // generated empty-column name.
    const std::size_t k = std::size_t(column - block.firstColumn);
    if (k >= table.fieldCount(0))
        return {};
    const CsvTable::Field &f = table.field(0, k);
    std::string number;
    double value = 0;
    // A field that classifies as a number is named by the number text cell_value produces, not by
    // the raw CSV text. Anything else is named by the text appendCellText would write into the
    // cell.
    if (cell_value::classify(table.text(f), f.quoted, number, value) == cell_value::Kind::Number)
        return number;
    std::string text;
    cell_value::appendCellText(text, table.text(f));
    return text;
}

} // namespace

std::vector<std::pair<std::string, std::string>> nameColumnsFromHeader(pugi::xml_node table, const cell_ref::Range &range,
                                                                       const SheetBlock &block)
{
    std::vector<std::pair<std::string, std::string>> renamed;
    // Nothing is renamed unless the block has a record, that record lands on the table's first
    // row, and the table has a header row. A missing headerRowCount counts as 1.
    if (block.records < 1 || range.firstRow != block.firstRow || table.attribute("headerRowCount").as_int(1) == 0)
        return renamed;
    std::vector<pugi::xml_node> columns;
    // Collects every tableColumn under any tableColumns child in document order, so index k is the
    // table's column at range.firstColumn + k.
    for (pugi::xml_node n : table.children()) {
        if (n.type() == pugi::node_element && std::strcmp(localName(n.name()), "tableColumns") == 0) {
            for (pugi::xml_node c : n.children()) {
                if (c.type() == pugi::node_element && std::strcmp(localName(c.name()), "tableColumn") == 0)
                    columns.push_back(c);
            }
        }
    }
    // Tells whether the k-th table column is one the block writes. For example, with the range
    // starting at column 3 and the block covering 4 to 6, k=0 is column 3 and is not written,
    // while k=1 to 3 are written.
    auto written = [&](std::size_t k) {
        const int column = range.firstColumn + int(k);
        return column >= block.firstColumn && column <= block.lastColumn();
    };
    // Names of the columns the header leaves alone are kept; the written ones make way for them.
    std::vector<std::string> names;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (!written(k))
            names.push_back(columns[k].attribute("name").value());
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (!written(k))
            continue;
        const std::string text = headerText(block, range.firstColumn + int(k));
        std::string name = text;
        // Tries the header text first, then text2, text3 and so on until a name is free; an empty
        // text tries emptyColumnName(1), (2) and so on. For example, header "Qty" when an
        // unwritten column is already named "Qty" gives "Qty2". Each chosen name joins names, so
        // later columns avoid it too.
        for (int n = text.empty() ? 1 : 2; name.empty() || taken(names, name); ++n)
            name = text.empty() ? texts::emptyColumnName(n) : text + std::to_string(n);
        names.push_back(name);
        const std::string old = columns[k].attribute("name").value();
        // A column whose name already matches is not reported, so an unchanged header yields an
        // empty result.
        if (old == name)
            continue;
        columns[k].attribute("name").set_value(name.c_str());
        renamed.emplace_back(old, name);
    }
    return renamed;
}

bool renameTableFormulas(pugi::xml_node table, const std::vector<structured_refs::ColumnRenames> &renames, bool &changed)
{
    // Passed to structured_refs::rename as the formula's own table; renameSheetFormulas passes an
    // empty string in its place.
    const std::string own = table.attribute("displayName").value();
    for (pugi::xml_node n : table.children()) {
        if (n.type() != pugi::node_element || std::strcmp(localName(n.name()), "tableColumns") != 0)
            continue;
        for (pugi::xml_node c : n.children()) {
            for (pugi::xml_node f : c.children()) {
                if (f.type() != pugi::node_element)
                    continue;
                const char *local = localName(f.name());
                if (std::strcmp(local, "calculatedColumnFormula") != 0 && std::strcmp(local, "totalsRowFormula") != 0)
                    continue;
                std::string out;
                switch (structured_refs::rename(f.text().get(), renames, own, out)) {
                // One formula that cannot be renamed ends the walk with false, but formulas
                // renamed before it stay rewritten in the tree and changed stays true.
                case structured_refs::Result::Impossible: return false;
                case structured_refs::Result::Renamed:
                    f.text().set(out.c_str());
                    changed = true;
                    break;
                case structured_refs::Result::Unchanged: break;
                }
            }
        }
    }
    return true;
}

bool renameSheetFormulas(std::string &xml, const std::vector<structured_refs::ColumnRenames> &renames, bool &changed,
                         std::string &cell)
{
    using namespace xml_scan;
    // Nothing is copied until the first rewrite. out gathers the untouched stretches plus the
    // escaped new formula texts, and copied marks how far xml has been carried over.
    changed = false;
    std::string out;
    std::size_t copied = 0;
    std::string_view at;  // the address of the cell being read
    for (std::size_t pos = 0;;) {
        const std::size_t lt = xml.find('<', pos);
        // The scan stops at the first '<' whose markup has no end, leaving the rest of xml
        // unscanned.
        const std::size_t end = lt == npos ? npos : markupEnd(xml, lt);
        if (end == npos)
            break;
        const Tag t = readTag(std::string_view(xml).substr(lt, end - lt));
        pos = end;
        if (t.kind != Kind::Start && t.kind != Kind::Empty)
            continue;
        const std::string_view local = localName(t.name);
        if (local == "c") {
            // Each c start or empty tag records its r address, so a failure can name the cell of
            // the f that follows.
            at = attribute(t.raw, "r").value_or(std::string_view());
            continue;
        }
        if (local != "f" || t.kind != Kind::Start)
            continue;
        const std::size_t textEnd = xml.find('<', end);
        if (textEnd == npos)
            break;
        const std::string_view raw = std::string_view(xml).substr(end, textEnd - end);
        // The formula text runs from the end of the f start tag to the next '<'. A text without
        // '[' holds no structured reference and is skipped without unescaping.
        if (raw.find('[') == npos)
            continue;
        std::string renamed;
        switch (structured_refs::rename(unescape(raw), renames, std::string(), renamed)) {
        // The address reported is that of the last c tag seen before this f. xml is left untouched
        // on false, because out only replaces it after the loop.
        case structured_refs::Result::Impossible: cell = std::string(at); return false;
        case structured_refs::Result::Unchanged: continue;
        case structured_refs::Result::Renamed: break;
        }
        // Reserves once, on the first rewrite, with slack for names that grow longer.
        if (!changed)
            out.reserve(xml.size() + 256);
        changed = true;
        // Copies everything from the last splice up to the end of the f start tag, then the
        // re-escaped formula. Scanning resumes at the '<' that closed the old text, which is now
        // the next byte to copy.
        out.append(xml, copied, end - copied);
        appendEscaped(out, renamed);
        copied = textEnd;
        pos = textEnd;
    }
    if (changed) {
        out.append(xml, copied, std::string::npos);
        xml = std::move(out);
    }
    return true;
}

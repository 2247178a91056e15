#include "xlsx_editor.h"

#include "chart_series.h"
#include "date_styles.h"
#include "formula_values.h"
#include "growing_ranges.h"
#include "pivot_caches.h"
#include "sheet_name.h"
#include "sheet_rewriter.h"
#include "sheet_rules.h"
#include "system_error.h"
#include "table_columns.h"
#include "texts.h"
#include "workbook_parts.h"
#include "xml_scan.h"
#include "zip_archive.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

// The sheet is held twice while it is rewritten, as read and as written,
// so its XML is held to 192 MiB (some half a million rows of ten values):
// with the workbook's trees (64 MiB at most) a run stays within 512 MB.
constexpr std::uint64_t kMaxSheetPartBytes = 192 << 20;
// The other sheets that lose their formulas' cached results are held until
// the workbook is saved; real ones (summaries, lists) stay far below this.
// They are rewritten before the block's sheet, so a run still keeps to its 512 MB.
constexpr std::uint64_t kMaxOtherSheetsBytes = 64 << 20;

struct GrownRange {
    cell_ref::Range before, after;
};

// What followed the block beyond its cells, for what refers to it by name.
struct Followers {
    std::vector<GrownRange> ranges;
    std::vector<std::string> names;  // tables and defined names that grew
    std::vector<structured_refs::ColumnRenames> renames;  // tables whose columns took the header's names
};

bool operator==(const cell_ref::Range &a, const cell_ref::Range &b)
{
    return a.firstRow == b.firstRow && a.lastRow == b.lastRow && a.firstColumn == b.firstColumn
        && a.lastColumn == b.lastColumn;
}

const char *localName(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node childNamed(pugi::xml_node parent, const char *local)
{
    for (pugi::xml_node n : parent.children()) {
        if (n.type() == pugi::node_element && std::strcmp(localName(n.name()), local) == 0)
            return n;
    }
    return {};
}

// A name from the workbook as the message shows it: a control character
// would reach the terminal (escape sequences), so its code stands instead.
std::string shownName(const std::string &name)
{
    std::string out;
    for (const char32_t c : QString::fromUtf8(name.data(), qsizetype(name.size())).toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || QChar::isNonCharacter(c)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            out += code;
        } else {
            out += QString::fromUcs4(&c, 1).toStdString();
        }
    }
    return out;
}

// Every worksheet but the block's own loses its formulas' cached results,
// and its formulas follow the columns renamed.
Outcome dropOtherFormulaValues(const WorkbookParts &parts, ZipArchive &zip, const std::string &blockSheet,
                               const std::vector<structured_refs::ColumnRenames> &renames)
{
    std::uint64_t held = 0;
    for (const WorkbookParts::Sheet &s : parts.sheets()) {
        if (!s.worksheet || s.part == blockSheet || !zip.contains(s.part))
            continue;
        std::string xml, without;
        if (const ZipArchive::ReadError e = zip.read(s.part, kMaxSheetPartBytes, xml); e != ZipArchive::ReadError::None)
            return partFailure(e, s.part, kMaxSheetPartBytes);
        bool renamed = false;
        if (std::string cell; !renames.empty() && !renameSheetFormulas(xml, renames, renamed, cell))
            return workbookFailure(texts::formulaNotRenamed(shownName(s.name + '!' + cell)));
        if (!dropFormulaValues(xml, without)) {
            if (!renamed)
                continue;
            without = std::move(xml);
        }
        held += without.size();
        if (held > kMaxOtherSheetsBytes)
            return workbookFailure(texts::otherSheetsTooLarge(kMaxOtherSheetsBytes >> 20, s.part));
        if (!zip.put(s.part, std::move(without), true))
            return workbookFailure(texts::partNotRewritten(s.part));
    }
    return std::nullopt;
}

// The sheet's tables that hold the block grow (or, cleared, shrink) with it.
// A table whose header row the block writes takes the header's texts for its columns' names.
Outcome growTables(WorkbookParts &parts, ZipArchive &zip, const WorkbookParts::Sheet &sheet, const SheetBlock &block,
                   Followers &followers)
{
    std::vector<std::string> tableParts;
    if (Outcome f = parts.relatedParts(zip, sheet.part, "/table", tableParts))
        return f;
    struct Table {
        std::string part, name;
        std::unique_ptr<pugi::xml_document> doc;
        cell_ref::Range range;
        std::optional<cell_ref::Range> grown;
        bool changed = false;
    };
    std::vector<Table> tables;
    for (const std::string &part : tableParts) {
        auto doc = std::make_unique<pugi::xml_document>();
        if (Outcome f = parts.loadTree(zip, part, *doc))
            return f;
        const pugi::xml_node root = doc->document_element();
        cell_ref::Range range;
        if (std::strcmp(localName(root.name()), "table") != 0 || !cell_ref::parseRange(root.attribute("ref").value(), range))
            continue;  // no table that can be read, so none to grow
        Table t{part, root.attribute("displayName").value(), std::move(doc), range, std::nullopt};
        const int headerRows = root.attribute("headerRowCount").as_int(1) > 0 ? 1 : 0;
        // A totals row sits at the table's end, where the data would go: such a table is left as it is.
        if (root.attribute("totalsRowCount").as_int(0) == 0)
            t.grown = growing_ranges::grown(range, block, headerRows);
        auto columns = nameColumnsFromHeader(root, range, block);
        if (!columns.empty()) {
            followers.renames.push_back({t.name, std::move(columns)});
            t.changed = true;
        }
        tables.push_back(std::move(t));
    }
    for (Table &t : tables) {
        if (!followers.renames.empty() && !renameTableFormulas(t.doc->document_element(), followers.renames, t.changed))
            return workbookFailure(texts::formulaNotRenamed(shownName(t.name)));
    }
    // Tables on other sheets may compute from the renamed columns too.
    if (!followers.renames.empty()) {
        for (const std::string &part : parts.partsOfType("spreadsheetml.table+xml")) {
            const auto same = [&](const Table &t) { return ::strcasecmp(t.part.c_str(), part.c_str()) == 0; };
            if (std::any_of(tables.begin(), tables.end(), same))
                continue;
            pugi::xml_document doc;
            if (Outcome f = parts.loadTree(zip, part, doc))
                return f;
            bool changed = false;
            const pugi::xml_node root = doc.document_element();
            if (std::strcmp(localName(root.name()), "table") != 0)
                continue;
            if (!renameTableFormulas(root, followers.renames, changed))
                return workbookFailure(texts::formulaNotRenamed(shownName(root.attribute("displayName").value())));
            if (changed && !zip.put(part, WorkbookParts::xmlText(doc)))
                return workbookFailure(texts::partNotRewritten(part));
        }
    }
    for (Table &t : tables) {
        if (!t.grown) {
            if (t.changed && !zip.put(t.part, WorkbookParts::xmlText(*t.doc)))
                return workbookFailure(texts::partNotRewritten(t.part));
            continue;
        }
        for (const Table &other : tables) {
            if (&other != &t && other.range.intersects(*t.grown))
                return workbookFailure(texts::tablesOverlap(shownName(t.name), shownName(other.name)));
        }
        pugi::xml_node root = t.doc->document_element();
        root.attribute("ref") = cell_ref::rangeText(*t.grown).c_str();
        if (pugi::xml_node filter = childNamed(root, "autoFilter")) {
            cell_ref::Range f;
            if (cell_ref::parseRange(filter.attribute("ref").value(), f)) {
                f.lastRow = t.grown->lastRow;
                filter.attribute("ref") = cell_ref::rangeText(f).c_str();
            }
        }
        followers.ranges.push_back({t.range, *t.grown});
        followers.names.push_back(t.name);
        if (!zip.put(t.part, WorkbookParts::xmlText(*t.doc)))
            return workbookFailure(texts::partNotRewritten(t.part));
    }
    return std::nullopt;
}

// The sheet's own filter (after sheetData, before the rest) grows like a table.
void growSheetFilter(SheetRewrite &rewrite, const SheetBlock &block, std::vector<GrownRange> &grownRanges)
{
    using namespace xml_scan;
    std::string &xml = rewrite.xml;
    int depth = 0;
    for (std::size_t pos = rewrite.afterSheetData;;) {
        const std::size_t lt = xml.find('<', pos);
        const std::size_t end = lt == npos ? npos : markupEnd(xml, lt);
        if (end == npos)
            return;
        const Tag t = readTag(std::string_view(xml).substr(lt, end - lt));
        pos = end;
        if (t.kind == Kind::End && --depth < 0)
            return;  // the worksheet's end
        if (t.kind != Kind::Start && t.kind != Kind::Empty)
            continue;
        if (depth == 0 && xml_scan::localName(t.name) == "autoFilter") {
            cell_ref::Range range;
            const auto ref = attribute(t.raw, "ref");
            if (!ref || !cell_ref::parseRange(*ref, range))
                return;
            const std::optional<cell_ref::Range> grown = growing_ranges::grown(range, block, 1);
            if (!grown)
                return;
            std::string tag = withoutAttribute(t.raw, "ref");
            tag.insert(1 + t.name.size(), " ref=\"" + cell_ref::rangeText(*grown) + '"');
            xml.replace(lt, end - lt, tag);
            grownRanges.push_back({range, *grown});
            return;
        }
        if (t.kind == Kind::Start)
            ++depth;
    }
}

// Names over exactly what grew, or over exactly the block's columns from its
// first row (or the header above it, or the first data row under the header
// written), grow with it; and their formulas follow the columns renamed.
Outcome growDefinedNames(WorkbookParts &parts, const std::string &sheet, const SheetBlock &block, Followers &followers)
{
    std::string unrenamed;
    parts.editDefinedNames([&](const std::string &name, const std::string &reference) -> std::optional<std::string> {
        if (!followers.renames.empty()) {
            std::string renamed;
            switch (structured_refs::rename(reference, followers.renames, std::string(), renamed)) {
            case structured_refs::Result::Impossible: unrenamed = name; return std::nullopt;
            case structured_refs::Result::Renamed: return renamed;
            case structured_refs::Result::Unchanged: break;
            }
        }
        const std::optional<cell_ref::Range> range = growing_ranges::referenceRange(reference, sheet);
        if (!range)
            return std::nullopt;
        for (const GrownRange &g : followers.ranges) {
            if (g.before == *range) {
                followers.names.push_back(name);
                return growing_ranges::withRange(reference, g.after);
            }
        }
        // A name over the header alone holds none of the list, and a name of
        // one cell is used as one cell (a range would break its formulas): both stay.
        const bool oneCell = range->firstRow == range->lastRow && range->firstColumn == range->lastColumn;
        const bool fromTheBlock = (range->firstRow == block.firstRow || range->firstRow == block.firstRow - 1
                                   || range->firstRow == block.firstDataRow())
                               && range->lastRow >= block.firstDataRow() && !oneCell;
        if (!fromTheBlock || range->firstColumn != block.firstColumn || range->lastColumn != block.lastColumn())
            return std::nullopt;
        if (const std::optional<cell_ref::Range> grown = growing_ranges::grownArea(*range, block)) {
            followers.names.push_back(name);
            return growing_ranges::withRange(reference, *grown);
        }
        return std::nullopt;
    });
    if (!unrenamed.empty())
        return workbookFailure(texts::formulaNotRenamed(shownName(unrenamed)));
    return std::nullopt;
}

// Finds the sheet, adding it (and, for a number, the sheets before it) when missing.
Outcome chooseSheet(WorkbookParts &parts, const ZipArchive &zip, const SheetSelector &selector,
                    WorkbookParts::Sheet &chosen, std::vector<std::string> &newParts)
{
    const int count = int(parts.sheets().size());
    const auto named = std::find_if(parts.sheets().begin(), parts.sheets().end(),
                                    [&](const auto &s) { return sheet_name::same(s.name, selector.name); });
    if (selector.number >= 1 && selector.number <= count) {
        chosen = parts.sheets()[std::size_t(selector.number - 1)];
    } else if (named != parts.sheets().end()) {
        chosen = *named;
    } else if (selector.number >= 1 && selector.number <= kMaxSheetNumber) {
        std::vector<std::string> names;
        for (const auto &s : parts.sheets())
            names.push_back(s.name);
        while (int(parts.sheets().size()) < selector.number) {
            names.push_back(sheet_name::forPosition(int(parts.sheets().size()) + 1, names));
            newParts.push_back(parts.addWorksheet(names.back(), zip).part);
        }
        chosen = parts.sheets().back();
    } else {
        if (std::string why = sheet_name::problem(selector.name); !why.empty())
            return workbookFailure(why);
        chosen = parts.addWorksheet(selector.name, zip);
        newParts.push_back(chosen.part);
    }
    if (!chosen.worksheet)
        return workbookFailure(texts::notWorksheet(chosen.name));
    return std::nullopt;
}

} // namespace

Outcome editWorkbook(const std::string &path, const SheetSelector &selector, const SheetBlock &block)
{
    // The new package is renamed over the real file, not over a link to it.
    std::string real = path;
    if (char *resolved = ::realpath(path.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    ZipArchive zip;
    switch (zip.open(real)) {
    case ZipArchive::OpenError::None: break;
    case ZipArchive::OpenError::NotZip: return workbookFailure(texts::workbookMalformed(path));
    default:
        return workbookFailure(texts::workbookNotOpened(path)
                               + (zip.openErrno() ? texts::parenthesized(systemErrorText(zip.openErrno())) : std::string()));
    }
    WorkbookParts parts;
    if (Outcome f = parts.load(zip)) {
        f->message += texts::parenthesized(path);
        return f;
    }
    WorkbookParts::Sheet sheet;
    std::vector<std::string> newParts;
    if (Outcome f = chooseSheet(parts, zip, selector, sheet, newParts))
        return f;

    const bool isNew = std::find(newParts.begin(), newParts.end(), sheet.part) != newParts.end();
    std::string source;
    if (isNew) {
        source = parts.emptySheetXml();
    } else if (const ZipArchive::ReadError e = zip.read(sheet.part, kMaxSheetPartBytes, source);
               e != ZipArchive::ReadError::None) {
        Failure f = partFailure(e, sheet.part, kMaxSheetPartBytes);
        f.message += texts::parenthesized(path);
        return f;
    }
    Followers followers;
    if (!isNew) {
        if (Outcome f = growTables(parts, zip, sheet, block, followers)) {
            f->message += texts::parenthesized(path);
            return f;
        }
    }
    if (Outcome f = dropOtherFormulaValues(parts, zip, sheet.part, followers.renames)) {
        f->message += texts::parenthesized(path);
        return f;
    }
    if (!isNew) {
        // The block's sheet loses its cached results before it is rewritten, so it is held once more only briefly.
        if (std::string without; dropFormulaValues(source, without))
            source = std::move(without);
    }
    // Dates need a style that shows them as dates; without a stylesheet they stay text.
    DateStyles dates;
    bool datesStyled = false;
    const std::string stylesPart = parts.stylesPart();
    if (!stylesPart.empty()) {
        std::string styles;
        const ZipArchive::ReadError e = zip.read(stylesPart, kMaxTreePartBytes, styles);
        if (e == ZipArchive::ReadError::None) {
            if (Outcome f = parts.chargeTree(stylesPart, styles))
                return f;
            datesStyled = dates.load(styles);
        } else if (e != ZipArchive::ReadError::Missing) {
            return partFailure(e, stylesPart, kMaxTreePartBytes);
        }
    }
    dates.date1904 = parts.date1904();
    SheetBlock withDates = block;
    withDates.dates = datesStyled ? &dates : nullptr;
    SheetRewrite rewrite;
    if (Outcome f = rewriteSheet(source, withDates, rewrite)) {
        f->message += texts::inSheet(sheet.name);
        return f;
    }
    source = std::string();
    if (!isNew) {
        growSheetFilter(rewrite, block, followers.ranges);
        growSheetRules(rewrite.xml, rewrite.afterSheetData, block);
        Outcome f = growDefinedNames(parts, sheet.name, block, followers);
        if (bool renamed = false; !f && !followers.renames.empty()) {
            if (std::string cell; !renameSheetFormulas(rewrite.xml, followers.renames, renamed, cell))
                f = workbookFailure(texts::formulaNotRenamed(shownName(sheet.name + '!' + cell)));
        }
        if (!f)
            f = growChartSeries(parts, zip, sheet.name, block);
        if (!f)
            f = growPivotCaches(parts, zip, sheet.name, block, followers.names, followers.renames);
        if (f) {
            f->message += texts::parenthesized(path);
            return f;
        }
    }

    // Every formula is computed anew on opening; the chain of the old computation goes.
    const std::string chain = parts.dropCalcChain();
    if (!chain.empty())
        zip.remove(chain);
    parts.setFullCalcOnLoad();
    bool ok = true;
    for (const std::string &p : newParts) {
        if (p != sheet.part)
            ok = zip.put(p, parts.emptySheetXml()) && ok;
    }
    ok = zip.put(sheet.part, std::move(rewrite.xml), true) && ok;
    if (dates.changed())
        ok = zip.put(stylesPart, dates.xml()) && ok;
    ok = parts.save(zip) && ok;
    std::string error;
    if (!ok || !zip.commit(error))
        return workbookFailure(texts::workbookNotSaved(path) + (error.empty() ? "" : texts::parenthesized(error)));
    return std::nullopt;
}

/*
 * Grows the cell ranges of conditional formats and data validations after sheetData so they follow
 * the block. growSheetRules scans tags from afterSheetData, keeping a stack of open element names
 * so that an sqref child element is only taken inside a rule element. Each range list that
 * grownList changes becomes an Edit, and since edits are found in ascending order, they are
 * spliced into a new copy of the XML in one pass at the end.
 */
#include "sheet_rules.h"

#include "growing_ranges.h"
#include "xml_scan.h"

#include <optional>
#include <string_view>
#include <vector>

using namespace xml_scan;

namespace {

// The elements whose sqref names the cells a rule applies to (other sqrefs
// after sheetData, such as a protected range's or a sparkline's, are not theirs).
bool ruleElement(std::string_view local) { return local == "conditionalFormatting" || local == "dataValidation"; }

// The list of ranges with those that follow the block grown; nothing when none does.
std::optional<std::string> grownList(std::string_view list, const SheetBlock &block)
{
    // Items are split at single spaces; empty items from repeated spaces are skipped, and items
    // that do not parse or that grownArea leaves alone are copied as they are. Nothing is returned
    // when no item changed, so the list then stays byte for byte.
    std::string out;
    bool changed = false;
    std::size_t i = 0;
    while (i < list.size()) {
        const std::size_t space = list.find(' ', i);
        const std::string_view item = list.substr(i, space == npos ? npos : space - i);
        i = space == npos ? list.size() : space + 1;
        if (item.empty())
            continue;
        if (!out.empty())
            out += ' ';
        cell_ref::Range range;
        std::optional<cell_ref::Range> grown;
        if (cell_ref::parseRange(item, range))
            grown = growing_ranges::grownArea(range, block);
        if (grown) {
            out += cell_ref::rangeText(*grown);
            changed = true;
        } else {
            out.append(item);
        }
    }
    return changed ? std::optional<std::string>(out) : std::nullopt;
}

// The byte span [begin, end) of the unmodified XML to be replaced by text.
struct Edit {
    std::size_t begin, end;
    std::string text;
};

} // namespace

bool growSheetRules(std::string &xml, std::size_t afterSheetData, const SheetBlock &block)
{
    std::vector<Edit> edits;
    // These views point into xml, which stays unchanged until all edits are collected.
    std::vector<std::string_view> open;  // local names of the elements around
    for (std::size_t pos = afterSheetData;;) {
        const std::size_t lt = xml.find('<', pos);
        const std::size_t end = lt == npos ? npos : markupEnd(xml, lt);
        if (end == npos)
            break;
        const Tag t = readTag(std::string_view(xml).substr(lt, end - lt));
        pos = end;
        if (t.kind == Kind::End) {
            if (open.empty())
                break;  // the worksheet's end
            open.pop_back();
            continue;
        }
        if (t.kind == Kind::Other)
            continue;
        const std::string_view local = localName(t.name);
        if (ruleElement(local)) {
            if (const auto sqref = attribute(t.raw, "sqref")) {
                if (const auto grown = grownList(*sqref, block))
                    edits.push_back({lt, end, withAttribute(t.raw, "sqref", *grown)});
            }
        } else if (local == "sqref" && t.kind == Kind::Start && !open.empty() && ruleElement(open.back())) {
            // The sqref element's text runs to the next '<'; it is unescaped before parsing, and
            // the grown list replaces just that text.
            const std::size_t textEnd = xml.find('<', end);
            if (textEnd == npos)
                break;
            if (const auto grown = grownList(unescape(std::string_view(xml).substr(end, textEnd - end)), block))
                edits.push_back({end, textEnd, *grown});
        }
        if (t.kind == Kind::Start)
            open.push_back(local);
    }
    if (edits.empty())
        return false;
    std::string out;
    out.reserve(xml.size() + edits.size() * 16);
    std::size_t copied = 0;
    for (const Edit &e : edits) {
        out.append(xml, copied, e.begin - copied);
        out += e.text;
        copied = e.end;
    }
    out.append(xml, copied, npos);
    xml = std::move(out);
    return true;
}

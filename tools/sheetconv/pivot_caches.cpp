/*
 * Makes pivot caches follow the block. For each cache definition part, one pass over its tags
 * collects edits. A source range on the block's sheet that grows is rewritten. A source named by a
 * grown name or table is marked for refresh. Cache fields of a renamed table take the new column
 * names. A cache that needs refresh gets a rewritten root tag, has the edits spliced into its
 * text, and then loses its records part through dropRecords(). A failure ends the pass, and caches
 * written before it stay rewritten in `zip`.
 */
#include "pivot_caches.h"

#include "growing_ranges.h"
#include "sheet_name.h"
#include "texts.h"
#include "workbook_parts.h"
#include "xml_scan.h"
#include "zip_archive.h"

#include <QString>

#include <cstring>
#include <optional>

using namespace xml_scan;

namespace {

// Passed to partsOfType to find every cache definition part.
constexpr const char *kCacheContentType = "spreadsheetml.pivotCacheDefinition+xml";
// A cache's definition lists every distinct value of its fields; it is held
// twice while it is rewritten.
constexpr std::uint64_t kMaxCacheBytes = 64 << 20;

// Replaces the definition's text from `begin` to `end` with `text`. The splice loop needs edits in
// increasing order that do not overlap.
struct Edit {
    std::size_t begin, end;
    std::string text;
};

std::optional<std::string> attributeText(std::string_view tag, std::string_view name)
{
    const auto v = attribute(tag, name);
    // Values are unescaped, so names compare as text rather than as XML entities.
    return v ? std::optional<std::string>(unescape(*v)) : std::nullopt;
}

// An attribute named id in any namespace but none: the relationship to another workbook.
bool externalSource(std::string_view tag)
{
    // Example: ` r:id="rId1"` counts, since a prefix stands before `:id=`. A bare `id=`, or `
    // :id=` with a space before it, does not.
    for (std::size_t at = tag.find(":id="); at != npos; at = tag.find(":id=", at + 1)) {
        if (at > 0 && tag[at - 1] != ' ')
            return true;
    }
    return false;
}

bool mentions(const std::string &formula, const std::string &name)
{
    // This is a case-insensitive substring test. Example: a formula using Amount2 mentions Amount.
    return QString::fromStdString(formula).contains(QString::fromStdString(name), Qt::CaseInsensitive);
}

// The cache's records part, through the definition's relationships; the
// relationship is taken out of them.
Outcome dropRecords(WorkbookParts &parts, ZipArchive &zip, const std::string &part)
{
    // Example: xl/pivotCache/pivotCacheDefinition1.xml has its relationships in
    // xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels.
    const std::size_t slash = part.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string relsPart = directory + "_rels/" + part.substr(directory.size()) + ".rels";
    std::vector<std::string> records;
    if (Outcome f = parts.relatedParts(zip, part, "/pivotCacheRecords", records))
        return f;
    // With no records relationship, the relationships file is left untouched.
    if (records.empty())
        return std::nullopt;
    pugi::xml_document rels;
    if (Outcome f = parts.loadTree(zip, relsPart, rels))
        return f;
    pugi::xml_node root = rels.document_element();
    for (pugi::xml_node r = root.first_child(); r;) {
        // The next sibling is taken before `r` may be removed, so the walk can go on after a
        // removal.
        const pugi::xml_node next = r.next_sibling();
        const std::string type = r.attribute("Type").value();
        // A Type ending in the 18 characters of /pivotCacheRecords marks a records relationship.
        if (type.size() >= 18 && type.compare(type.size() - 18, 18, "/pivotCacheRecords") == 0)
            root.remove_child(r);
        r = next;
    }
    // A relationships file left with no entries is removed rather than written empty.
    if (!root.first_child())
        zip.remove(relsPart);
    else if (!zip.put(relsPart, WorkbookParts::xmlText(rels)))
        return workbookFailure(texts::partNotRewritten(relsPart));
    // The records parts and their content types go only after the relationships file is settled.
    for (const std::string &p : records) {
        zip.remove(p);
        parts.dropContentType(p);
    }
    return std::nullopt;
}

} // namespace

Outcome growPivotCaches(WorkbookParts &parts, ZipArchive &zip, const std::string &sheet, const SheetBlock &block,
                        const std::vector<std::string> &grownNames,
                        const std::vector<structured_refs::ColumnRenames> &renames)
{
    for (const std::string &part : parts.partsOfType(kCacheContentType)) {
        std::string xml;
        // Reading is capped at kMaxCacheBytes. A listed part missing from the archive is passed
        // over.
        const ZipArchive::ReadError e = zip.read(part, kMaxCacheBytes, xml);
        if (e == ZipArchive::ReadError::Missing)
            continue;
        if (e != ZipArchive::ReadError::None)
            return partFailure(e, part, kMaxCacheBytes);
        std::vector<Edit> edits;
        Tag root;
        std::size_t rootBegin = npos;
        bool refresh = false;
        const structured_refs::ColumnRenames *renamed = nullptr;
        // If the first start or empty tag is not pivotCacheDefinition, the scan stops and
        // `refresh` stays false, so the part is left as it was.
        for (std::size_t pos = 0;;) {
            const std::size_t lt = xml.find('<', pos);
            const std::size_t end = lt == npos ? npos : markupEnd(xml, lt);
            if (end == npos)
                break;
            const Tag t = readTag(std::string_view(xml).substr(lt, end - lt));
            pos = end;
            if (t.kind != Kind::Start && t.kind != Kind::Empty)
                continue;
            const std::string_view local = localName(t.name);
            if (rootBegin == npos) {
                if (local != "pivotCacheDefinition")
                    break;
                root = t;
                rootBegin = lt;
            } else if (local == "worksheetSource" && !externalSource(t.raw)) {
                // A named source is refreshed when any grown name matches it. If several renames
                // match, the last one is used.
                if (const auto name = attributeText(t.raw, "name")) {
                    for (const std::string &n : grownNames)
                        refresh = refresh || structured_refs::sameName(n, *name);
                    for (const structured_refs::ColumnRenames &r : renames) {
                        if (structured_refs::sameName(r.table, *name))
                            renamed = &r;
                    }
                } else if (const auto ref = attributeText(t.raw, "ref"), on = attributeText(t.raw, "sheet");
                           ref && on && sheet_name::same(*on, sheet)) {
                    cell_ref::Range range;
                    if (cell_ref::parseRange(*ref, range)) {
                        if (const auto grown = growing_ranges::grownArea(range, block)) {
                            // Example: ref A1:C5 with a block that writes rows 2 to 11 becomes
                            // A1:C11.
                            edits.push_back({lt, end, withAttribute(t.raw, "ref", cell_ref::rangeText(*grown))});
                            refresh = true;
                        }
                    }
                }
            } else if (local == "cacheField" && renamed) {
                const std::string name = attributeText(t.raw, "name").value_or(std::string());
                const std::string formula = attributeText(t.raw, "formula").value_or(std::string());
                for (const auto &[from, to] : renamed->columns) {
                    // The formula check comes first, so any formula mentioning an old name refuses
                    // the conversion, even if a field name also matches.
                    if (!formula.empty() && mentions(formula, from))
                        return workbookFailure(texts::pivotFieldNotRenamed(part, from));
                    if (structured_refs::sameName(name, from))
                        edits.push_back({lt, end, withAttribute(t.raw, "name", to)});
                }
            }
        }
        // A renamed source is refreshed even when it did not grow, so its fields are read again
        // under the new names.
        if (renamed)
            refresh = true;
        if (!refresh)
            continue;
        // recordCount goes because the records it counted are removed.
        std::string rootTag = withAttribute(root.raw, "refreshOnLoad", "1");
        rootTag = withoutAttribute(withAttribute(rootTag, "saveData", "0"), "recordCount");
        // The root's relationship is the one to the records, which go.
        for (std::size_t at; (at = rootTag.find(":id=")) != npos;) {
            std::size_t begin = at;
            while (begin > 0 && rootTag[begin - 1] != ' ')
                --begin;
            rootTag = withoutAttribute(rootTag, rootTag.substr(begin, at + 3 - begin));
        }
        // The root tag precedes every other edited tag, so putting its edit first keeps the splice
        // order.
        edits.insert(edits.begin(), {rootBegin, rootBegin + root.raw.size(), rootTag});
        std::string out;
        out.reserve(xml.size() + 64);
        std::size_t copied = 0;
        for (const Edit &ed : edits) {
            out.append(xml, copied, ed.begin - copied);
            out += ed.text;
            copied = ed.end;
        }
        out.append(xml, copied, std::string::npos);
        // The original text is released before the new one is stored.
        xml = std::string();
        if (!zip.put(part, std::move(out)))
            return workbookFailure(texts::partNotRewritten(part));
        // Records are dropped only after the definition has been stored without its link to them.
        if (Outcome f = dropRecords(parts, zip, part))
            return f;
    }
    return std::nullopt;
}

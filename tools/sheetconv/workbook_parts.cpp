/*
 * Reads and edits the package-level parts of an xlsx workbook: the content types, the workbook
 * part found through _rels/.rels, and the workbook's relationships. load must run first; it parses
 * those three into pugixml documents and maps each sheet element to its part through the
 * relationship ids. Later edits (adding a worksheet, forcing a full recalculation, dropping the
 * calc chain, changing defined names) work on those trees and set per-part changed flags. save
 * then writes back only the flagged parts. Each parse is charged against one shared budget of
 * estimated tree size.
 */
#include "workbook_parts.h"

#include "texts.h"
#include "zip_archive.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// This is the transitional relationship type; addWorksheet uses instead the type of an existing
// worksheet relationship when there is one.
constexpr const char *kWorksheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char *kWorksheetContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
// Matched against the end of an xmlns value, together with a search for officeDocument, so any
// namespace that contains officeDocument and ends in /relationships qualifies.
constexpr const char *kRelationshipsNamespaceEnd = "/relationships";
// parse_full keeps comments, processing instructions, the declaration and the doctype, so a part
// written back by save still has them.
constexpr unsigned kParse = pugi::parse_full;

const char *localName(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// Keeps the colon, so "x:workbook" gives "x:". New elements are built as prefix plus local name,
// which places them in their parent's namespace.
std::string prefixOf(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? std::string(name, std::size_t(colon - name + 1)) : std::string();
}

bool endsWith(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Package part names match regardless of case, so part names are compared byte by byte after
// tolower.
bool sameIgnoringCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Returns the first element child with that local name, or a null node. A pugixml null node
// answers later child and attribute queries with empty values, so callers chain on it without
// checks.
pugi::xml_node child(pugi::xml_node parent, const char *local)
{
    for (pugi::xml_node n : parent.children()) {
        if (n.type() == pugi::node_element && std::strcmp(localName(n.name()), local) == 0)
            return n;
    }
    return {};
}

std::string directoryOf(const std::string &part)
{
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target made into a package part name, "../" resolved.
std::string resolve(const std::string &baseDirectory, const std::string &target)
{
    // A leading '/' makes the target absolute from the package root; otherwise it is relative to
    // the source part's directory. For example, base "xl/" and target "../customXml/item1.xml"
    // give "customXml/item1.xml". A ".." at the root is dropped, as are empty and "." pieces.
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : baseDirectory + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= lets the piece after the final slash be read; start then goes past the size and ends
    // the loop.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string piece = path.substr(start, slash - start);
        if (piece == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string &p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// What the text's tree will cost at most: each '<' opens at most one
// element and the text after it, each '=' at most one attribute.
std::uint64_t treeCost(std::string_view text)
{
    const auto tags = std::uint64_t(std::count(text.begin(), text.end(), '<'));
    const auto attributes = std::uint64_t(std::count(text.begin(), text.end(), '='));
    // For example, 1000 bytes with 10 '<' and 5 '=' cost 1000 + 1280 + 200 = 2480.
    return text.size() + tags * 2 * 64 + attributes * 40;
}

std::string serialise(const pugi::xml_document &doc)
{
    struct Writer : pugi::xml_writer {
        std::string text;
        void write(const void *data, size_t size) override { text.append(static_cast<const char *>(data), size); }
    } w;
    // format_raw adds no indentation or line breaks, so the empty indent string is never used.
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    return w.text;
}

Failure malformed(const std::string &what) { return workbookFailure(texts::workbookMalformed(what)); }

} // namespace

Outcome WorkbookParts::chargeTree(const std::string &part, std::string_view text)
{
    // The total covers every part this object parses, so many small parts can together pass
    // kMaxTreesBytes. The charge is made before the parse, from the text alone.
    treeBytes_ += treeCost(text);
    if (treeBytes_ > kMaxTreesBytes)
        return workbookFailure(texts::partTooManyNodes(part));
    return std::nullopt;
}

Outcome WorkbookParts::parse(const ZipArchive &zip, const std::string &part, pugi::xml_document &doc, bool optional)
{
    std::string text;
    const ZipArchive::ReadError error = zip.read(part, kMaxTreePartBytes, text);
    // A missing optional part is not an error and leaves doc empty. An optional part that fails to
    // parse is reset and ignored in the same way.
    if (error == ZipArchive::ReadError::Missing)
        return optional ? Outcome() : malformed(texts::partMissing(part));
    if (error != ZipArchive::ReadError::None)
        return partFailure(error, part, kMaxTreePartBytes);
    if (Outcome f = chargeTree(part, text))
        return f;
    if (!doc.load_buffer(text.data(), text.size(), kParse, pugi::encoding_utf8)) {
        doc.reset();
        return optional ? Outcome() : malformed(texts::partUnreadable(part));
    }
    return std::nullopt;
}

Outcome WorkbookParts::load(const ZipArchive &zip)
{
    if (Outcome f = parse(zip, "[Content_Types].xml", types_))
        return f;
    // This default holds when _rels/.rels is absent or names no officeDocument. When several
    // relationships match, the last one wins.
    workbookPart_ = "xl/workbook.xml";
    pugi::xml_document root;
    if (Outcome f = parse(zip, "_rels/.rels", root, true))
        return f;
    for (pugi::xml_node r : root.document_element().children()) {
        if (endsWith(r.attribute("Type").value(), "/officeDocument"))
            workbookPart_ = resolve("", r.attribute("Target").value());
    }
    if (Outcome f = parse(zip, workbookPart_, workbook_))
        return f;
    const std::string directory = directoryOf(workbookPart_);
    // For example, "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
    relsPart_ = directory + "_rels/" + workbookPart_.substr(directory.size()) + ".rels";
    if (Outcome f = parse(zip, relsPart_, rels_))
        return f;

    const pugi::xml_node sheets = child(workbook_.document_element(), "sheets");
    for (pugi::xml_node s : sheets.children()) {
        if (s.type() != pugi::node_element || std::strcmp(localName(s.name()), "sheet") != 0)
            continue;
        std::string id;
        for (pugi::xml_attribute a : s.attributes()) {
            // Takes only a prefixed id attribute such as r:id and skips a bare id. A bare "id" has
            // the same local name and full name, so it fails the first test.
            if (std::strcmp(a.name(), "id") != 0 && std::strcmp(localName(a.name()), "id") == 0)
                id = a.value();
        }
        Sheet sheet{s.attribute("name").value(), {}, false};
        // If several relationships share the id, the last one decides. A sheet whose id matches
        // none keeps an empty part and makes the load fail.
        for (pugi::xml_node r : rels_.document_element().children()) {
            if (id == r.attribute("Id").value()) {
                sheet.part = resolve(directory, r.attribute("Target").value());
                sheet.worksheet = endsWith(r.attribute("Type").value(), "/worksheet");
            }
        }
        if (sheet.part.empty())
            return malformed(texts::sheetTargetMissing(sheet.name));
        sheets_.push_back(sheet);
    }
    if (sheets_.empty())
        return malformed(texts::noSheets());
    return std::nullopt;
}

const WorkbookParts::Sheet &WorkbookParts::addWorksheet(const std::string &name, const ZipArchive &zip)
{
    const std::string directory = directoryOf(workbookPart_);
    std::string target, part;
    // Starts at the sheet count + 1 and counts up past any name already in the archive or added
    // earlier by this object; added names are compared without case. For example, with 3 sheets
    // and sheet4.xml present, the new part is worksheets/sheet5.xml under the workbook's
    // directory.
    for (std::size_t k = sheets_.size() + 1;; ++k) {
        target = "worksheets/sheet" + std::to_string(k) + ".xml";
        part = directory + target;
        const bool added = std::any_of(addedParts_.begin(), addedParts_.end(),
                                       [&](const std::string &p) { return sameIgnoringCase(p, part); });
        if (!zip.contains(part) && !added)
            break;
    }
    addedParts_.push_back(part);

    // The same relationship vocabulary as the sheets already there (transitional or strict).
    std::string type = kWorksheetType;
    unsigned highestId = 0;
    pugi::xml_node relsRoot = rels_.document_element();
    for (pugi::xml_node r : relsRoot.children()) {
        const std::string t = r.attribute("Type").value();
        if (endsWith(t, "/worksheet"))
            type = t;
        const std::string id = r.attribute("Id").value();
        // Only ids that start with rId count. The new id is one past the highest, so rId1 and rId7
        // give rId8; a tail that is not a number counts as 0.
        if (id.rfind("rId", 0) == 0)
            highestId = std::max(highestId, unsigned(std::strtoul(id.c_str() + 3, nullptr, 10)));
    }
    const std::string relId = "rId" + std::to_string(highestId + 1);
    pugi::xml_node rel = relsRoot.append_child((prefixOf(relsRoot.name()) + "Relationship").c_str());
    rel.append_attribute("Id") = relId.c_str();
    rel.append_attribute("Type") = type.c_str();
    rel.append_attribute("Target") = target.c_str();
    relsChanged_ = true;

    pugi::xml_node typesRoot = types_.document_element();
    pugi::xml_node over = typesRoot.append_child((prefixOf(typesRoot.name()) + "Override").c_str());
    over.append_attribute("PartName") = ("/" + part).c_str();
    over.append_attribute("ContentType") = kWorksheetContentType;
    typesChanged_ = true;

    pugi::xml_node root = workbook_.document_element();
    std::string relPrefix;
    // Reuses the prefix the workbook root binds to an officeDocument relationships namespace, and
    // declares r only when no such prefix is found.
    for (pugi::xml_attribute a : root.attributes()) {
        if (std::strncmp(a.name(), "xmlns:", 6) == 0 && endsWith(a.value(), kRelationshipsNamespaceEnd)
            && std::strstr(a.value(), "officeDocument"))
            relPrefix = a.name() + 6;
    }
    if (relPrefix.empty()) {
        relPrefix = "r";
        root.append_attribute("xmlns:r") = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    }
    pugi::xml_node sheets = child(root, "sheets");
    unsigned highestSheetId = 0;
    for (pugi::xml_node s : sheets.children())
        highestSheetId = std::max(highestSheetId, s.attribute("sheetId").as_uint());
    pugi::xml_node sheet = sheets.append_child((prefixOf(sheets.name()) + "sheet").c_str());
    sheet.append_attribute("name") = name.c_str();
    // The new sheetId is one past the highest present; gaps are never reused.
    sheet.append_attribute("sheetId") = highestSheetId + 1;
    sheet.append_attribute((relPrefix + ":id").c_str()) = relId.c_str();
    workbookChanged_ = true;

    // The returned reference points into sheets_ and stays valid only until sheets_ grows again.
    sheets_.push_back({name, part, true});
    return sheets_.back();
}

std::string WorkbookParts::emptySheetXml() const
{
    // The workbook's own namespace, so a strict workbook gets a strict sheet.
    const pugi::xml_node root = workbook_.document_element();
    const std::string prefix = prefixOf(root.name());
    // prefix keeps its colon, so the colon is cut off before building "xmlns:x". An unprefixed
    // root reads its default xmlns instead.
    const std::string ns = root.attribute(prefix.empty() ? "xmlns" : ("xmlns:" + prefix.substr(0, prefix.size() - 1)).c_str()).value();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"" + ns
         + "\"><sheetData/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
}

void WorkbookParts::setFullCalcOnLoad()
{
    pugi::xml_node root = workbook_.document_element();
    pugi::xml_node calc = child(root, "calcPr");
    if (!calc) {
        // calcPr has its place in the workbook's element sequence.
        static const char *const kAfterCalcPr[] = {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr",
                                                   "smartTagTypes", "webPublishing", "fileRecoveryPr",
                                                   "webPublishObjects", "extLst"};
        // before ends as the first child, in document order, that is one of the elements placed
        // after calcPr. The new calcPr goes before it, or at the end when there is none.
        pugi::xml_node before;
        for (pugi::xml_node n : root.children()) {
            if (n.type() != pugi::node_element)
                continue;
            for (const char *name : kAfterCalcPr) {
                if (!before && std::strcmp(localName(n.name()), name) == 0)
                    before = n;
            }
        }
        const std::string name = prefixOf(root.name()) + "calcPr";
        calc = before ? root.insert_child_before(name.c_str(), before) : root.append_child(name.c_str());
    }
    pugi::xml_attribute full = calc.attribute("fullCalcOnLoad");
    if (!full)
        full = calc.append_attribute("fullCalcOnLoad");
    // An existing calcPr keeps its other attributes; only fullCalcOnLoad is set. The workbook is
    // marked changed even when the value was already 1.
    full = "1";
    workbookChanged_ = true;
}

std::string WorkbookParts::dropCalcChain()
{
    pugi::xml_node relsRoot = rels_.document_element();
    std::string part;
    for (pugi::xml_node r = relsRoot.first_child(); r;) {
        // next is read before removal, because r leaves the sibling chain once it is removed.
        const pugi::xml_node next = r.next_sibling();
        if (endsWith(r.attribute("Type").value(), "/calcChain")) {
            part = resolve(directoryOf(workbookPart_), r.attribute("Target").value());
            relsRoot.remove_child(r);
            relsChanged_ = true;
        }
        r = next;
    }
    // Returns the calc chain's part name, or empty when the relationships list none. If several
    // are listed, all are removed from the relationships, but only the last one's content-type
    // override is removed and only its name is returned.
    if (part.empty())
        return part;
    pugi::xml_node typesRoot = types_.document_element();
    for (pugi::xml_node o = typesRoot.first_child(); o;) {
        const pugi::xml_node next = o.next_sibling();
        if (sameIgnoringCase(o.attribute("PartName").value(), "/" + part)) {
            typesRoot.remove_child(o);
            typesChanged_ = true;
        }
        o = next;
    }
    return part;
}

std::vector<std::string> WorkbookParts::partsOfType(const char *typeEnd) const
{
    std::vector<std::string> found;
    for (pugi::xml_node o : types_.document_element().children()) {
        if (o.type() != pugi::node_element || std::strcmp(localName(o.name()), "Override") != 0
            || !endsWith(o.attribute("ContentType").value(), typeEnd))
            continue;
        // PartName starts with '/', which resolve treats as absolute. This gives the slash-free
        // form the rest of the class uses.
        const std::string part = resolve("", o.attribute("PartName").value());
        if (!part.empty() && std::none_of(found.begin(), found.end(), [&](const std::string &p) { return sameIgnoringCase(p, part); }))
            found.push_back(part);
    }
    return found;
}

void WorkbookParts::dropContentType(const std::string &part)
{
    pugi::xml_node typesRoot = types_.document_element();
    for (pugi::xml_node o = typesRoot.first_child(); o;) {
        const pugi::xml_node next = o.next_sibling();
        // Removes every Override that names the part, compared without case; a part with no
        // override leaves the content types unchanged.
        if (sameIgnoringCase(o.attribute("PartName").value(), "/" + part)) {
            typesRoot.remove_child(o);
            typesChanged_ = true;
        }
        o = next;
    }
}

std::string WorkbookParts::stylesPart() const
{
    for (pugi::xml_node r : rels_.document_element().children()) {
        // The first styles relationship is used.
        if (endsWith(r.attribute("Type").value(), "/styles"))
            return resolve(directoryOf(workbookPart_), r.attribute("Target").value());
    }
    return {};
}

bool WorkbookParts::date1904() const
{
    const std::string value = child(workbook_.document_element(), "workbookPr").attribute("date1904").value();
    // date1904 is read as a boolean: "1" and "true" turn it on, while any other value, or no
    // workbookPr, leaves it off.
    return value == "1" || value == "true";
}

bool WorkbookParts::save(ZipArchive &zip) const
{
    // Each put runs even after an earlier one has failed. The call stays to the left of && ok, so
    // it is never short-circuited.
    bool ok = true;
    if (typesChanged_)
        ok = zip.put("[Content_Types].xml", serialise(types_)) && ok;
    if (relsChanged_)
        ok = zip.put(relsPart_, serialise(rels_)) && ok;
    if (workbookChanged_)
        ok = zip.put(workbookPart_, serialise(workbook_)) && ok;
    return ok;
}

std::string WorkbookParts::xmlText(const pugi::xml_document &doc) { return serialise(doc); }

Outcome WorkbookParts::relatedParts(const ZipArchive &zip, const std::string &part, const char *typeEnd,
                                    std::vector<std::string> &found)
{
    found.clear();
    const std::string directory = directoryOf(part);
    pugi::xml_document rels;
    // A missing or unparseable relationships file gives an empty list. A read error or the tree
    // budget still returns a failure.
    if (Outcome f = parse(zip, directory + "_rels/" + part.substr(directory.size()) + ".rels", rels, true))
        return f;
    for (pugi::xml_node r : rels.document_element().children()) {
        // External targets are skipped, and the remaining targets are kept only once each,
        // compared without case.
        if (r.type() != pugi::node_element || std::strcmp(r.attribute("TargetMode").value(), "External") == 0
            || !endsWith(r.attribute("Type").value(), typeEnd))
            continue;
        const std::string target = resolve(directory, r.attribute("Target").value());
        if (std::none_of(found.begin(), found.end(), [&](const std::string &p) { return sameIgnoringCase(p, target); }))
            found.push_back(target);
    }
    return std::nullopt;
}

void WorkbookParts::editDefinedNames(
    const std::function<std::optional<std::string>(const std::string &, const std::string &)> &change)
{
    const pugi::xml_node names = child(workbook_.document_element(), "definedNames");
    for (pugi::xml_node n : names.children()) {
        if (n.type() != pugi::node_element || std::strcmp(localName(n.name()), "definedName") != 0)
            continue;
        // change receives each defined name and its formula text and returns a replacement, or
        // nullopt to leave the name alone; only a replacement marks the workbook as changed.
        if (const std::optional<std::string> text = change(n.attribute("name").value(), n.text().get())) {
            n.text().set(text->c_str());
            workbookChanged_ = true;
        }
    }
}

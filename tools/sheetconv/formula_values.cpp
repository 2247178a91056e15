/*
 * Takes the cached value out of formula cells in a worksheet's XML. It scans for `c` start tags,
 * then walks each cell's children to see whether it holds an `f` and where its first `v` is. When
 * both are found, the cell is written again without that `v`, and without a `t` attribute that
 * gave the result's type. Unchanged text between rewritten cells is copied in runs marked by
 * `copied`, and output is built only after a first change. An unchanged sheet therefore leaves
 * `out` empty. Broken markup stops the scan, and the rest is copied as it stands.
 */
#include "formula_values.h"

#include "xml_scan.h"

using namespace xml_scan;

namespace {

// The types that describe a cached result; an inline string is content of its own.
bool resultType(std::string_view t) { return t == "str" || t == "n" || t == "b" || t == "e"; }

} // namespace

bool dropFormulaValues(std::string_view in, std::string &out)
{
    out.clear();
    bool changed = false;
    // `copied` is where the next unchanged run of input begins; `pos` is where the search for the
    // next tag resumes.
    std::size_t copied = 0, pos = 0;
    for (;;) {
        const std::size_t lt = in.find('<', pos);
        if (lt == npos)
            break;
        const std::size_t tagEnd = markupEnd(in, lt);
        if (tagEnd == npos)
            break;
        const Tag cell = readTag(in.substr(lt, tagEnd - lt));
        pos = tagEnd;
        if (cell.kind != Kind::Start || localName(cell.name) != "c")
            continue;
        const std::size_t cellEnd = elementEnd(in, lt, tagEnd);
        if (cellEnd == npos)
            break;
        // The cell's children: is there a formula, and where is the value?
        const std::string_view prefix = prefixOf(cell.name);
        bool formula = false;
        std::size_t valueBegin = npos, valueEnd = npos;
        for (std::size_t at = tagEnd;;) {
            const std::size_t childLt = in.find('<', at);
            if (childLt == npos || childLt >= cellEnd)
                break;
            const std::size_t childTagEnd = markupEnd(in, childLt);
            if (childTagEnd == npos || childTagEnd > cellEnd)
                break;
            const Tag child = readTag(in.substr(childLt, childTagEnd - childLt));
            std::size_t childEnd = childTagEnd;
            // Only a start tag has content to skip; an empty child ends with its own tag.
            if (child.kind == Kind::Start) {
                childEnd = elementEnd(in, childLt, childTagEnd);
                if (childEnd == npos || childEnd > cellEnd)
                    break;
            }
            // Children count only in the cell's own namespace prefix. End tags and other markup
            // are stepped over.
            if (child.kind != Kind::End && child.kind != Kind::Other && prefixOf(child.name) == prefix) {
                const std::string_view name = localName(child.name);
                if (name == "f") {
                    formula = true;
                } else if (name == "v" && valueBegin == npos) {
                    valueBegin = childLt;
                    valueEnd = childEnd;
                }
            }
            at = childEnd;
        }
        // A cell without a formula, or a formula cell with no value, is skipped whole and copied
        // later as part of an unchanged run.
        if (!formula || valueBegin == npos) {
            pos = cellEnd;
            continue;
        }
        if (!changed)
            out.reserve(in.size());
        changed = true;
        out.append(in.substr(copied, lt - copied));
        const auto type = attribute(cell.raw, "t");
        // Example: `<c r="A1" t="str">` becomes `<c r="A1">`, while a `t` outside str, n, b and e
        // stays.
        out += type && resultType(*type) ? withoutAttribute(cell.raw, "t") : std::string(cell.raw);
        // The text before and after the `v` is kept, so the `f` and any other children survive.
        out.append(in.substr(tagEnd, valueBegin - tagEnd));
        out.append(in.substr(valueEnd, cellEnd - valueEnd));
        copied = pos = cellEnd;
    }
    // The tail, including text past a break in the XML, is appended only once something changed.
    if (changed)
        out.append(in.substr(copied));
    return changed;
}

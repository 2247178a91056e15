/*
 * Renames column references in formula text in one left-to-right pass. rename copies strings and
 * quoted names whole; when an identifier followed by a bracket, or a bare bracket, opens a
 * reference, closingBracket finds its end and renamedContent rewrites its inner text item by item
 * through renamedItem. renamedItem compares names with sameName and writes new ones with
 * escapedColumn. A bare bracket belongs to ownTable; with no own table, mentionsRenamed decides
 * whether the formula can still be kept.
 */
#include "structured_refs.h"

#include <QString>

#include <algorithm>
#include <cctype>

namespace structured_refs {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Bytes of 0x80 and above count as identifier characters, so UTF-8 names are read whole.
bool identifierStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '\\' || c >= 0x80; }
bool identifierPart(unsigned char c) { return identifierStart(c) || std::isdigit(c) || c == '.'; }

// Where the bracket opened at `at` closes, nested brackets and ' escapes
// taken into account; npos when it never does.
std::size_t closingBracket(std::string_view f, std::size_t at)
{
    // Starting at 0 in [[#This Row],[qty]], depth goes 1, 2, 1, 2, 1 and the last ] brings it to
    // 0.
    int depth = 0;
    for (std::size_t j = at; j < f.size(); ++j) {
        const char c = f[j];
        // A ' escapes the next character, so an escaped bracket never changes depth.
        if (c == '\'') {
            ++j;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']' && --depth == 0) {
            return j;
        }
    }
    return npos;
}

// Drops each escaping ', so a'[1'] reads a[1]; a ' that ends the text is kept.
std::string unescapedColumn(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// The first renames entry whose table matches without regard to case, or null.
const ColumnRenames *renamesOf(const std::vector<ColumnRenames> &renames, std::string_view table)
{
    for (const ColumnRenames &r : renames) {
        if (sameName(r.table, table))
            return &r;
    }
    return nullptr;
}

// One column specifier's text (escapes and blanks around it as written),
// renamed when it names a renamed column.
std::string renamedItem(std::string_view item, const ColumnRenames &r, bool &changed)
{
    std::size_t b = 0, e = item.size();
    while (b < e && item[b] == ' ')
        ++b;
    while (e > b && item[e - 1] == ' ')
        --e;
    const std::string_view core = item.substr(b, e - b);
    // Special items such as #This Row are never renamed.
    if (core.empty() || core[0] == '#')
        return std::string(item);
    const std::string name = unescapedColumn(core);
    for (const auto &[from, to] : r.columns) {
        if (sameName(from, name)) {
            changed = true;
            // Blanks around the name stay: " Qty " with qty renamed to amount gives " amount ".
            return std::string(item.substr(0, b)) + escapedColumn(to) + std::string(item.substr(e));
        }
    }
    return std::string(item);
}

// The text between a reference's outer brackets, renamed: a column
// (qty, @qty), or a list of bracketed items ([#This Row],[qty] or
// [qty]:[price]), or @ and one bracketed item.
std::string renamedContent(std::string_view content, const ColumnRenames &r, bool &changed)
{
    std::size_t i = 0;
    std::string out;
    if (!content.empty() && content[0] == '@') {
        out += '@';
        i = 1;
    }
    // Without brackets the content is a single column, such as qty or @qty.
    if (content.find('[', i) == npos)
        return out + renamedItem(content.substr(i), r, changed);
    while (i < content.size()) {
        const char c = content[i];
        // Separators between items, such as , or :, are copied.
        if (c != '[') {
            out += c;
            ++i;
            continue;
        }
        const std::size_t close = closingBracket(content, i);
        if (close == npos)
            return out + std::string(content.substr(i));
        out += '[' + renamedItem(content.substr(i + 1, close - i - 1), r, changed) + ']';
        i = close + 1;
    }
    return out;
}

// Whether the bracket's text names any renamed column of any table.
bool mentionsRenamed(std::string_view content, const std::vector<ColumnRenames> &renames)
{
    for (const ColumnRenames &r : renames) {
        bool changed = false;
        // The renamed text is discarded; only whether any item matched counts.
        renamedContent(content, r, changed);
        if (changed)
            return true;
    }
    return false;
}

// External workbook numbers such as [1] are all digits and are never renamed.
bool allDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

bool sameName(std::string_view a, std::string_view b)
{
    // Compares the names as Unicode text, case-insensitively, through QString.
    return QString::fromUtf8(a.data(), qsizetype(a.size()))
               .compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive)
        == 0;
}

// Each [ ] # or ' is preceded by ', so a[b] becomes a'[b'].
std::string escapedColumn(std::string_view name)
{
    std::string out;
    for (const char c : name) {
        if (c == '[' || c == ']' || c == '#' || c == '\'')
            out += '\'';
        out += c;
    }
    return out;
}

// out holds the whole formula unless the result is Impossible, when it holds only what was copied
// so far.
Result rename(std::string_view f, const std::vector<ColumnRenames> &renames, const std::string &ownTable, std::string &out)
{
    out.clear();
    bool changed = false;
    std::size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        if (c == '"' || c == '\'') {
            // A string, or a quoted sheet name: copied whole, its doubled quotes with it.
            std::size_t j = i + 1;
            for (; j < f.size(); ++j) {
                if (f[j] == c) {
                    if (j + 1 < f.size() && f[j + 1] == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            // An unterminated string or quoted name runs to the formula's end.
            j = std::min(j + 1, f.size());
            out.append(f.substr(i, j - i));
            i = j;
        } else if (identifierStart(static_cast<unsigned char>(c))) {
            std::size_t j = i + 1;
            while (j < f.size() && identifierPart(static_cast<unsigned char>(f[j])))
                ++j;
            const std::string_view name = f.substr(i, j - i);
            out.append(name);
            i = j;
            // An identifier not followed by [, such as a function or sheet name, is copied as it
            // is.
            if (i >= f.size() || f[i] != '[')
                continue;
            const ColumnRenames *r = renamesOf(renames, name);
            const std::size_t close = closingBracket(f, i);
            if (close == npos) {
                if (r)
                    return Result::Impossible;
                out.append(f.substr(i));  // what follows is no reference that could be read
                break;
            }
            if (r)
                out += '[' + renamedContent(f.substr(i + 1, close - i - 1), *r, changed) + ']';
            else
                out.append(f.substr(i, close + 1 - i));  // another table's
            i = close + 1;
        } else if (c == '[') {
            const std::size_t close = closingBracket(f, i);
            const std::string_view content = close == npos ? f.substr(i + 1) : f.substr(i + 1, close - i - 1);
            if (close == npos) {
                if (mentionsRenamed(content, renames))
                    return Result::Impossible;
                out.append(f.substr(i));
                break;
            }
            // A bare bracket refers to the formula's own table; when that table has no renames,
            // the reference is copied unchanged.
            const ColumnRenames *own = ownTable.empty() ? nullptr : renamesOf(renames, ownTable);
            if (own && !allDigits(content)) {
                out += '[' + renamedContent(content, *own, changed) + ']';
            } else if (ownTable.empty() && !allDigits(content) && mentionsRenamed(content, renames)) {
                return Result::Impossible;  // whose column it is depends on where the formula stands
            } else {
                out.append(f.substr(i, close + 1 - i));  // an external workbook's number ([1]Sheet!A1), or nothing renamed
            }
            i = close + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return changed ? Result::Renamed : Result::Unchanged;
}

} // namespace structured_refs

/*
 * Scans raw XML text in place, so untouched markup can be copied byte for byte. markupEnd finds
 * where any piece of markup ends, and elementEnd uses it to step tag by tag while counting nesting
 * depth. readTag sorts a raw tag by kind and name. findAttribute walks a raw tag's attributes and
 * serves attribute, withoutAttribute and withAttribute, which rebuild only the span they change.
 * unescape and appendEscaped convert text between its written and its plain form.
 */
#include "xml_scan.h"

#include <cstring>

namespace xml_scan {
namespace {

bool startsWith(std::string_view s, std::size_t at, std::string_view what)
{
    // The size test runs before compare, so compare is only reached when the whole of `what` fits
    // after `at`.
    return s.size() - at >= what.size() && s.compare(at, what.size(), what) == 0;
}

std::size_t endAfter(std::string_view xml, std::size_t from, std::string_view terminator)
{
    const std::size_t at = xml.find(terminator, from);
    // Returns one past the terminator: for "<!-- x -->", "-->" is found at 7 and 10 is returned.
    return at == npos ? npos : at + terminator.size();
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void appendUtf8(std::string &out, unsigned long cp)
{
    // Encodes a code point as one to four UTF-8 bytes; 0xE9 takes the two-byte branch and gives
    // 0xC3 0xA9.
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// Position and length of the attribute's whole "name=value" text, and of its value.
bool findAttribute(std::string_view raw, std::string_view name, std::size_t &begin, std::size_t &end,
                   std::string_view &value)
{
    // Starts after '<' and skips the element name, so the loop below sees only attributes.
    std::size_t i = 1;
    while (i < raw.size() && !isSpace(raw[i]) && raw[i] != '>' && raw[i] != '/')
        ++i;
    for (;;) {
        // Keeps the position before the leading whitespace, so the removed span takes the space
        // with it: in `<c r="A1" t="s"/>` the span for r is [2, 9), which leaves `<c t="s"/>`.
        const std::size_t before = i;
        while (i < raw.size() && isSpace(raw[i]))
            ++i;
        if (i >= raw.size() || raw[i] == '>' || raw[i] == '/')
            return false;
        const std::size_t nameBegin = i;
        while (i < raw.size() && raw[i] != '=' && !isSpace(raw[i]) && raw[i] != '>')
            ++i;
        const std::string_view attrName = raw.substr(nameBegin, i - nameBegin);
        while (i < raw.size() && isSpace(raw[i]))
            ++i;
        // An attribute with no '=' or no quoted value ends the search as not found, and the
        // attributes after it are never seen.
        if (i >= raw.size() || raw[i] != '=')
            return false;
        ++i;
        while (i < raw.size() && isSpace(raw[i]))
            ++i;
        if (i >= raw.size() || (raw[i] != '"' && raw[i] != '\''))
            return false;
        const char quote = raw[i++];
        const std::size_t valueBegin = i;
        while (i < raw.size() && raw[i] != quote)
            ++i;
        if (i >= raw.size())
            return false;
        if (attrName == name) {
            begin = before;
            end = i + 1;
            value = raw.substr(valueBegin, i - valueBegin);
            return true;
        }
        // Steps past the closing quote of a non-matching attribute before looking for the next
        // one.
        ++i;
    }
}

} // namespace

std::size_t markupEnd(std::string_view xml, std::size_t at)
{
    if (startsWith(xml, at, "<!--"))
        return endAfter(xml, at + 4, "-->");
    if (startsWith(xml, at, "<![CDATA["))
        return endAfter(xml, at + 9, "]]>");
    if (startsWith(xml, at, "<?"))
        return endAfter(xml, at + 2, "?>");
    // A '>' may stand inside a quoted attribute value.
    const char *p = xml.data() + at + 1;
    const char *end = xml.data() + xml.size();
    // Comments, CDATA and processing instructions were handled above; any other markup ends at the
    // first '>' outside quotes.
    while (p < end) {
        const char c = *p;
        if (c == '>')
            return std::size_t(p - xml.data()) + 1;
        if (c == '"' || c == '\'') {
            const void *close = std::memchr(p + 1, c, std::size_t(end - p - 1));
            if (!close)
                return npos;
            // Moves to the closing quote, and the ++p below steps past it, so a '>' inside a value
            // is never taken as the end.
            p = static_cast<const char *>(close);
        }
        ++p;
    }
    return npos;
}

Tag readTag(std::string_view raw)
{
    Tag t;
    t.raw = raw;
    // Markup under three characters, or starting "<!" or "<?", stays Kind::Other with an empty
    // name.
    if (raw.size() < 3 || raw[1] == '!' || raw[1] == '?')
        return t;
    std::size_t i = 1;
    if (raw[1] == '/') {
        t.kind = Kind::End;
        i = 2;
    } else {
        // A tag whose second-to-last character is '/' ends in "/>" and is empty.
        t.kind = raw[raw.size() - 2] == '/' ? Kind::Empty : Kind::Start;
    }
    const std::size_t nameBegin = i;
    while (i < raw.size() && !isSpace(raw[i]) && raw[i] != '>' && raw[i] != '/')
        ++i;
    t.name = raw.substr(nameBegin, i - nameBegin);
    return t;
}

std::string_view localName(std::string_view qualifiedName)
{
    const std::size_t colon = qualifiedName.find(':');
    return colon == npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

std::string_view prefixOf(std::string_view qualifiedName)
{
    const std::size_t colon = qualifiedName.find(':');
    // Keeps the colon, so prefixOf plus a local name rebuilds a qualified name.
    return colon == npos ? std::string_view() : qualifiedName.substr(0, colon + 1);
}

std::optional<std::string_view> attribute(std::string_view rawTag, std::string_view name)
{
    std::size_t b, e;
    std::string_view value;
    if (!findAttribute(rawTag, name, b, e, value))
        return std::nullopt;
    return value;
}

std::string withoutAttribute(std::string_view rawTag, std::string_view name)
{
    std::size_t b, e;
    std::string_view value;
    if (!findAttribute(rawTag, name, b, e, value))
        return std::string(rawTag);
    std::string s(rawTag.substr(0, b));
    s.append(rawTag.substr(e));
    return s;
}

std::string withAttribute(std::string_view rawTag, std::string_view name, std::string_view value)
{
    std::string escaped;
    appendEscaped(escaped, value);
    std::size_t b, e;
    std::string_view old;
    if (findAttribute(rawTag, name, b, e, old)) {
        const std::size_t valueBegin = std::size_t(old.data() - rawTag.data());
        std::string s(rawTag.substr(0, valueBegin));
        // The character before the value is its opening quote. appendEscaped leaves apostrophes as
        // they are, so a single-quoted value needs them escaped here.
        if (rawTag[valueBegin - 1] == '\'') {
            for (const char c : escaped)
                s += c == '\'' ? std::string("&apos;") : std::string(1, c);
        } else {
            s += escaped;
        }
        s.append(rawTag.substr(valueBegin + old.size()));
        return s;
    }
    // A new attribute goes before '>' or before "/>": `<row r="1"/>` with spans "1:3" becomes
    // `<row r="1" spans="1:3"/>`.
    std::size_t close = rawTag.size() - 1;
    if (close > 0 && rawTag[close - 1] == '/')
        --close;
    std::string s(rawTag.substr(0, close));
    s += ' ';
    s.append(name);
    s += "=\"" + escaped + '"';
    s.append(rawTag.substr(close));
    return s;
}

std::size_t elementEnd(std::string_view xml, std::size_t tagBegin, std::size_t tagEnd)
{
    if (readTag(xml.substr(tagBegin, tagEnd - tagBegin)).kind == Kind::Empty)
        return tagEnd;
    // Matches by depth only, not by name: each start tag adds one, each end tag takes one away,
    // and the end tag that brings the depth to zero closes the element.
    int depth = 1;
    std::size_t pos = tagEnd;
    for (;;) {
        const std::size_t lt = xml.find('<', pos);
        if (lt == npos)
            return npos;
        const std::size_t end = markupEnd(xml, lt);
        if (end == npos)
            return npos;
        const char c = xml[lt + 1];
        if (c == '/') {
            if (--depth == 0)
                return end;
        } else if (c != '!' && c != '?' && xml[end - 2] != '/') {
            ++depth;
        }
        pos = end;
    }
}

std::string unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '&') {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::size_t semi = text.find(';', i);
        // An '&' with no ';' after it is kept as written, along with the rest of the text.
        if (semi == npos) {
            out.append(text.substr(i));
            break;
        }
        const std::string_view entity = text.substr(i + 1, semi - i - 1);
        if (entity == "amp")
            out.push_back('&');
        else if (entity == "lt")
            out.push_back('<');
        else if (entity == "gt")
            out.push_back('>');
        else if (entity == "quot")
            out.push_back('"');
        else if (entity == "apos")
            out.push_back('\'');
        else if (entity.size() > 1 && entity[0] == '#') {
            // Only a lowercase 'x' marks a hex reference, so "&#x41;" and "&#65;" both give 'A'.
            const bool hex = entity[1] == 'x';
            unsigned long cp = 0;
            for (std::size_t k = hex ? 2 : 1; k < entity.size(); ++k) {
                const char d = entity[k];
                const int v = d >= '0' && d <= '9' ? d - '0'
                            : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                            : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
                // Stops at the first character that is not a digit, or once the value is past
                // 0x10FFFF; the digits read so far are encoded and the rest are dropped.
                if (v < 0 || cp > 0x10FFFF)
                    break;
                cp = cp * (hex ? 16 : 10) + unsigned(v);
            }
            appendUtf8(out, cp);
        } else {
            // An entity it does not know is copied as written, '&' and ';' included.
            out.append(text.substr(i, semi - i + 1));
        }
        i = semi + 1;
    }
    return out;
}

void appendEscaped(std::string &out, std::string_view text)
{
    // Apostrophes pass through unchanged, so the result fits text and double-quoted values.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
        }
    }
}

} // namespace xml_scan
